// What the client makes of the service's version answers, of injected faults and of garbage it
// sends itself: every failure reaches the caller as an answer, and the service stays up.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "service/Cancellation.h"
#include "tests/integration/ClientContext.h"
#include "tests/server/ServiceProcess.h"
#include "tests/support/IsolatedEnvironment.h"

namespace library::testing {
namespace {

using reference_service::testing::ServiceProcess;
using Clock = std::chrono::steady_clock;

// Binary mode keeps line endings as stored. A file that can't be opened reads as an empty string,
// so a search for expected text in it fails.
std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each case starts its own service, because the version answer is chosen by command line arguments
// and stays fixed for that process. The table covers code 200 without a url, code 300 with the
// default or a given url, and code 410 with a given message.
TEST(ClientVersionCheckTest, TheClientReadsEachVersionAnswerTheServiceIsToldToGive) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string code;
        std::string msg;                                        // empty: any non-empty text
        std::function<std::string(const ServiceProcess&)> url;  // null: no "url" member
    };
    // The default download address is a function of the service, as its base URL is known only
    // once the process of that case exists.
    const Case cases[] = {
        {"up to date", {}, "200", "", nullptr},
        {"update offered at the service's own address",
         {"--version-answer", "300"},
         "300",
         "",
         [](const ServiceProcess& s) { return s.baseUrl() + "/download/"; }},
        {"update offered elsewhere",
         {"--version-answer", "300", "--version-url", "https://unduh.example/folira.exe"},
         "300",
         "",
         [](const ServiceProcess&) { return std::string("https://unduh.example/folira.exe"); }},
        {"this version no longer runs",
         {"--version-answer", "410", "--version-msg", "Versi ini tidak didukung lagi"},
         "410",
         "Versi ini tidak didukung lagi",
         nullptr},
    };
    // Declared outside the loop so that it outlives each client that was handed a reference to it.
    RecordingDialogs dialogs;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ServiceProcess service(c.arguments);
        const auto client = makeClient(dialogs, service.baseUrl());
        const std::optional<Json> answer = client->checkAppVersionRequest();
        // Stops the test here, since the checks below dereference the optional.
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answerText(*answer, "code"), c.code) << answer->dump();
        if (c.msg.empty()) {
            EXPECT_FALSE(answerText(*answer, "msg").empty());
        } else {
            EXPECT_EQ(answerText(*answer, "msg"), c.msg);
        }
        if (c.url) {
            EXPECT_EQ(answerText(*answer, "url"), c.url(service));
        } else {
            // Absence of the member is what counts: a "url" with an empty text would fail this
            // check.
            EXPECT_FALSE(answer->contains("url")) << answer->dump();
        }
    }
}

// An unreadable version reply is reported as an empty optional, not as a code 500 answer like the
// other requests give. The second request goes to the same service and shows that the fault is
// bound to its path.
TEST(ClientVersionCheckTest, AVersionReplyThatIsNotJsonGivesNoAnswer) {
    ServiceProcess service({"--fault", "/api/wl/checkAppVersion:not-json"});
    RecordingDialogs dialogs;
    const auto client = makeClient(dialogs, service.baseUrl());
    EXPECT_FALSE(client->checkAppVersionRequest().has_value());
    // Only that path misbehaves.
    EXPECT_EQ(answerText(client->getClientJson(), "code"), "200");
}

// One request of the client, with the tag its error answer begins with.
struct Call {
    const char* name;
    // Compared character by character, including the blanks: the login's tag also starts with one.
    // An empty tag means the message is the bare failure text.
    std::string tag;
    std::function<std::optional<Json>(TFoliraLib&)> send;
};

// Builds the table of requests that the fault test runs against each faulty service. The two
// pictures are written once here and reused in all the rounds, so the registration gets as far as
// sending real files.
std::vector<Call> everyRequest() {
    const auto folder = IsolatedEnvironment::current().root() / "fault-pictures";
    const auto identity = writePicture(folder, "ktp.jpg", "JPG").string();
    const auto photo = writePicture(folder, "foto.png", "PNG").string();
    // Wraps a request returning plain Json so that it fits the optional result type of Call::send.
    // The version check is stored without it because it already returns an optional.
    const auto answer = [](auto send) {
        return [send](TFoliraLib& client) -> std::optional<Json> { return send(client); };
    };
    // The registration entry captures both paths by value: the locals of this function are gone by
    // the time the test calls it.
    return {
        {"version check", "#301 ", [](TFoliraLib& c) { return c.checkAppVersionRequest(); }},
        {"partner settings", "#355 ", answer([](TFoliraLib& c) { return c.getClientJson(); })},
        {"login", " #387 ",
         answer([](TFoliraLib& c) { return c.LoginRequest(DemoEmail, DemoPassword); })},
        {"logout", "", answer([](TFoliraLib& c) { return c.Logoutrequest(); })},
        {"password reset", "",
         answer([](TFoliraLib& c) { return c.ForgotPasswordRequest(DemoEmail); })},
        {"provinces", "", answer([](TFoliraLib& c) { return c.ProvinceListRequest(); })},
        {"cities", "", answer([](TFoliraLib& c) { return c.CityListRequest("31"); })},
        {"registration", "", answer([identity, photo](TFoliraLib& c) {
             return c.RegistrationRequest("{}", identity, photo);
         })},
    };
}

// Runs the full product of faults and requests: three faults times eight requests. Each answer
// must have code 500 and a message made of the request's tag followed by a text that fits the
// fault. For the login under status:503 that is " #387 " and then some text containing 503.
TEST(ClientFaultTest, EveryFaultReachesEveryRequestAsItsErrorAnswer) {
    struct Fault {
        const char* kind;
        // Checks the failure text after the tag.
        std::function<void(const std::string&)> check;
    };
    const Fault faults[] = {
        {"status:503",
         [](const std::string& text) { EXPECT_NE(text.find("503"), std::string::npos) << text; }},
        {"not-json",
         [](const std::string& text) { EXPECT_EQ(text, std::string(kNotJsonObjectText)); }},
        {"drop", [](const std::string& text) { EXPECT_FALSE(text.empty()); }},
    };
    // The dialogs and the request table are shared by the rounds, while the service and the client
    // are new for each fault.
    RecordingDialogs dialogs;
    const auto calls = everyRequest();
    for (const auto& fault : faults) {
        // The star applies the fault to all paths, giving an argument such as "*:status:503".
        ServiceProcess service({"--quiet", "--fault", std::string("*:") + fault.kind});
        const auto client = makeClient(dialogs, service.baseUrl());
        // Lies in this client's own data folder, so an earlier round can't have changed it.
        const auto styleSheet = dataPathOf(*client) / "css" / "style.css";
        for (const auto& call : calls) {
            SCOPED_TRACE(std::string(fault.kind) + ", " + call.name);
            const std::optional<Json> answer = call.send(*client);
            // An empty optional is accepted for one pair only, the version check under not-json.
            // It has no message to examine, so the loop moves on.
            if (!answer) {
                // The version check alone lets a reply that is not JSON pass without an answer.
                EXPECT_EQ(call.tag, "#301 ");
                EXPECT_EQ(std::string(fault.kind), "not-json");
                continue;
            }
            EXPECT_EQ(answerText(*answer, "code"), "500") << answer->dump();
            const std::string msg = answerText(*answer, "msg");
            // Must stop the test on failure: with a message shorter than the tag, the substr below
            // would throw std::out_of_range.
            ASSERT_TRUE(msg.starts_with(call.tag)) << msg;
            // Cuts the tag off first, because the not-json check compares the whole remaining text
            // for equality.
            fault.check(msg.substr(call.tag.size()));
        }
        // The placeholder must still be there after the failed partner settings request. A missing
        // sheet fails too, as readText then gives an empty string.
        EXPECT_NE(readText(styleSheet).find("[WARNA_BUTTON_LOGIN]"), std::string::npos)
            << "failed partner settings leave the style sheet alone";
        EXPECT_TRUE(service.isRunning());
    }
}

// A slow reply is still a good one: the login has to wait out the 600 ms and then succeed with
// code 200.
TEST(ClientFaultTest, LatencyBelowTheTimeOutIsWaitedFor) {
    ServiceProcess service({"--quiet", "--fault", "/api/wl/executeLogin:latency:600"});
    RecordingDialogs dialogs;
    const auto client = makeClient(dialogs, service.baseUrl());
    const auto start = Clock::now();
    const Json answer = client->LoginRequest(DemoEmail, DemoPassword);
    // The lower bound proves that the delay really took place; without it the test would also pass
    // if the fault were ignored.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(600));
    EXPECT_EQ(answerText(answer, "code"), "200") << answer.dump();
}

// A task stopped while the service is slow ends its request at once with the error answer.
TEST(ClientFaultTest, LatencyCutShortByAStoppedTaskIsTheErrorAnswer) {
    ServiceProcess service({"--quiet", "--fault", "/api/wl/executeLogin:latency:3000"});
    RecordingDialogs dialogs;
    const auto client = makeClient(dialogs, service.baseUrl());
    // Declared before the thread, so it is destroyed after the jthread has joined and the captured
    // reference stays valid.
    CancellationToken token;
    std::jthread stopper([&token] {
        // Gives the login time to be under way, so that the cancel meets a waiting request and not
        // one that has yet to start.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        token.cancel();
    });
    const auto start = Clock::now();
    Json answer;
    {
        // The token is tied to the request through this scope and not through an argument. The
        // inner block ends the scope as soon as the login returns.
        const CancellationToken::Scope scope(token);
        answer = client->LoginRequest(DemoEmail, DemoPassword);
    }
    // The limit lies between the two outcomes: a cancelled login ends soon after 300 ms, one that
    // sat out the latency would need at least 3 seconds.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(answerText(answer, "code"), "500") << answer.dump();
    EXPECT_TRUE(answerText(answer, "msg").starts_with(" #387 ")) << answer.dump();
}

// Sends a series of malformed inputs through one client to one service. Each must come back as
// code 500 with some message while the process keeps running, and a normal session at the end
// shows that nothing carried over from them.
TEST(ClientGarbageTest, GarbageFromTheClientIsRefusedAndTheServiceStaysUp) {
    ServiceProcess service({"--quiet"});
    RecordingDialogs dialogs;
    const auto client = makeClient(dialogs, service.baseUrl());
    const auto folder = IsolatedEnvironment::current().root() / "garbage-pictures";
    const auto identity = writePicture(folder, "ktp.jpg", "JPG").string();
    const auto photo = writePicture(folder, "foto.png", "PNG").string();
    const auto notAPicture = folder / "bukan.jpg";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before a request reads it.
    std::ofstream(notAPicture) << "<html>bukan gambar</html>";

    struct Case {
        const char* name;
        std::function<Json()> send;
    };
    // The lambdas capture by reference and run in table order. The logout comes last because it
    // overwrites the identity held by the client. The explicit length 5 in the control byte case
    // keeps the NUL and what follows it; from a plain literal the name would end after "a".
    const Case cases[] = {
        {"registration data cut short",
         [&] { return client->RegistrationRequest("{\"id_mitra\": ", identity, photo); }},
        {"registration data an array",
         [&] { return client->RegistrationRequest("[1, 2, 3]", identity, photo); }},
        {"registration data of invalid UTF-8",
         [&] { return client->RegistrationRequest("\xff\xfe\x01", identity, photo); }},
        {"registration with a text named .jpg",
         [&] { return client->RegistrationRequest("{}", notAPicture.string(), photo); }},
        {"login with quotes",
         [&] { return client->LoginRequest("' OR '1'='1' --", "x' OR 'x'='x"); }},
        {"login with control bytes",
         [&] { return client->LoginRequest(std::string("a\0b\r\n", 5), "\x01\x02\x7f"); }},
        {"login with a huge name",
         [&] { return client->LoginRequest(std::string(2'000'000, 'a'), "b"); }},
        {"password reset of invalid UTF-8",
         [&] { return client->ForgotPasswordRequest("\xc3\x28@\xff.example"); }},
        {"logout with a token of garbage",
         [&] {
             // The third member is the token, so the SQL text takes the place of a session token;
             // the first and last members carry bytes that are not printable text.
             client->user().set(
                 UserIdentity{"\xff", "", "'; DROP TABLE sessions; --", "", "", "", "\x7f"});
             return client->Logoutrequest();
         }},
    };
    for (const auto& c : cases) {
        const Json answer = c.send();
        EXPECT_EQ(answerText(answer, "code"), "500") << c.name << ": " << answer.dump();
        EXPECT_FALSE(answerText(answer, "msg").empty()) << c.name;
        // Checked after each case and fatal, so a crash is put down to the input that caused it,
        // along with the service's error log.
        ASSERT_TRUE(service.isRunning()) << c.name << "\n" << service.errorLog();
    }

    // The service still answers, its tables intact.
    const Json login = logIn(*client, DemoEmail, DemoPassword);
    // logIn also replaces the garbage identity left by the last case, which the logout below
    // depends on.
    EXPECT_EQ(answerText(login, "code"), "200") << login.dump();
    EXPECT_EQ(answerText(client->Logoutrequest(), "code"), "200");
    const Json provinces = client->ProvinceListRequest();
    ASSERT_TRUE(provinces.contains("data"));
    EXPECT_FALSE(provinces["data"].empty());
}

}  // namespace
}  // namespace library::testing
