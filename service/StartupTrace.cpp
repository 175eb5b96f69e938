/*
 * Keeps one process-wide listener in an atomic pointer and calls it synchronously, on whichever
 * thread passes the stage.
 */
#include "service/StartupTrace.h"

#include <atomic>

namespace library::startup_trace {

namespace {
std::atomic<Listener> g_listener{nullptr};
}

void listen(Listener listener) noexcept {
    g_listener.store(listener, std::memory_order_release);
}

void mark(std::string_view stage) noexcept {
    // Loaded once into a local, so a concurrent listen(nullptr) cannot null the pointer between
    // the test and the call.
    if (const Listener listener = g_listener.load(std::memory_order_acquire)) {
        listener(stage);
    }
}

}  // namespace library::startup_trace
