#include <pthread.h>
#include <signal.h>

#include <atomic>

#include "server/ShutdownSignals.h"

namespace reference_service {

namespace {

sigset_t stopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

std::atomic<bool> leaving{false};

}  // namespace

ShutdownSignals::ShutdownSignals(std::function<void()> onSignal) {
    const auto set = stopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    waiter_ = std::jthread([set, onSignal = std::move(onSignal)] {
        int signal = 0;
        sigwait(&set, &signal);
        if (!leaving) {
            onSignal();
        }
    });
}

ShutdownSignals::~ShutdownSignals() {
    // The server stopped on its own: wake the waiter so it can be joined.
    leaving = true;
    pthread_kill(waiter_.native_handle(), SIGTERM);
}

}  // namespace reference_service
