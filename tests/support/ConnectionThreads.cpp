#include "tests/support/ConnectionThreads.h"

#include <utility>

namespace library::testing {

void ConnectionThreads::start(std::function<void()> work) {
    const std::lock_guard lock(mutex_);
    const std::uint64_t key = nextKey_++;
    // The thread reports its key under the lock, so never before its own entry is in place.
    threads_.emplace(key, std::thread([this, key, work = std::move(work)]() mutable {
                         {
                             // Whatever the work holds goes before the thread counts as finished.
                             const std::function<void()> job = std::move(work);
                             job();
                         }
                         const std::lock_guard done(mutex_);
                         finished_.push_back(key);
                     }));
}

void ConnectionThreads::reapFinished() {
    std::vector<std::thread> ended;
    {
        const std::lock_guard lock(mutex_);
        for (const std::uint64_t key : finished_) {
            if (auto node = threads_.extract(key)) {
                ended.push_back(std::move(node.mapped()));
            }
        }
        finished_.clear();
    }
    // Outside the lock: a thread that has reported its key only has to return.
    for (std::thread& thread : ended) {
        thread.join();
    }
}

void ConnectionThreads::joinAll() {
    std::map<std::uint64_t, std::thread> all;
    {
        const std::lock_guard lock(mutex_);
        all.swap(threads_);
        finished_.clear();
    }
    for (auto& [key, thread] : all) {
        thread.join();
    }
}

}  // namespace library::testing
