#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace library::testing {

// One thread per connection, each joined soon after it has finished: a run of many thousand
// connections keeps the stacks of the open ones only. The owner calls reapFinished() from its
// accepting thread and joinAll() once nothing starts any more.
class ConnectionThreads {
public:
    ConnectionThreads() = default;
    ~ConnectionThreads() { joinAll(); }
    ConnectionThreads(const ConnectionThreads&) = delete;
    ConnectionThreads& operator=(const ConnectionThreads&) = delete;

    void start(std::function<void()> work);
    // Joins the threads whose work has returned.
    void reapFinished();
    // Waits for every thread, finished or not.
    void joinAll();

private:
    std::mutex mutex_;
    std::uint64_t nextKey_ = 0;
    std::map<std::uint64_t, std::thread> threads_;
    std::vector<std::uint64_t> finished_;
};

}  // namespace library::testing
