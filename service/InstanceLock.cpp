#include "service/InstanceLock.h"

#include <QLockFile>
#include <QString>

namespace library {

InstanceLock::InstanceLock(const std::string& lockFile)
    : lock_(std::make_unique<QLockFile>(QString::fromStdString(lockFile))) {
    // A running instance never leaves a stale lock behind, however long it runs.
    lock_->setStaleLockTime(0);
    held_ = lock_->tryLock(0);
}

InstanceLock::~InstanceLock() {
    if (held_) {
        lock_->unlock();
    }
}

}  // namespace library
