#pragma once

#include <functional>
#include <system_error>
#include <utility>

#include "flows/BackgroundTask.h"

namespace library::testing {

// While it lives, no task's worker thread can be created: each start fails as it does at the
// process's thread or map limit.
class RefusedThreads {
public:
    RefusedThreads()
        : previous_(BackgroundTask::replaceThreadStarter([](std::function<void()>) {
              throw std::system_error(
                  std::make_error_code(std::errc::resource_unavailable_try_again));
          })) {}
    ~RefusedThreads() { BackgroundTask::replaceThreadStarter(std::move(previous_)); }
    RefusedThreads(const RefusedThreads&) = delete;
    RefusedThreads& operator=(const RefusedThreads&) = delete;

private:
    BackgroundTask::ThreadStarter previous_;
};

}  // namespace library::testing
