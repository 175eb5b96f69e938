/*
 * Checks how the HTTP layer ends a transfer: by read time-out, by total time-out and by
 * cancellation, the last both directly and through a background task. It also checks that header
 * values cannot bring in new lines and that origins are compared by scheme, host and port. The
 * server is scripted to stall or to trickle, and elapsed times are measured with a steady clock.
 * The bounds are loose enough for a busy machine and still well below the time-out that would
 * otherwise end the wait.
 */
#include <QObject>
#include <atomic>
#include <chrono>
#include <thread>

#include "flows/BackgroundTask.h"
#include "service/Cancellation.h"
#include "service/Http.h"
#include "service/UrlEncoding.h"
#include "tests/service/ServiceFixture.h"
#include "tests/support/EventLoop.h"

namespace library::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Sets just the read time-out; a test that needs a total limit or headers adds them to the
// returned request.
http::Request getFrom(const LoopbackHttpServer& server, std::chrono::milliseconds readTimeout) {
    http::Request request;
    request.url = server.baseUrl() + "/slow";
    request.readTimeout = readTimeout;
    return request;
}

TEST(HttpTimeouts, ASilentServerEndsAtTheReadTimeout) {
    LoopbackHttpServer server;
    server.reply({.stall = true});
    const auto start = Clock::now();
    const http::Result result = http::perform(getFrom(server, 400ms));
    const auto elapsed = Clock::now() - start;
    ASSERT_TRUE(result.transportError.has_value());
    EXPECT_NE(result.transportError->find("timed out"), std::string::npos)
        << *result.transportError;
    EXPECT_FALSE(result.succeeded());
    // The lower bound shows that the client really waited, with 50 ms of tolerance below the 400
    // ms.
    EXPECT_GE(elapsed, 350ms);
    EXPECT_LT(elapsed, 3s);
}

// The read time-out is a wait for the next byte, not a limit on the whole reply.
TEST(HttpTimeouts, AReplyThatKeepsComingIsNotCutOff) {
    LoopbackHttpServer server;
    // The 100 ms trickle stays under the 400 ms read time-out, so the reply has to arrive whole.
    server.reply({.body = R"({"code":"200"})", .trickle = 100ms});
    const http::Result result = http::perform(getFrom(server, 400ms));
    ASSERT_TRUE(result.succeeded()) << result.failureText();
    EXPECT_EQ(result.body, R"({"code":"200"})");
}

TEST(HttpTimeouts, TheTotalTimeoutBoundsATrickle) {
    LoopbackHttpServer server;
    server.reply({.body = std::string(100, 'x'), .trickle = 50ms});
    http::Request request = getFrom(server, 1s);
    // The 50 ms trickle never comes near the read time-out of 1 s, so the total limit is what has
    // to end this transfer.
    request.totalTimeout = 600ms;
    const auto start = Clock::now();
    const http::Result result = http::perform(request);
    EXPECT_FALSE(result.succeeded());
    EXPECT_LT(Clock::now() - start, 3s);
}

class TaskOwner : public QObject {};

// Stopping a task ends its transfer at once, also while the server is silent.
TEST_F(ServiceTest, TerminatingATaskEndsItsRequestAtOnce) {
    server.reply({.stall = true});
    TaskOwner owner;
    // Polled while the task finishes. It is set after delivered has been written, so a reader that
    // sees true also sees the answer; the other order would let the test read it too early.
    std::atomic<bool> completed = false;
    Json delivered;
    const auto task = BackgroundTask::create(
        "detail",
        [this](TaskContext& context) { context.setAnswer(service->DetailContentRequest("77")); },
        &owner);
    task->onCompleted([&](const BackgroundTask& done) {
        delivered = done.answer();
        completed = true;
    });
    task->run();
    // Terminating before the request has arrived would not test a transfer in progress.
    ASSERT_TRUE(server.waitForRequests(1, 5s));
    std::this_thread::sleep_for(200ms);  // the client now idles in its wait for the reply

    const auto start = Clock::now();
    task->terminate();
    EXPECT_LT(Clock::now() - start, 500ms);
    // The completion still has to arrive after a terminate, with a failure answer. It refers to
    // locals of this test, so the test waits for it before going on.
    ASSERT_TRUE(waitUntil([&] { return completed.load(); }, 5s));
    EXPECT_EQ(delivered["code"], "500");
}

TEST(HttpCancellation, ACancelledTokenSendsNothing) {
    LoopbackHttpServer server;
    CancellationToken token;
    token.cancel();
    // perform takes no token; the Scope is what makes this one apply to the call. As it is
    // cancelled already, the server must not see a request.
    const CancellationToken::Scope scope(token);
    const http::Result result = http::perform(getFrom(server, 5s));
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.succeeded());
    EXPECT_FALSE(server.waitForRequests(1, 200ms));
}

TEST(HttpCancellation, CancelFromAnotherThreadWakesTheWait) {
    LoopbackHttpServer server;
    server.reply({.stall = true});
    CancellationToken token;
    std::thread canceller([&] {
        // Cancels even if no request came within 5 s, since otherwise perform would sit out its 20
        // s. The extra 100 ms let the client settle into its wait.
        if (server.waitForRequests(1, 5s)) {
            std::this_thread::sleep_for(100ms);
        }
        token.cancel();
    });
    const auto start = Clock::now();
    // Declared outside the block because the Scope has to end there while the result is still
    // needed.
    http::Result result;
    {
        const CancellationToken::Scope scope(token);
        result = http::perform(getFrom(server, 20s));
    }
    const auto elapsed = Clock::now() - start;
    // A thread that is still joinable when destroyed ends the whole process, so it is joined
    // before the checks.
    canceller.join();
    EXPECT_TRUE(result.cancelled);
    // Includes the 100 ms pause of the other thread.
    EXPECT_LT(elapsed, 700ms);
}

TEST(HeaderLines, LineBreaksCannotAddHeaders) {
    LoopbackHttpServer server;
    http::Request request = getFrom(server, 5s);
    request.headers = {{"KEY", "abc\r\nX-Injected: 1"}, {"USERID", ""}};
    ASSERT_TRUE(http::perform(request).succeeded());
    const RawRequest raw = server.requests().at(0);
    EXPECT_FALSE(raw.header("X-Injected").has_value());
    // The CR and LF are dropped and the remaining text is kept as one value. An empty value still
    // sends its header.
    EXPECT_EQ(raw.header("KEY"), "abcX-Injected: 1");
    EXPECT_EQ(raw.header("USERID"), "");
}

TEST(Origins, SameSchemeHostAndPort) {
    struct Case {
        std::string a;
        std::string b;
        bool same;
    };
    // The pairs that match differ in the host's letter case, the explicit default port 443, or
    // path and query. In the one with the @, lib.example.id is user info and the host is
    // evil.test. "0" and the empty text have no origin and match nothing.
    const std::vector<Case> cases = {
        {"https://lib.example.id", "https://LIB.example.id:443/anotasi/1.json", true},
        {"http://127.0.0.1:8765", "http://127.0.0.1:8765/prod/a.json?x=1", true},
        {"https://lib.example.id", "http://lib.example.id/a.json", false},
        {"http://127.0.0.1:8765", "http://127.0.0.1:8766/a.json", false},
        {"https://lib.example.id", "https://lib.example.id.evil.test/a.json", false},
        {"https://lib.example.id", "https://lib.example.id@evil.test/a.json", false},
        {"https://lib.example.id", "0", false},
        {"https://lib.example.id", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sameOrigin(c.a, c.b), c.same) << c.a << " vs " << c.b;
    }
}

}  // namespace
}  // namespace library::testing
