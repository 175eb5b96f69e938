#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace library {

// Set by the owner of a background task, read by its body and by the HTTP layer, which aborts a
// running transfer as soon as the token is cancelled.
class CancellationToken {
public:
    using SubscriptionId = std::uint64_t;

    CancellationToken() = default;
    CancellationToken(const CancellationToken&) = delete;
    CancellationToken& operator=(const CancellationToken&) = delete;

    // Thread-safe; runs every subscribed callback once, on the calling thread. Callbacks must be
    // short and must not subscribe or unsubscribe.
    void cancel();
    bool isCancelled() const noexcept { return cancelled_.load(std::memory_order_acquire); }

    // Registers a wake-up run when the token is cancelled (at once if it already is), so a thread
    // blocked in a poll can be woken. Once unsubscribe() returns, the callback is not running.
    SubscriptionId subscribe(std::function<void()> onCancel);
    void unsubscribe(SubscriptionId id);

    // The token of the task body running on this thread, or nullptr outside a task body.
    static CancellationToken* current() noexcept;

    // Makes a token the current one of this thread for the scope's lifetime.
    class Scope {
    public:
        explicit Scope(CancellationToken& token) noexcept;
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        CancellationToken* previous_;
    };

private:
    std::atomic<bool> cancelled_{false};
    std::mutex mutex_;
    std::map<SubscriptionId, std::function<void()>> subscribers_;
    SubscriptionId nextId_ = 1;
};

}  // namespace library
