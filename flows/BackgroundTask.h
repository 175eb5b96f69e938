#pragma once

#include <QPointer>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "flows/TaskParameters.h"
#include "service/Cancellation.h"

class QObject;

namespace library {

class BackgroundTask;

// The start of the failure text a task's completion sees when no thread could be started for it.
inline constexpr std::string_view kTaskNotStartedText = "Permintaan tidak dapat dimulai: ";

// What a task body sees of its task while it runs on its worker thread.
class TaskContext {
public:
    explicit TaskContext(BackgroundTask& task) : task_(task) {}

    const std::string& name() const;
    const TaskParameters& parameters() const;
    // True once the owner has asked the task to stop or terminate.
    bool isCancelled() const;
    // The answer handed to the completion.
    void setAnswer(nlohmann::ordered_json answer);
    // Posts a message to the owner's message handler, which runs on the main thread, in order,
    // after the handlers of the earlier messages have returned and before the completion.
    void post(std::uint16_t number, TaskValue value);

private:
    BackgroundTask& task_;
};

// A named request run on a worker thread of its own. The completion runs once on the owner's
// thread (the main thread) after the body has returned, with the same parameters, the name and
// the answer; it does not run if the owner has been destroyed by then. While the body runs, the
// task's cancellation token is the thread's current one, so an HTTP transfer started by the body
// ends as soon as the task is stopped or terminated.
//
// The messages and the completion reach the owner one at a time, in the order the body produced
// them: one that arrives while a handler of the same task is still running (a handler that opens
// a modal box runs a nested event loop) waits until that handler has returned.
class BackgroundTask : public std::enable_shared_from_this<BackgroundTask> {
public:
    using Body = std::function<void(TaskContext&)>;
    using Completion = std::function<void(const BackgroundTask&)>;
    using MessageHandler = std::function<void(std::uint16_t number, const TaskValue& value)>;
    using Pointer = std::shared_ptr<BackgroundTask>;
    // Starts `work` on a new thread, or throws as std::thread does when the system refuses one.
    using ThreadStarter = std::function<void(std::function<void()> work)>;

    // The task does not start yet. The owner lives on the main thread.
    static Pointer create(std::string name, Body body, QObject* owner);

    ~BackgroundTask();
    BackgroundTask(const BackgroundTask&) = delete;
    BackgroundTask& operator=(const BackgroundTask&) = delete;

    // Setters for before run(); chainable.
    BackgroundTask& setParameter(const std::string& name, TaskValue value);
    BackgroundTask& onCompleted(Completion completion);
    BackgroundTask& onMessage(MessageHandler handler);
    // A task carrying the member's data (a return, a document) is not cancelled at shutdown:
    // terminateAll waits for it to end on its own first.
    BackgroundTask& setKeepAtShutdown(bool keep);

    // Starts the body on a new worker thread. A task runs once. When no thread can be created,
    // the body does not run and the completion still comes, with a failed request's answer
    // ({"code":"500"} and a "msg" starting with kTaskNotStartedText); nothing waits for the task.
    void run();
    // Asks the task to end; does not wait.
    void stop();
    // Asks the task to end and waits until its body has returned. Its completion, if any, still
    // runs later from the event loop. Must not be called from the task's own body.
    void terminate();

    const std::string& name() const noexcept { return name_; }
    const TaskParameters& parameters() const noexcept { return parameters_; }
    // The body's answer; meaningful in the completion.
    const nlohmann::ordered_json& answer() const noexcept { return answer_; }
    bool isCancelled() const noexcept { return cancellation_.isCancelled(); }
    bool isFinished() const;

    // Shutdown: waits for the running tasks kept at shutdown, then asks every other task to end,
    // waits until all bodies have returned, and drops every message and completion not yet
    // delivered, so nothing runs against the windows and the service context being released.
    static void terminateAll();
    // True once terminateAll() has dropped what the task had still to deliver.
    bool isAbandoned() const noexcept { return abandoned_.load(); }

    // Replaces how worker threads are started (an empty one restores std::thread) and returns
    // the one it replaced. Lets tests refuse threads as a process at its limits does.
    static ThreadStarter replaceThreadStarter(ThreadStarter starter);

private:
    friend class TaskContext;
    BackgroundTask(std::string name, Body body, QObject* owner);
    void execute();
    // No thread could be started: the body never runs, the completion gets a failed answer.
    void completeUnstarted(std::string_view reason);
    // Queues a message or the completion for the owner's thread (any thread).
    void enqueue(std::function<void()> delivery);
    // Runs the queued deliveries in order on the owner's thread.
    void deliverPending();

    const std::string name_;
    Body body_;
    QPointer<QObject> owner_;
    TaskParameters parameters_;
    Completion completion_;
    MessageHandler messageHandler_;
    nlohmann::ordered_json answer_;
    CancellationToken cancellation_;

    mutable std::mutex stateMutex_;
    std::condition_variable finishedChanged_;
    bool started_ = false;
    bool finished_ = false;
    bool keepAtShutdown_ = false;

    std::mutex deliveryMutex_;
    std::deque<std::function<void()>> pendingDeliveries_;
    bool delivering_ = false;  // owner's thread only
    std::atomic<bool> abandoned_{false};
};

}  // namespace library
