#pragma once

#include <QProcess>
#include <QString>
#include <filesystem>
#include <string>

namespace library::testing {

// Another real process holding the instance lock at a path until it is destroyed.
class LockHolderProcess {
public:
    explicit LockHolderProcess(const std::filesystem::path& lockFile) {
        process_.start(INSTANCE_LOCK_HOLDER, {QString::fromStdString(lockFile.string())});
        if (process_.waitForStarted(10000)) {
            while (!process_.canReadLine() && process_.waitForReadyRead(10000)) {
            }
        }
        answer_ = QString::fromUtf8(process_.readLine()).trimmed();
    }
    ~LockHolderProcess() { release(); }
    LockHolderProcess(const LockHolderProcess&) = delete;
    LockHolderProcess& operator=(const LockHolderProcess&) = delete;

    bool holdsTheLock() const { return answer_ == "held"; }
    // What the holder said: "held", or why it could not take the lock.
    std::string answer() const { return answer_.toStdString(); }

    // The holder lets go and ends.
    void release() {
        if (process_.state() == QProcess::NotRunning) {
            return;
        }
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }

private:
    QProcess process_;
    QString answer_;
};

}  // namespace library::testing
