#pragma once

#include <functional>
#include <thread>

namespace reference_service {

// Runs `onSignal` once when the process is asked to stop (Ctrl+C or a termination request).
// Must be created before any other thread starts, so every thread inherits the blocked signals.
class ShutdownSignals {
public:
    explicit ShutdownSignals(std::function<void()> onSignal);
    ~ShutdownSignals();
    ShutdownSignals(const ShutdownSignals&) = delete;
    ShutdownSignals& operator=(const ShutdownSignals&) = delete;

private:
    std::jthread waiter_;
};

}  // namespace reference_service
