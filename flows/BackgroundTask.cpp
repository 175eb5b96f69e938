#include "flows/BackgroundTask.h"

#include <QMetaObject>
#include <QObject>
#include <exception>
#include <stdexcept>
#include <thread>
#include <unordered_set>
#include <vector>

namespace library {

namespace {

// Every task whose body is still running, so shutdown can end them all.
class RunningTasks {
public:
    void add(const BackgroundTask::Pointer& task) {
        const std::lock_guard lock(mutex_);
        tasks_.insert(task);
    }
    void remove(const BackgroundTask::Pointer& task) {
        const std::lock_guard lock(mutex_);
        tasks_.erase(task);
    }
    std::vector<BackgroundTask::Pointer> snapshot() {
        const std::lock_guard lock(mutex_);
        return {tasks_.begin(), tasks_.end()};
    }

private:
    std::mutex mutex_;
    std::unordered_set<BackgroundTask::Pointer> tasks_;
};

RunningTasks& runningTasks() {
    static RunningTasks tasks;
    return tasks;
}

}  // namespace

const std::string& TaskContext::name() const {
    return task_.name_;
}
const TaskParameters& TaskContext::parameters() const {
    return task_.parameters_;
}
bool TaskContext::isCancelled() const {
    return task_.cancellation_.isCancelled();
}
void TaskContext::setAnswer(nlohmann::ordered_json answer) {
    task_.answer_ = std::move(answer);
}

void TaskContext::post(std::uint16_t number, TaskValue value) {
    auto self = task_.shared_from_this();
    task_.deliver([self, number, value = std::move(value)] {
        if (self->messageHandler_) {
            self->messageHandler_(number, value);
        }
    });
}

BackgroundTask::BackgroundTask(std::string name, Body body, QObject* owner)
    : name_(std::move(name)), body_(std::move(body)), owner_(owner) {}

BackgroundTask::~BackgroundTask() = default;

BackgroundTask::Pointer BackgroundTask::create(std::string name, Body body, QObject* owner) {
    return Pointer(new BackgroundTask(std::move(name), std::move(body), owner));
}

BackgroundTask& BackgroundTask::setParameter(const std::string& name, TaskValue value) {
    parameters_.set(name, std::move(value));
    return *this;
}

BackgroundTask& BackgroundTask::onCompleted(Completion completion) {
    completion_ = std::move(completion);
    return *this;
}

BackgroundTask& BackgroundTask::onMessage(MessageHandler handler) {
    messageHandler_ = std::move(handler);
    return *this;
}

BackgroundTask& BackgroundTask::setKeepAtShutdown(bool keep) {
    keepAtShutdown_ = keep;
    return *this;
}

void BackgroundTask::run() {
    {
        const std::lock_guard lock(stateMutex_);
        if (started_) {
            throw std::logic_error("task " + name_ + " started twice");
        }
        started_ = true;
    }
    auto self = shared_from_this();
    runningTasks().add(self);
    std::thread([self] { self->execute(self); }).detach();
}

void BackgroundTask::execute(const Pointer& self) {
    {
        const CancellationToken::Scope scope(cancellation_);
        TaskContext context(*this);
        try {
            body_(context);
        } catch (const std::exception& failure) {
            // A body reports failures in its answer; one that escapes still reaches the completion
            // as a failed answer instead of ending the program.
            answer_ = {{"code", "500"}, {"msg", failure.what()}};
        } catch (...) {
            answer_ = {{"code", "500"}, {"msg", "unknown failure in " + name_}};
        }
    }
    // Queued behind every message the body posted, so the completion comes last.
    deliver([self] {
        if (self->completion_) {
            self->completion_(*self);
        }
    });
    {
        const std::lock_guard lock(stateMutex_);
        finished_ = true;
    }
    finishedChanged_.notify_all();
    runningTasks().remove(self);
}

void BackgroundTask::deliver(std::function<void()> call) {
    if (owner_) {
        QMetaObject::invokeMethod(owner_.data(), std::move(call), Qt::QueuedConnection);
    }
}

void BackgroundTask::stop() {
    cancellation_.cancel();
}

void BackgroundTask::terminate() {
    cancellation_.cancel();
    std::unique_lock lock(stateMutex_);
    if (!started_) {
        return;
    }
    finishedChanged_.wait(lock, [this] { return finished_; });
}

bool BackgroundTask::isFinished() const {
    const std::lock_guard lock(stateMutex_);
    return finished_;
}

void BackgroundTask::terminateAll() {
    for (const auto& task : runningTasks().snapshot()) {
        if (task->keepAtShutdown_) {
            std::unique_lock lock(task->stateMutex_);
            task->finishedChanged_.wait(lock, [&task] { return task->finished_; });
        }
    }
    for (const auto& task : runningTasks().snapshot()) {
        task->terminate();
    }
}

}  // namespace library
