#include "service/InstanceLock.h"

#include <QFile>
#include <QLockFile>
#include <QString>
#include <chrono>

namespace library {

namespace {

// Long enough for an instance that has just created its lock file to have written who it is.
constexpr std::chrono::milliseconds kLockWait{200};

// The system's reason why the lock file cannot be created or opened.
std::string openFailure(const QString& lockFile) {
    const bool existed = QFile::exists(lockFile);
    QFile probe(lockFile);
    if (!probe.open(QIODevice::ReadWrite)) {
        return probe.errorString().toStdString();
    }
    probe.close();
    if (!existed) {
        probe.remove();
    }
    return "it holds no lock of a running instance and cannot be replaced";
}

}  // namespace

InstanceLock::InstanceLock(const std::string& lockFile)
    : lock_(std::make_unique<QLockFile>(QString::fromStdString(lockFile))) {
    // A running instance never leaves a stale lock behind, however long it runs.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(kLockWait)) {
        state_ = State::Held;
        return;
    }
    // Only a lock that names its holder belongs to another instance: the lock file cannot be
    // taken over because that holder still runs.
    qint64 pid = 0;
    QString hostname;
    QString application;
    if (lock_->error() == QLockFile::LockFailedError &&
        lock_->getLockInfo(&pid, &hostname, &application)) {
        state_ = State::HeldByAnotherInstance;
        return;
    }
    state_ = State::Failed;
    failure_ = "cannot take the lock file " + lockFile + ": " + openFailure(lock_->fileName());
}

InstanceLock::~InstanceLock() {
    if (state_ == State::Held) {
        lock_->unlock();
    }
}

}  // namespace library
