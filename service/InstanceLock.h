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
    explicit InstanceLock(const std::string& lockFile);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // True when this process holds the lock; false when another running instance does.
    bool isHeld() const noexcept { return held_; }

private:
    std::unique_ptr<QLockFile> lock_;
    bool held_ = false;
};

}  // namespace library
