// Garbage from the network and the fault options tests use to make the service misbehave.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "tests/server/ServiceProcess.h"

namespace reference_service::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Sends raw bytes to the service and returns everything it answers until it closes the connection
// (or a few seconds pass). Ending the sending side tells the service no more bytes will come, so
// it does not wait out its read time-out on a cut request.
enum class Sending { Ends, StaysOpen };
// When connecting, sending or ending the sending side fails, nothing is read and the result is an
// empty string, so callers judge by the content alone.
std::string exchangeRaw(int port, const std::string& request, Sending sending) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval timeout{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string answer;
    // The steps run strictly from left to right. SHUT_WR closes just the sending half, so the
    // answer can still be read; a full close here would lose it.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size()) &&
        (sending == Sending::StaysOpen || shutdown(fd, SHUT_WR) == 0)) {
        char buffer[4096];
        // Zero means the service closed the connection, a negative count a time-out or an error;
        // both end the loop and keep what came before.
        for (ssize_t count = 0; (count = recv(fd, buffer, sizeof buffer, 0)) > 0;) {
            answer.append(buffer, static_cast<size_t>(count));
        }
    }
    close(fd);
    return answer;
}

class BadInputTest : public SharedServiceTest {};

// These refusals travel inside the JSON: postRaw expects HTTP status 200, while the member "code"
// holds the text "500".
TEST_F(BadInputTest, MalformedBodiesGetAClearRefusalAndTheServiceLivesOn) {
    struct Case {
        const char* name;
        std::string path;
        std::string contentType;
        std::string body;
    };
    // "%2&" has one hex digit after the percent sign and "%zz" has none. "%C3%28" decodes to the
    // bytes C3 28, where C3 opens a two-byte UTF-8 character that 28 cannot continue. The noise
    // gives its length, 11, because it starts with a zero byte: without the length the string
    // would be empty. The multipart body that is cut short stops inside its JSON and lacks the
    // closing "--x--".
    const std::vector<Case> cases = {
        {"broken percent escape", "/api/wl/executeLogin", "application/x-www-form-urlencoded",
         "user=demo%2&pass=%zz&uuid=A"},
        {"form that is not UTF-8", "/api/wl/forgotPassword", "application/x-www-form-urlencoded",
         "username=%C3%28"},
        {"JSON where a form belongs", "/api/wl/executeLogin", "application/json",
         R"({"user":"demo@perpustakaan.example","pass":"Baca2026"})"},
        {"form without fields", "/api/wl/checkAppVersion", "application/x-www-form-urlencoded",
         "&&=&"},
        {"binary noise", "/api/wl/forgotPassword", "application/octet-stream",
         std::string("\x00\xFF\x10garbage\x00", 11)},
        {"multipart without boundary", "/api/wl/executeRegistration", "multipart/form-data",
         "--x\r\nContent-Disposition: form-data; name=\"data\"\r\n\r\n{}\r\n--x--\r\n"},
        {"multipart cut short", "/api/wl/executeRegistration", "multipart/form-data; boundary=x",
         "--x\r\nContent-Disposition: form-data; name=\"data\"\r\n\r\n{\"id_mitra\""},
        {"multipart of noise", "/api/wl/executeRegistration", "multipart/form-data; boundary=x",
         "this is not multipart at all"},
        {"registration as a form", "/api/wl/executeRegistration",
         "application/x-www-form-urlencoded", "data=%7B%7D"},
    };
    auto client = service().client();
    for (const auto& c : cases) {
        // A case lists the content type before the body, postRaw takes them the other way round;
        // both are strings, so the compiler would not notice a swap.
        const auto answer = postRaw(client, c.path, c.body, c.contentType, threeHeaders());
        EXPECT_EQ(answer["code"], "500") << c.name;
        EXPECT_GT(answer.value("msg", "").size(), 10u) << c.name << ": " << answer.dump();
    }
    EXPECT_TRUE(service().isRunning());
    EXPECT_EQ(getJson(client, "/api/wl/mitra", threeHeaders())["code"], "200");
}

TEST_F(BadInputTest, BrokenRequestsDoNotTakeTheServiceDown) {
    // The first length has twenty digits and exceeds the largest unsigned 64-bit number,
    // 18446744073709551615. The second promises 50 bytes while "user=a" brings 6, so 44 never
    // arrive. The last request is 70000 letters without a line break.
    for (const std::string& request : {
             std::string("GARBAGE\r\n\r\n"),
             std::string("POST /api/wl/executeLogin HTTP/1.1\r\nHost: x\r\nContent-Length: "
                         "99999999999999999999\r\n\r\nuser=a"),
             std::string("POST /api/wl/executeLogin HTTP/1.1\r\nHost: x\r\nContent-Length: 50\r\n"
                         "Content-Type: application/x-www-form-urlencoded\r\n\r\nuser=a"),
             std::string(70000, 'A'),
         }) {
        exchangeRaw(service().port(), request, Sending::Ends);
        EXPECT_TRUE(service().isRunning()) << request.substr(0, 40);
    }
    auto client = service().client();
    EXPECT_EQ(getJson(client, "/api/wl/mitra", threeHeaders())["code"], "200");
}

TEST_F(BadInputTest, PicturePathsNeverLeaveThePictureFolders) {
    auto client = service().client();
    // A real picture comes first: without it, the 404s below could also come from a service that
    // serves no pictures at all.
    ASSERT_EQ(client.Get("/prod/img/logo/logo-nusantara.png")->status, 200);
    // "%2F" decodes to a slash and "%2E" to a dot, so the first path means "../../library.sqlite"
    // seen from the logo folder. ServiceProcess keeps library.sqlite and stderr.log directly in
    // its temporary folder, beside "data".
    for (const char* path : {
             "/prod/img/logo/..%2F..%2Flibrary.sqlite",
             "/prod/img/logo/../../library.sqlite",
             "/prod/img/..%2F..%2Flibrary.sqlite/x",
             "/prod/img/logo/%2E%2E%2F%2E%2E%2Fstderr.log",
             "/prod/img/private/identity",
             "/prod/img/logo/.hidden",
             "/prod/img/logo/%2Fetc%2Fpasswd",
         }) {
        const auto answer = client.Get(path);
        ASSERT_TRUE(answer) << path;
        EXPECT_EQ(answer->status, 404) << path;
        EXPECT_EQ(answer->body.find("SQLite format"), std::string::npos) << path;
    }
}

TEST(FaultInjectionTest, LatencyDelaysOnlyTheChosenPath) {
    // Fault options are given at start, so this test runs a process of its own instead of sharing
    // one. The rule reads path, kind, value.
    ServiceProcess service({"--fault", "/api/wl/mitra:latency:700"});
    auto client = service.client();
    const auto slowStart = Clock::now();
    EXPECT_EQ(getJson(client, "/api/wl/mitra", threeHeaders())["code"], "200");
    EXPECT_GE(Clock::now() - slowStart, std::chrono::milliseconds(700));
    const auto fastStart = Clock::now();
    EXPECT_EQ(getJson(client, "/api/generic/provinsi")["code"], "200");
    EXPECT_LT(Clock::now() - fastStart, std::chrono::milliseconds(700));
}

// A slow line: the whole body still arrives, a tenth of a second's worth (102 bytes at 1 KB/s)
// every tenth of a second.
TEST(FaultInjectionTest, BandwidthSendsTheWholeBodySlowly) {
    ServiceProcess service({"--fault", "/api/wl/mitra:bandwidth:1"});
    auto client = service.client();
    const auto start = Clock::now();
    const auto answer = client.Get("/api/wl/mitra", threeHeaders());
    const auto elapsed = Clock::now() - start;
    ASSERT_TRUE(answer);
    EXPECT_EQ(Json::parse(answer->body)["code"], "200");
    // Rounds up, since a last, shorter slice takes its tenth of a second too: 102 bytes give 203 /
    // 102 = 1 slice, 103 bytes give 204 / 102 = 2 and so at least 200 ms.
    const auto slices = static_cast<long>((answer->body.size() + 101) / 102);
    EXPECT_GE(elapsed, std::chrono::milliseconds(100 * slices)) << answer->body.size();
}

TEST(FaultInjectionTest, StatusAnswersAnHttpErrorOnMatchingPaths) {
    ServiceProcess service({"--fault", "/api/generic/*:status:503"});
    auto client = service.client();
    // The second path has one more slash, so the star must match across segments. Plain Get is
    // used because getJson would record a failure for status 503.
    for (const char* path : {"/api/generic/provinsi", "/api/generic/kota/34"}) {
        const auto answer = client.Get(path);
        ASSERT_TRUE(answer) << path;
        EXPECT_EQ(answer->status, 503) << path;
    }
    EXPECT_EQ(getJson(client, "/api/wl/mitra", threeHeaders())["code"], "200");
}

TEST(FaultInjectionTest, NotJsonAnswersABodyThatDoesNotParse) {
    ServiceProcess service({"--fault", "/api/wl/executeLogin:not-json"});
    auto client = service.client();
    const auto answer = client.Post(
        "/api/wl/executeLogin", threeHeaders(),
        httplib::Params{{"user", DemoEmail}, {"pass", DemoPassword}, {"uuid", "DEVICE-A"}});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_FALSE(answer->body.empty());
    EXPECT_TRUE(Json::parse(answer->body, nullptr, false).is_discarded()) << answer->body;
}

TEST(FaultInjectionTest, DropClosesTheConnectionMidBody) {
    ServiceProcess service({"--fault", "/api/wl/mitra:drop"});
    auto client = service.client();
    EXPECT_FALSE(client.Get("/api/wl/mitra", threeHeaders())) << "the client sees a failure";

    // The HTTP client reports just a failure, so the same request is sent by hand to see the
    // bytes. The sending side stays open, which leaves ending the connection to the service.
    const auto raw =
        exchangeRaw(service.port(),
                    "GET /api/wl/mitra HTTP/1.1\r\nHost: 127.0.0.1\r\nCLIENTID: 517\r\n"
                    "OS: WIN\r\nUUID: A\r\n\r\n",
                    Sending::StaysOpen);
    const auto headerEnd = raw.find("\r\n\r\n");
    ASSERT_NE(headerEnd, std::string::npos) << raw;
    const auto lengthAt = raw.find("Content-Length: ");
    ASSERT_NE(lengthAt, std::string::npos) << raw;
    // "Content-Length: " is 16 characters long, so the number starts right after it; stoul stops
    // at the carriage return.
    const auto announced = std::stoul(raw.substr(lengthAt + 16));
    // The 4 is the length of "\r\n\r\n": 300 bytes with headerEnd at 150 leave 146 bytes of body.
    const auto received = raw.size() - headerEnd - 4;
    // More than nothing tells this fault from "close"; less than announced proves the cut.
    EXPECT_GT(received, 0u);
    EXPECT_LT(received, announced);
    EXPECT_TRUE(service.isRunning());
}

TEST(FaultInjectionTest, CloseEndsTheConnectionWithoutAByteOfAnswer) {
    ServiceProcess service({"--fault", "/api/wl/listBanner:close"});
    const auto raw =
        exchangeRaw(service.port(), "GET /api/wl/listBanner HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
                    Sending::StaysOpen);
    EXPECT_EQ(raw, "");
    // Only the chosen path, and the service stays up for the next request.
    auto client = service.client();
    EXPECT_EQ(getJson(client, "/api/wl/mitra", threeHeaders())["code"], "200");
    EXPECT_FALSE(client.Get("/api/wl/listBanner"));
    EXPECT_TRUE(service.isRunning());
}

TEST(FaultInjectionTest, AuthFailedAnswersAsToATokenUsedElsewhereAndDoesNothing) {
    ServiceProcess service({"--fault", "/api/wl/executeLogin:auth-failed"});
    auto client = service.client();
    const Json answer =
        postForm(client, "/api/wl/executeLogin",
                 {{"user", DemoEmail}, {"pass", DemoPassword}, {"uuid", "A"}}, threeHeaders());
    // The whole answer is compared, so an extra member such as login data would fail the test.
    // Json keeps its members in order, and the order counts too.
    EXPECT_EQ(answer, Json::parse(R"({"code":"500","msg":"Auth Failed"})")) << answer.dump();
}

TEST(FaultInjectionTest, AWatchedFileChangesTheFaultsWhileTheServiceRuns) {
    const auto rules = std::filesystem::temp_directory_path() /
                       ("fault-rules-" + std::to_string(::getpid()) + ".txt");
    std::filesystem::remove(rules);
    ServiceProcess service({"--fault-file", rules.string()});
    auto client = service.client();
    // The text goes to a second file in the same folder and the rename swaps it in as one step, so
    // the service cannot read half-written rules. The stream is a temporary that closes at the end
    // of its statement, before the rename.
    const auto write = [&](const std::string& text) {
        const auto next = rules.string() + ".next";
        std::ofstream(next) << text;
        std::filesystem::rename(next, rules);
    };
    EXPECT_EQ(getJson(client, "/api/wl/mitra", threeHeaders())["code"], "200")
        << "no file: no fault";
    write("/api/wl/menu:status:502\n/api/wl/mitra:auth-failed\n");
    // There is no pause after writing: the new rules must hold from the very next request.
    EXPECT_EQ(getJson(client, "/api/wl/mitra", threeHeaders())["msg"], "Auth Failed");
    EXPECT_EQ(client.Get("/api/wl/menu")->status, 502);
    write("");
    EXPECT_EQ(getJson(client, "/api/wl/mitra", threeHeaders())["code"], "200");
    EXPECT_NE(client.Get("/api/wl/menu")->status, 502);
    // A malformed rule fails the request loudly, never passes as no fault.
    write("/api/wl/mitra:explode\n");
    EXPECT_EQ(client.Get("/api/wl/mitra", threeHeaders())->status, 500);
    EXPECT_TRUE(service.isRunning());
    std::filesystem::remove(rules);
}

}  // namespace
}  // namespace reference_service::testing
