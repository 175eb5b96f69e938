#pragma once

#include <string_view>

// Marks of the start-up's stages as they pass, for whoever measures the cold start. Without a
// listener a mark costs one atomic load.
namespace library::startup_trace {

// Called on the thread that passes the stage (the main thread or a task's worker).
using Listener = void (*)(std::string_view stage) noexcept;

// Replaces the listener; null stops listening.
void listen(Listener listener) noexcept;
void mark(std::string_view stage) noexcept;

}  // namespace library::startup_trace
