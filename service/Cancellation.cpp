/*
 * Keeps a cancel flag with its callbacks, and a per-thread pointer to the current token that Scope
 * sets and restores. cancel() and subscribe() meet on mutex_, so a callback is either in the map
 * when cancel() walks it or run by subscribe() itself.
 */
#include "service/Cancellation.h"

#include <utility>

namespace library {

namespace {
thread_local CancellationToken* currentToken = nullptr;
}

void CancellationToken::cancel() {
    // Callbacks run under the lock, so once unsubscribe() has returned none of them is running and
    // their captures may die.
    const std::lock_guard lock(mutex_);
    if (cancelled_.exchange(true, std::memory_order_acq_rel)) {
        return;
    }
    for (const auto& [id, callback] : subscribers_) {
        callback();
    }
}

CancellationToken::SubscriptionId CancellationToken::subscribe(std::function<void()> onCancel) {
    {
        const std::lock_guard lock(mutex_);
        if (!isCancelled()) {
            const SubscriptionId id = nextId_++;
            subscribers_.emplace(id, std::move(onCancel));
            return id;
        }
    }
    onCancel();
    // Ids start at 1, so 0 matches no entry and unsubscribe(0) does nothing.
    return 0;
}

void CancellationToken::unsubscribe(SubscriptionId id) {
    const std::lock_guard lock(mutex_);
    subscribers_.erase(id);
}

CancellationToken* CancellationToken::current() noexcept {
    return currentToken;
}

CancellationToken::Scope::Scope(CancellationToken& token) noexcept : previous_(currentToken) {
    currentToken = &token;
}

CancellationToken::Scope::~Scope() {
    // Nested scopes must end in reverse order for the outer token to come back.
    currentToken = previous_;
}

}  // namespace library
