/*
 * Drives background tasks from the test's own thread and checks what each one reports back. A
 * task's body runs on a separate thread, while its messages and completion are queued and run
 * later from this thread's event loop. A typical test creates a task with an owner, attaches
 * handlers, calls run() and then spins the loop with waitUntil until a variable set by a handler
 * or the body shows the outcome. Tests about shutdown first hold the loop still, so that results
 * are queued but undelivered when the tasks are ended. Values written by a body and polled from
 * the test are atomic; those touched only by handlers need no lock.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "flows/BackgroundTask.h"
#include "tests/support/EventLoop.h"
#include "tests/support/RefusedThreads.h"

namespace library {
namespace {

using namespace std::chrono_literals;
using testing::RefusedThreads;
using testing::waitUntil;

// A body that blocks the way a slow HTTP transfer does: until its task's cancellation wakes it.
void waitForCancellation(TaskContext&) {
    // The current token depends on the calling thread, so this has to run on the body's own
    // thread. A failed ASSERT leaves only this helper; the calling body carries on after it.
    CancellationToken* token = CancellationToken::current();
    ASSERT_NE(token, nullptr);
    std::promise<void> woken;
    // Some tests cancel right after run(), possibly before this line. The wait below then ends
    // only if subscribing to an already cancelled token also calls back. The callback may fire
    // once at most, because a second set_value() would throw.
    const auto id = token->subscribe([&woken] { woken.set_value(); });
    woken.get_future().wait();
    // The callback refers to the local promise, so it must be withdrawn before this function
    // returns.
    token->unsubscribe(id);
}

// Covers the whole normal path: parameters in, 201 messages and an answer out, all handled on the
// main thread with the completion last.
TEST(BackgroundTask, MessagesArriveInOrderOnTheMainThreadBeforeTheCompletion) {
    QObject owner;
    const auto mainThread = QThread::currentThread();
    std::vector<std::string> events;
    bool wrongThread = false;
    // A plain pointer is enough: the body writes it before posting anything, and the test reads it
    // only after the completion has come through the event queue.
    QThread* bodyThread = nullptr;

    auto task = BackgroundTask::create(
        "searchWorker",
        [&](TaskContext& context) {
            bodyThread = QThread::currentThread();
            for (std::int32_t i = 0; i < 200; ++i) {
                // The number cycles through 0, 1 and 2 while the value keeps counting, so a swap
                // or a loss shows up. For i = 5 the handler records "2:5".
                context.post(static_cast<std::uint16_t>(i % 3), i);
            }
            context.post(7, std::string("selesai"));
            context.setAnswer({{"code", "200"}});
        },
        &owner);
    task->setParameter("keyword", std::string("buku"))
        .setParameter("page", 3)
        .onMessage([&](std::uint16_t number, const TaskValue& value) {
            wrongThread |= QThread::currentThread() != mainThread;
            // Integers and strings are the two kinds this body posts; any other kind would make
            // std::get throw.
            events.push_back(std::to_string(number) + ":" +
                             (std::holds_alternative<std::int32_t>(value)
                                  ? std::to_string(std::get<std::int32_t>(value))
                                  : std::get<std::string>(value)));
        })
        .onCompleted([&](const BackgroundTask& finished) {
            wrongThread |= QThread::currentThread() != mainThread;
            events.push_back("done " + finished.name() + " " +
                             finished.parameters().text("keyword") + " " +
                             std::to_string(finished.parameters().integer("page")) + " " +
                             finished.answer().at("code").get<std::string>());
        });
    task->run();

    // Waits for the completion to be the last entry; the emptiness check comes first because
    // back() on an empty vector is undefined.
    ASSERT_TRUE(waitUntil([&] { return !events.empty() && events.back().starts_with("done"); }));
    EXPECT_FALSE(wrongThread);
    EXPECT_NE(bodyThread, mainThread);
    // 200 numbered messages, one string and one completion. This is an ASSERT because the lines
    // below index up to 201.
    ASSERT_EQ(events.size(), 202u);
    for (std::int32_t i = 0; i < 200; ++i) {
        EXPECT_EQ(events[i], std::to_string(i % 3) + ":" + std::to_string(i));
    }
    EXPECT_EQ(events[200], "7:selesai");
    EXPECT_EQ(events[201], "done searchWorker buku 3 200");
}

// terminate() has to do two things here: wake the blocked body through its cancellation, and stay
// until that body has returned.
TEST(BackgroundTask, TerminateCancelsABlockedBodyAndWaitsForItToReturn) {
    QObject owner;
    std::atomic<bool> bodyReturned{false};
    std::atomic<bool> bodyStarted{false};
    auto task = BackgroundTask::create(
        "detail",
        [&](TaskContext& context) {
            bodyStarted = true;
            waitForCancellation(context);
            EXPECT_TRUE(context.isCancelled());
            // Without this delay a terminate() that returned too early could still find the flag
            // set by luck.
            std::this_thread::sleep_for(50ms);  // work that must finish before terminate returns
            bodyReturned = true;
        },
        &owner);
    bool completed = false;
    task->onCompleted([&](const BackgroundTask&) { completed = true; });
    task->run();
    // Makes sure the body is really running, so that terminate() is not tried on one that has yet
    // to begin.
    ASSERT_TRUE(waitUntil([&] { return bodyStarted.load(); }));

    task->terminate();

    EXPECT_TRUE(bodyReturned);
    EXPECT_TRUE(task->isFinished());
    EXPECT_TRUE(task->isCancelled());
    // The completion still comes, later, from the event loop.
    EXPECT_FALSE(completed);
    EXPECT_TRUE(waitUntil([&] { return completed; }));
}

TEST(BackgroundTask, StopAsksWithoutWaiting) {
    QObject owner;
    std::mutex gate;
    // Taken before run(), so the body cannot get past its last line until the test lets go. That
    // makes the isFinished() check below certain instead of a matter of timing, and a stop() that
    // waited for the body would hang here.
    std::unique_lock hold(gate);
    std::atomic<bool> sawCancellation{false};
    auto task = BackgroundTask::create(
        "chartContentRequest",
        [&](TaskContext& context) {
            waitForCancellation(context);
            sawCancellation = context.isCancelled();
            const std::lock_guard passed(gate);  // held by the test until stop() has returned
        },
        &owner);
    task->run();

    task->stop();
    EXPECT_TRUE(waitUntil([&] { return sawCancellation.load(); }));
    EXPECT_FALSE(task->isFinished());
    hold.unlock();
    EXPECT_TRUE(waitUntil([&] { return task->isFinished(); }));
}

// The token is looked up on the main thread before and after the run and must be null both times;
// only the body sees one.
TEST(BackgroundTask, CurrentCancellationBelongsToTheBodyOnly) {
    QObject owner;
    EXPECT_EQ(CancellationToken::current(), nullptr);
    std::atomic<bool> hadToken{false};
    auto task = BackgroundTask::create(
        "HomeContent", [&](TaskContext&) { hadToken = CancellationToken::current() != nullptr; },
        &owner);
    bool completed = false;
    task->onCompleted([&](const BackgroundTask&) { completed = true; });
    task->run();
    ASSERT_TRUE(waitUntil([&] { return completed; }));
    EXPECT_TRUE(hadToken);
    EXPECT_EQ(CancellationToken::current(), nullptr);
}

TEST(BackgroundTask, CompletionDoesNotRunOnceItsOwnerIsGone) {
    auto owner = std::make_unique<QObject>();
    std::promise<void> release;
    // A shared future can be copied into the body's closure, which a plain future, being
    // move-only, does not allow.
    auto released = release.get_future().share();
    bool completed = false;
    auto task = BackgroundTask::create(
        "Login", [released](TaskContext&) { released.wait(); }, owner.get());
    task->onCompleted([&](const BackgroundTask&) { completed = true; });
    task->run();

    // The owner goes while the body is still blocked, so the task finishes with no owner left to
    // receive its completion.
    owner.reset();
    release.set_value();
    ASSERT_TRUE(waitUntil([&] { return task->isFinished(); }));
    // Gives a completion that was queued by mistake its chance to run; otherwise the flag might be
    // false only because no event had been handled yet.
    QCoreApplication::processEvents();
    EXPECT_FALSE(completed);
}

// The exception must not escape the body's thread. Its what() text becomes the answer's "msg",
// beside the code "500", which is a string and not a number.
TEST(BackgroundTask, ABodyThatThrowsStillCompletesWithAFailedAnswer) {
    QObject owner;
    // Empty until the completion has run, which keeps "not completed yet" apart from any answer.
    std::optional<nlohmann::ordered_json> answer;
    auto task = BackgroundTask::create(
        "SearchRequest", [](TaskContext&) { throw std::runtime_error("jaringan putus"); }, &owner);
    task->onCompleted([&](const BackgroundTask& finished) { answer = finished.answer(); });
    task->run();
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->at("code"), "500");
    EXPECT_EQ(answer->at("msg"), "jaringan putus");
}

TEST(BackgroundTask, TerminateAllEndsEveryRunningBody) {
    QObject owner;
    std::atomic<int> returned{0};
    std::vector<BackgroundTask::Pointer> tasks;
    for (int i = 0; i < 5; ++i) {
        tasks.push_back(BackgroundTask::create(
            "Update",
            [&](TaskContext& context) {
                waitForCancellation(context);
                ++returned;
            },
            &owner));
        tasks.back()->run();
    }
    // The counter is read straight after this call with no waiting in between, so terminateAll()
    // itself must wait for all five bodies. Some may not have reached their wait yet when the
    // cancellation comes.
    BackgroundTask::terminateAll();
    EXPECT_EQ(returned.load(), 5);
    for (const auto& task : tasks) {
        EXPECT_TRUE(task->isFinished());
    }
}

// Waits on this thread, without running the event loop, until the task's body has returned: its
// messages and completion are then queued and none of them has run.
bool bodyReturnedWithoutDelivering(const BackgroundTask& task) {
    // The limit turns a body that never returns into a failed assertion instead of a hung test
    // run.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!task.isFinished()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Two tasks cover both sides of the shutdown: one has finished with its results still queued, the
// other is blocked and posts a message only after it has been cancelled.
TEST(BackgroundTask, TerminateAllDropsWhatWasStillToBeDelivered) {
    QObject owner;
    std::vector<std::string> delivered;
    auto queued = BackgroundTask::create(
        "kotaRequest",
        [](TaskContext& context) {
            context.post(1, std::string("sebelum"));
            context.setAnswer({{"code", "200"}});
        },
        &owner);
    queued->onMessage([&](std::uint16_t, const TaskValue&) { delivered.push_back("message"); })
        .onCompleted([&](const BackgroundTask&) { delivered.push_back("completion"); });
    auto running = BackgroundTask::create(
        "RequestReset",
        [](TaskContext& context) {
            waitForCancellation(context);
            context.post(2, std::string("sesudah"));
        },
        &owner);
    running
        ->onMessage([&](std::uint16_t, const TaskValue&) { delivered.push_back("late message"); })
        .onCompleted([&](const BackgroundTask&) { delivered.push_back("late completion"); });
    queued->run();
    running->run();
    // waitUntil would run the event loop and deliver the very results that have to be still
    // pending here.
    ASSERT_TRUE(bodyReturnedWithoutDelivering(*queued));

    BackgroundTask::terminateAll();
    EXPECT_TRUE(running->isFinished());
    EXPECT_TRUE(queued->isAbandoned());
    EXPECT_TRUE(running->isAbandoned());
    // Everything posted so far, and a little beyond, has been handled.
    bool reached = false;
    // Events posted to one thread at the same priority run in posting order, so once this marker
    // has run, whatever was queued before it has had its turn.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { reached = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(waitUntil([&] { return reached; }));
    EXPECT_TRUE(delivered.empty()) << delivered.front();

    // A task started afterwards (a later run in the same process) is delivered as usual.
    bool completed = false;
    auto later = BackgroundTask::create(
        "provinsiRequest", [](TaskContext&) {}, &owner);
    later->onCompleted([&](const BackgroundTask&) { completed = true; });
    later->run();
    EXPECT_TRUE(waitUntil([&] { return completed; }));
    EXPECT_FALSE(later->isAbandoned());
}

TEST(BackgroundTask, ATaskWhoseThreadCannotStartCompletesWithAFailedAnswerAndIsNotWaitedFor) {
    QObject owner;
    // Has to exist before run(), since it is what keeps the task's thread from starting.
    const RefusedThreads refused;
    for (const bool keepAtShutdown : {false, true}) {
        SCOPED_TRACE(keepAtShutdown ? "kept at shutdown" : "cancelled at shutdown");
        bool bodyRan = false;
        std::optional<nlohmann::ordered_json> answer;
        bool onMainThread = false;
        auto task = BackgroundTask::create(
            "bookReturn", [&](TaskContext&) { bodyRan = true; }, &owner);
        task->setKeepAtShutdown(keepAtShutdown).onCompleted([&](const BackgroundTask& finished) {
            onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            answer = finished.answer();
        });
        EXPECT_NO_THROW(task->run());
        // As for any task, the completion comes from the event loop, after run() has returned.
        EXPECT_FALSE(answer.has_value());
        // With no thread behind the task, this must return at once instead of waiting for a body
        // that will never run.
        task->terminate();
        EXPECT_TRUE(task->isFinished());
        // The failed start uses up the single run, so a second attempt is refused like that of any
        // other task.
        EXPECT_THROW(task->run(), std::logic_error);

        ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
        EXPECT_FALSE(bodyRan);
        EXPECT_TRUE(onMainThread);
        EXPECT_EQ(answer->at("code"), "500");
        // Just the beginning is compared, as more text may follow it.
        EXPECT_TRUE(
            answer->at("msg").get<std::string>().starts_with(std::string(kTaskNotStartedText)))
            << answer->dump();
        // The task still exists, and shutdown neither waits for it nor reaches it: it is not
        // registered.
        BackgroundTask::terminateAll();
        EXPECT_FALSE(task->isAbandoned());
    }
}

// Differs from the test above in its order: the shutdown comes while the completion is still
// queued, so the task is still reached and its completion dropped.
TEST(BackgroundTask, AShutdownDropsTheCompletionOfATaskWhoseThreadCannotStart) {
    QObject owner;
    const RefusedThreads refused;
    bool completed = false;
    auto task = BackgroundTask::create(
        "Update", [](TaskContext&) {}, &owner);
    task->onCompleted([&](const BackgroundTask&) { completed = true; });
    EXPECT_NO_THROW(task->run());
    BackgroundTask::terminateAll();
    bool reached = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { reached = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(waitUntil([&] { return reached; }));
    EXPECT_FALSE(completed);
    EXPECT_TRUE(task->isAbandoned());
}

TEST(BackgroundTask, RunsOnlyOnce) {
    QObject owner;
    auto task = BackgroundTask::create(
        "logout", [](TaskContext&) {}, &owner);
    task->run();
    EXPECT_THROW(task->run(), std::logic_error);
    // The body may still be running after the refused second call; this ends it before the owner
    // goes out of scope.
    task->terminate();
}

}  // namespace
}  // namespace library
