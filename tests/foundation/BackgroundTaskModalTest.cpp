// A message handler that opens a real modal box runs a nested event loop; the task's later
// messages and its completion must still wait until that handler has returned.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QMetaObject>
#include <QTimer>
#include <QWidget>
#include <string>
#include <vector>

#include "flows/BackgroundTask.h"
#include "tests/support/EventLoop.h"

namespace library {
namespace {

using testing::waitUntil;

// Shows a modal box the way the in-book search reports "not found", and closes it once the
// task's completion has been posted and everything posted before the close has run: a completion
// that overtook the handler would have run by then.
void showBoxUntilTheCompletionHadItsChance(const BackgroundTask& task) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("Pencarian"),
                    QStringLiteral("Kata tidak ditemukan"), QMessageBox::Yes);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &box, [&] {
        if (task.isFinished()) {
            watch.stop();
            QMetaObject::invokeMethod(
                &box, [&box] { box.done(QMessageBox::Yes); }, Qt::QueuedConnection);
        }
    });
    watch.start(1);
    box.exec();
}

TEST(BackgroundTaskMessages, AHandlersModalBoxHoldsBackLaterMessagesAndTheCompletion) {
    QWidget owner;
    for (int round = 1; round <= 50; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<std::string> order;
        auto task = BackgroundTask::create(
            "searchWorker",
            [](TaskContext& context) {
                context.post(1, std::string("Kata tidak ditemukan"));
                context.post(2, 0);  // the searching flag lowered
                context.post(3, 7);
            },
            &owner);
        const BackgroundTask* const running = task.get();
        task->onMessage([&order, running](std::uint16_t number, const TaskValue&) {
                order.push_back("handler " + std::to_string(number));
                if (number == 1) {
                    showBoxUntilTheCompletionHadItsChance(*running);
                }
                order.push_back("returned " + std::to_string(number));
            })
            .onCompleted([&](const BackgroundTask&) { order.push_back("completion"); });
        task->run();
        ASSERT_TRUE(waitUntil([&] { return order.size() == 7; }));
        EXPECT_EQ(order,
                  (std::vector<std::string>{"handler 1", "returned 1", "handler 2", "returned 2",
                                            "handler 3", "returned 3", "completion"}));
    }
}

}  // namespace
}  // namespace library
