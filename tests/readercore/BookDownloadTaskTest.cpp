// The book download's progress on its way to the loading page: every text reaches the main
// thread before the download's completion, never after it.
#include <gtest/gtest.h>

#include <QObject>
#include <QThread>
#include <optional>
#include <string>
#include <vector>

#include "pages/DownloadProgress.h"
#include "reader/loans/BookDownloadTask.h"
#include "tests/service/ServiceFixture.h"
#include "tests/support/EventLoop.h"
#include "tests/support/RefusedThreads.h"

namespace library::testing {
namespace {

using BookDownloadTask = ServiceTest;

// The last progress message and the completion are produced a moment apart on the worker; many
// rounds give any reordering the chance to show.
TEST_F(BookDownloadTask, EveryProgressTextArrivesOnTheMainThreadBeforeTheCompletion) {
    const std::string book(256 * 1024, 'b');
    server.reply({.body = book});
    const std::string whole = pages::downloadProgressText({256 * 1024, 256 * 1024});
    constexpr int kRounds = 60;

    QObject owner;
    std::vector<std::vector<std::string>> events(kRounds);
    bool offMainThread = false;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::string>& seen = events[static_cast<std::size_t>(round)];
        bool completed = false;
        startBookDownload(
            *service, "buku.pdf", &owner,
            [&](const std::string& text) {
                offMainThread |= QThread::currentThread() != owner.thread();
                seen.push_back(text);
            },
            [&](BookDownload download) {
                offMainThread |= QThread::currentThread() != owner.thread();
                seen.push_back(download.bytes == book ? "done" : "wrong bytes");
                completed = true;
            });
        ASSERT_TRUE(waitUntil([&] { return completed; })) << round;
    }
    EXPECT_FALSE(offMainThread);
    // Checked once every round has ended, so a text delivered late would sit after "done".
    for (int round = 0; round < kRounds; ++round) {
        const std::vector<std::string>& seen = events[static_cast<std::size_t>(round)];
        ASSERT_GE(seen.size(), 2u) << round;
        EXPECT_EQ(seen.back(), "done") << round;
        EXPECT_EQ(seen[seen.size() - 2], whole) << round;
    }
}

// No thread for the download: it fails as one that got no reply, so the loading page gives way
// to the download's failure box.
TEST_F(BookDownloadTask, ADownloadWhoseThreadCannotStartFailsAsOneWithoutAReply) {
    QObject owner;
    std::optional<BookDownload> ended;
    {
        const RefusedThreads refused;
        startBookDownload(
            *service, "buku.pdf", &owner, [](const std::string&) {},
            [&](BookDownload download) { ended = std::move(download); });
    }
    ASSERT_TRUE(waitUntil([&] { return ended.has_value(); }));
    EXPECT_TRUE(ended->failed());
    EXPECT_TRUE(ended->error.starts_with(std::string(kTaskNotStartedText))) << ended->error;
    EXPECT_TRUE(ended->bytes.empty());
}

}  // namespace
}  // namespace library::testing
