#pragma once

#include <memory>
#include <string>

class QLockFile;

namespace library {

// Marks the data folder as in use by this process. The lock file lies beside the data folder, not
// in it, because the folder itself is deleted and re-created at every start. A lock left by a
// process that no longer runs is taken over.
class InstanceLock {
public:
    enum class State {
        Held,                   // this process holds the lock
        HeldByAnotherInstance,  // a running instance holds it
        Failed,                 // it could not be taken for another reason: see failure()
    };

    explicit InstanceLock(const std::string& lockFile);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    State state() const noexcept { return state_; }
    bool isHeld() const noexcept { return state_ == State::Held; }
    // Why the lock could not be taken, naming the lock file; empty unless Failed.
    const std::string& failure() const noexcept { return failure_; }

private:
    std::unique_ptr<QLockFile> lock_;
    State state_ = State::Failed;
    std::string failure_;
};

}  // namespace library
