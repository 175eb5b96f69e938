#include "flows/BackgroundTask.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <exception>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "service/ServiceAnswer.h"

namespace library {

namespace {

// Every task that has been run and still exists, so shutdown can reach them all: a body still
// running, or a message or completion still on its way. Held weakly; gone tasks are swept out.
class LiveTasks {
public:
    void add(const BackgroundTask::Pointer& task) {
        const std::lock_guard lock(mutex_);
        std::erase_if(tasks_, [](const auto& held) { return held.expired(); });
        tasks_.push_back(task);
    }
    void remove(const BackgroundTask::Pointer& task) {
        const std::lock_guard lock(mutex_);
        std::erase_if(tasks_,
                      [&task](const auto& held) { return held.expired() || held.lock() == task; });
    }
    std::vector<BackgroundTask::Pointer> snapshot() {
        const std::lock_guard lock(mutex_);
        std::vector<BackgroundTask::Pointer> alive;
        for (const auto& held : tasks_) {
            if (auto task = held.lock()) {
                alive.push_back(std::move(task));
            }
        }
        return alive;
    }

private:
    std::mutex mutex_;
    std::vector<std::weak_ptr<BackgroundTask>> tasks_;
};

LiveTasks& liveTasks() {
    static LiveTasks tasks;
    return tasks;
}

// Counts the calls of terminateAll, so that a completion queued outside the live tasks is dropped
// by a shutdown that came after it was queued, as theirs are.
std::atomic<unsigned> shutdowns{0};

std::mutex threadStarterMutex;
BackgroundTask::ThreadStarter threadStarter;  // empty: std::thread

void startThread(std::function<void()> work) {
    BackgroundTask::ThreadStarter starter;
    {
        const std::lock_guard lock(threadStarterMutex);
        starter = threadStarter;
    }
    if (starter) {
        starter(std::move(work));
    } else {
        std::thread(std::move(work)).detach();
    }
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
    BackgroundTask& task = task_;
    task.enqueue([&task, number, value = std::move(value)] {
        if (task.messageHandler_) {
            task.messageHandler_(number, value);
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
    liveTasks().add(self);
    try {
        startThread([self] { self->execute(); });
    } catch (const std::exception& failure) {
        // No thread, so no body: nothing that shutdown could wait for may stay registered.
        liveTasks().remove(self);
        completeUnstarted(failure.what());
    }
}

void BackgroundTask::completeUnstarted(std::string_view reason) {
    // The body's own request is not sent; its completion sees a failed request's answer, as when
    // the service cannot be reached, so no flow is left waiting on its loading page.
    answer_ = ErrorAnswer("", std::string(kTaskNotStartedText) + std::string(reason));
    const unsigned shutdownsBefore = shutdowns.load();
    enqueue([this, shutdownsBefore] {
        if (shutdowns.load() != shutdownsBefore) {
            abandoned_ = true;
            return;
        }
        if (completion_) {
            completion_(*this);
        }
    });
    {
        const std::lock_guard lock(stateMutex_);
        finished_ = true;
    }
    finishedChanged_.notify_all();
}

void BackgroundTask::execute() {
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
    enqueue([this] {
        if (completion_) {
            completion_(*this);
        }
    });
    {
        const std::lock_guard lock(stateMutex_);
        finished_ = true;
    }
    finishedChanged_.notify_all();
}

void BackgroundTask::enqueue(std::function<void()> delivery) {
    {
        const std::lock_guard lock(deliveryMutex_);
        pendingDeliveries_.push_back(std::move(delivery));
    }
    // Carried by the application object, which outlives every owner; the owner is looked at on
    // its own thread only, when the delivery runs.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [self = shared_from_this()] { self->deliverPending(); },
        Qt::QueuedConnection);
}

void BackgroundTask::deliverPending() {
    if (delivering_) {
        // Reached from a nested event loop inside one of this task's handlers: what is queued
        // runs once that handler has returned, from the loop below.
        return;
    }
    delivering_ = true;
    const struct Finished {
        bool& delivering;
        ~Finished() { delivering = false; }
    } finished{delivering_};
    while (true) {
        std::function<void()> next;
        {
            const std::lock_guard lock(deliveryMutex_);
            if (pendingDeliveries_.empty()) {
                return;
            }
            next = std::move(pendingDeliveries_.front());
            pendingDeliveries_.pop_front();
        }
        if (!abandoned_ && owner_) {
            next();
        }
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

BackgroundTask::ThreadStarter BackgroundTask::replaceThreadStarter(ThreadStarter starter) {
    const std::lock_guard lock(threadStarterMutex);
    return std::exchange(threadStarter, std::move(starter));
}

void BackgroundTask::terminateAll() {
    ++shutdowns;
    // The member's data first: tasks kept at shutdown end on their own.
    for (const Pointer& task : liveTasks().snapshot()) {
        if (task->keepAtShutdown_) {
            std::unique_lock lock(task->stateMutex_);
            task->finishedChanged_.wait(lock, [&task] { return task->finished_; });
        }
    }
    const std::vector<Pointer> tasks = liveTasks().snapshot();
    // All asked first, so they end together rather than one after another.
    for (const Pointer& task : tasks) {
        task->abandoned_ = true;
        task->cancellation_.cancel();
    }
    for (const Pointer& task : tasks) {
        task->terminate();
    }
}

}  // namespace library
