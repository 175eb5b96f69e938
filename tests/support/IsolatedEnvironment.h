#pragma once

#include <filesystem>

namespace library::testing {

// Gives the test process a data home and runtime folder of its own, so tests running in parallel
// never share a data folder or the instance lock. Must be set up before any Qt object exists.
class IsolatedEnvironment {
public:
    IsolatedEnvironment();
    ~IsolatedEnvironment();
    IsolatedEnvironment(const IsolatedEnvironment&) = delete;
    IsolatedEnvironment& operator=(const IsolatedEnvironment&) = delete;

    const std::filesystem::path& root() const noexcept { return root_; }
    std::filesystem::path dataHome() const { return root_ / "data"; }

    // The environment of the running test process.
    static const IsolatedEnvironment& current();

private:
    std::filesystem::path root_;
};

}  // namespace library::testing
