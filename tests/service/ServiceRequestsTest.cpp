/*
 * Drives the service's request methods against a loopback HTTP server and checks both directions:
 * the exact bytes sent and the answer handed back. One table of requests serves two tests, once
 * with a live server for method, path, body and headers, and once with a refused connection for
 * the error answer. The remaining tests cover logout, the version check, failed or odd replies,
 * the text of error answers and TLS. Scripted replies must be set before the call they are meant
 * for, while the server's request list keeps growing within a test.
 */
#include <chrono>
#include <functional>

#include "BuildSettings.h"
#include "tests/service/ServiceFixture.h"

namespace library::testing {
namespace {

// Text sent unchanged: blanks at both ends, reserved characters and non-ASCII letters.
const std::string kOddText = "  Buku & \"Ilmu\"=+1/ü ";
// Blanks become %20 rather than +, a real + becomes %2B, and ü is escaped as its two UTF-8 bytes,
// C3 BC.
const std::string kOddEncoded = "%20%20Buku%20%26%20%22Ilmu%22%3D%2B1%2F%C3%BC%20";

// Names the set of service headers and also their order: the last two hold the same three headers
// and differ only in which comes first.
enum class Headers { None, All, ClientOsUuid, OsClientUuid };

// One request with everything expected of it on the wire, plus the text that must open its failure
// message.
struct Row {
    std::string name;
    // Takes the service as a parameter, so the same row can run against the fixture's service or
    // an offline one.
    std::function<Json(const TFoliraLib&)> call;
    std::string method;
    std::string target;
    std::string body;
    // "form", "json" or "" for a GET.
    std::string kind;
    Headers headers;
    // Compared as it stands, blanks included: the login tag starts with one. Empty means that the
    // failure text comes without a tag.
    std::string tag;
};

std::vector<Row> catalogue() {
    // Depends on the machine running the test, so the expected login body is put together at run
    // time.
    const std::string uuid = TFoliraLib::GetHardDiskSerial();
    // Holds a non-ASCII letter and escaped quotes, so decoding or re-encoding the document on its
    // way into the body would show. The lambdas copy it because the rows outlive this function.
    const std::string doc = R"({"id_konten":"7","data":[{"teks":"ü \"q\""}]})";
    // Body fields follow the wire order, not the argument order: BookReturnRequest("900", "77",
    // "15") sends id_konten=77 before id_baca=900. The three chart rows share one tag and differ
    // in path, and page 0 goes out as 0.
    return {
        {"LoginRequest", [](const TFoliraLib& s) { return s.LoginRequest(kOddText, "p@ss w"); },
         "POST", "/api/wl/executeLogin", "user=" + kOddEncoded + "&pass=p%40ss%20w&uuid=" + uuid,
         "form", Headers::OsClientUuid, " #387 "},
        {"BannerRequest", [](const TFoliraLib& s) { return s.BannerRequest(); }, "GET",
         "/api/wl/listBanner", "", "", Headers::All, "#410 "},
        {"CategoryRequest", [](const TFoliraLib& s) { return s.CategoryRequest(); }, "GET",
         "/api/wl/menu", "", "", Headers::All, "#431 "},
        {"HomeRequest", [](const TFoliraLib& s) { return s.HomeRequest(2); }, "POST",
         "/api/wl/listHomepage", "page=2&limit=10", "form", Headers::All, "#457 "},
        {"HomeDetailRequest", [](const TFoliraLib& s) { return s.HomeDetailRequest("12"); }, "POST",
         "/api/wl/listHomepageDetail", "id_homepage=12&page=1", "form", Headers::All, "#484 "},
        {"CategoryContentRequest",
         [](const TFoliraLib& s) { return s.CategoryContentRequest("3", "45"); }, "POST",
         "/api/wl/listContentCategory", "id_dept=3&id_kategori=45", "form", Headers::All, "#512 "},
        {"SubCategoryContentRequest",
         [](const TFoliraLib& s) { return s.SubCategoryContentRequest("3", "46"); }, "POST",
         "/api/wl/listContentSubCategory", "id_dept=3&id_sub_kategori=46", "form", Headers::All,
         "#540 "},
        {"ChartTopRead", [](const TFoliraLib& s) { return s.ChartContentRequest("topRead", 1); },
         "POST", "/api/wl/listTopRead", "page=1", "form", Headers::All, "#527 "},
        {"ChartLastRead", [](const TFoliraLib& s) { return s.ChartContentRequest("lastRead", 3); },
         "POST", "/api/wl/listLastRead", "page=3", "form", Headers::All, "#527 "},
        {"ChartLastView", [](const TFoliraLib& s) { return s.ChartContentRequest("lastView", 0); },
         "POST", "/api/wl/listLastView", "page=0", "form", Headers::All, "#527 "},
        {"DetailContentRequest", [](const TFoliraLib& s) { return s.DetailContentRequest("77"); },
         "POST", "/api/wl/detailKonten", "id_konten=77", "form", Headers::All, ""},
        {"SearchContentRequest",
         [](const TFoliraLib& s) { return s.SearchContentRequest("judul", kOddText, 2); }, "POST",
         "/api/wl/searching", "page=2&keyword=" + kOddEncoded + "&field=judul", "form",
         Headers::All, ""},
        {"SearchKalimatRequest",
         [](const TFoliraLib& s) { return s.SearchKalimatRequest(kOddText, 4); }, "POST",
         "/api/wl/searchingKalimat", "page=4&keyword=" + kOddEncoded, "form", Headers::All, ""},
        {"ReadPermissionRequest", [](const TFoliraLib& s) { return s.ReadPermissionRequest("77"); },
         "POST", "/api/wl/requestBaca", "id_konten=77", "form", Headers::All, ""},
        {"BookReturnRequest",
         [](const TFoliraLib& s) { return s.BookReturnRequest("900", "77", "15"); }, "POST",
         "/api/wl/bookReturn", "id_konten=77&id_baca=900&page_index=15", "form", Headers::All, ""},
        {"SaveAnnotationRequest",
         [doc](const TFoliraLib& s) { return s.SaveAnnotationRequest(doc); }, "POST",
         "/api/wl/saveAnotasi", doc, "json", Headers::All, ""},
        {"SaveCopyText", [doc](const TFoliraLib& s) { return s.SaveCopyText(doc); }, "POST",
         "/api/wl/copyText", doc, "json", Headers::All, ""},
        {"ForgotPasswordRequest",
         [](const TFoliraLib& s) { return s.ForgotPasswordRequest(kOddText); }, "POST",
         "/api/wl/forgotPassword", "username=" + kOddEncoded, "form", Headers::ClientOsUuid, ""},
        {"UpdateReadStatusRequest",
         [](const TFoliraLib& s) { return s.UpdateReadStatusRequest("900", "0"); }, "POST",
         "/api/wl/updateReadStatus", "id_baca=900&status=0", "form", Headers::All, ""},
    };
}

// Returns the headers as an ordered list, so comparing it with serviceHeaders() fails on a changed
// order as well as on a missing or extra header.
HeaderList expectedHeaders(Headers set, const UserIdentity& who) {
    const std::string client(build_settings::ClientId);
    const std::string uuid = TFoliraLib::GetHardDiskSerial();
    switch (set) {
        case Headers::None:
            return {};
        case Headers::All:
            // The user's three headers are expected whoever is logged in: with a blank identity
            // they must still be sent, carrying that identity's values.
            return {{"CLIENTID", client}, {"OS", "WIN"},          {"UUID", uuid},
                    {"KEY", who.Token},   {"USERID", who.UserId}, {"USERLEVEL", who.UserLevel}};
        case Headers::ClientOsUuid:
            return {{"CLIENTID", client}, {"OS", "WIN"}, {"UUID", uuid}};
        case Headers::OsClientUuid:
            return {{"OS", "WIN"}, {"CLIENTID", client}, {"UUID", uuid}};
    }
    // Not reached for the named values, since each case returns; it gives the function a result
    // for any other value of the enum.
    return {};
}

using ServiceRequests = ServiceTest;

// Every row of the catalogue before and after a login: path, body, content type and headers.
TEST_F(ServiceRequests, EveryRequestOnTheWire) {
    const UserIdentity loggedIn{"u-41",       "ani@example.id", "tok-9f3", "Ani",
                                "2030-01-01", "p.jpg",          "2"};
    for (const bool login : {false, true}) {
        const UserIdentity who = login ? loggedIn : UserIdentity{};
        // Set on the live service between rounds, so the second round also shows that headers
        // follow the current user and are not fixed when the service is built.
        service->user().set(who);
        for (const Row& row : catalogue()) {
            SCOPED_TRACE(row.name + (login ? " logged in" : " logged out"));
            // The server keeps the requests of earlier rows, so each row is judged by growth:
            // exactly one more than before, which also rules out a silent retry.
            const std::size_t before = server.requests().size();
            const Json answer = row.call(*service);
            // No reply is scripted in this test; this is the loopback server's standard answer,
            // and it must come back unaltered.
            EXPECT_EQ(answer, Json::parse(R"({"code":"200","msg":"OK"})"));
            // A local copy keeps the reference taken from back() valid for the checks below.
            const auto requests = server.requests();
            ASSERT_EQ(requests.size(), before + 1);
            const RawRequest& request = requests.back();
            EXPECT_EQ(request.requestLine, row.method + " " + row.target + " HTTP/1.1");
            EXPECT_EQ(request.body, row.body);
            EXPECT_EQ(serviceHeaders(request), expectedHeaders(row.headers, who));
            const std::optional<std::string> type = request.header("Content-Type");
            if (row.kind == "form") {
                EXPECT_EQ(type, "application/x-www-form-urlencoded");
            } else if (row.kind == "json") {
                EXPECT_EQ(type, "application/json; charset=utf-8");
            } else {
                // A GET has no body, so it must announce neither a type nor a length.
                EXPECT_FALSE(type.has_value());
                EXPECT_FALSE(request.header("Content-Length").has_value());
            }
            // With Expect: 100-continue a client may hold back the body until the server sends an
            // interim answer, which would delay the request.
            EXPECT_FALSE(request.header("Expect").has_value());
        }
    }
}

// The user id travels twice, in the body and in the USERID header, and both must come from the
// identity that was set before the call.
TEST_F(ServiceRequests, LogoutSendsTheUserIdOfTheSameLogin) {
    const UserIdentity who{"u-41", "", "tok-9f3", "", "", "", "2"};
    service->user().set(who);
    service->Logoutrequest();
    ASSERT_EQ(server.requests().size(), 1u);
    const RawRequest request = server.requests().front();
    EXPECT_EQ(request.requestLine, "POST /api/wl/executeLogout HTTP/1.1");
    EXPECT_EQ(request.body, "id_user=u-41");
    EXPECT_EQ(serviceHeaders(request), expectedHeaders(Headers::All, who));
}

// A silent service holds the logout no longer than its own limit, even where the options
// allow every request far longer.
TEST_F(ServiceRequests, LogoutGivesUpOnASilentServiceWithinItsOwnLimit) {
    ServiceOptions options;
    options.baseUrl = server.baseUrl();
    // All three limits are far above the logout's own, so an early return can only come from that
    // limit.
    options.timeouts = {std::chrono::minutes(1), std::chrono::minutes(1), std::chrono::minutes(1)};
    const auto patient = makeService(options);
    // The server takes the request but does not answer, so the wait ends by time and not by a
    // connection error.
    server.reply({.stall = true});
    const auto start = std::chrono::steady_clock::now();
    const Json answer = patient->Logoutrequest();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_NE(answerText(answer, "code"), "200");
    // One request after the limit has passed: giving up must not lead to a second attempt.
    EXPECT_EQ(server.requests().size(), 1u);
    // The lower bound shows that the call really waited, with 100 ms of tolerance for timing. The
    // upper bound leaves 2 seconds for a slow machine and still lies well below the one-minute
    // options.
    EXPECT_GE(elapsed, kLogoutTimeLimit - std::chrono::milliseconds(100));
    EXPECT_LT(elapsed, kLogoutTimeLimit + std::chrono::seconds(2));
}

TEST_F(ServiceRequests, VersionCheckSendsNoServiceHeader) {
    // A user is logged in on purpose, so the missing headers cannot be explained by an empty
    // identity.
    service->user().set({"u-41", "", "tok", "", "", "", "2"});
    // Code 300 is neither success nor failure to this call: the object is handed on with its url.
    server.reply({.body = R"({"code":"300","msg":"baru","url":"https://x/u.exe"})"});
    const std::optional<Json> answer = service->checkAppVersionRequest();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ((*answer)["url"], "https://x/u.exe");
    const RawRequest request = server.requests().at(0);
    EXPECT_EQ(request.requestLine, "POST /api/wl/checkAppVersion HTTP/1.1");
    EXPECT_EQ(request.body, "kode=" + std::string(build_settings::AppCode) +
                                "&os=WIN&versi=" + std::to_string(build_settings::AppVersionCode));
    EXPECT_TRUE(serviceHeaders(request).empty());
}

// Two kinds of failure stay apart. A reply that arrives but is no JSON object gives no value at
// all, while a failed connection gives a value with code 500 and the #301 tag.
TEST_F(ServiceRequests, VersionCheckFailuresAndRepliesThatAreNotObjects) {
    server.reply({.body = "<html>maintenance</html>"});
    EXPECT_FALSE(service->checkAppVersionRequest().has_value());
    // Valid JSON, yet an array, so it counts the same as the HTML page above.
    server.reply({.body = R"(["200"])"});
    EXPECT_FALSE(service->checkAppVersionRequest().has_value());

    const auto offline = makeService(refusedBaseUrl());
    const std::optional<Json> failed = offline->checkAppVersionRequest();
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ((*failed)["code"], "500");
    EXPECT_TRUE((*failed)["msg"].get<std::string>().starts_with("#301 "));
}

// The type differs from "topRead" in one letter's case, so the match is case-sensitive. It is
// refused before a connection is made, under the same tag as a failed chart request.
TEST_F(ServiceRequests, ChartWithAnUnknownTypeAnswersFailureAndSendsNothing) {
    const Json answer = service->ChartContentRequest("topread", 1);
    EXPECT_EQ(answer["code"], "500");
    EXPECT_TRUE(answer["msg"].get<std::string>().starts_with("#527 "));
    EXPECT_TRUE(server.requests().empty());
}

// A refused connection: every request answers exactly {"code","msg"} with its tag in front.
TEST_F(ServiceRequests, RefusedConnectionGivesTheTaggedErrorAnswer) {
    const auto offline = makeService(refusedBaseUrl());
    for (const Row& row : catalogue()) {
        SCOPED_TRACE(row.name);
        const Json answer = row.call(*offline);
        // Exactly two members: no leftover data or extra field may sit beside code and msg.
        ASSERT_EQ(answer.size(), 2u);
        EXPECT_EQ(answer["code"], "500");
        const std::string msg = answer["msg"];
        EXPECT_TRUE(msg.starts_with(row.tag)) << msg;
        // Asks for more than 5 characters after the tag: with "#410 ", itself 5 long, the message
        // must be longer than 10.
        EXPECT_GT(msg.size(), row.tag.size() + 5) << "no failure text";
        // Every string starts with an empty tag, so the check above proves nothing for these rows.
        // Here the text must open with neither a tag nor a stray blank.
        if (row.tag.empty()) {
            EXPECT_NE(msg.front(), '#') << msg;
            EXPECT_NE(msg.front(), ' ') << msg;
        }
    }
}

// Sends each broken reply through BannerRequest, whose tag is #410. A bad HTTP status puts the
// status line in the message; a good status with an unusable body puts one of two fixed texts
// there.
TEST_F(ServiceRequests, FailedRepliesBecomeTaggedAnswers) {
    struct Case {
        std::string name;
        ScriptedReply reply;
        std::string msg;
    };
    // The first case carries code 200 in its body under HTTP 500: the status decides and the body
    // is ignored. An object without a code has a text of its own, apart from bodies that are no
    // object.
    const std::vector<Case> cases = {
        {"http 500 with a JSON body",
         {.status = 500, .reason = "Internal Server Error", .body = R"({"code":"200"})"},
         "#410 HTTP/1.1 500 Internal Server Error"},
        {"http 404", {.status = 404, .reason = "Not Found"}, "#410 HTTP/1.1 404 Not Found"},
        {"redirect not followed",
         {.status = 302, .reason = "Found", .headers = {{"Location", "/elsewhere"}}},
         "#410 HTTP/1.1 302 Found"},
        {"quote in the status text",
         {.status = 503, .reason = "Say \"no\"\\"},
         "#410 HTTP/1.1 503 Say \"no\"\\"},
        {"not JSON", {.body = "<html>oops</html>"}, "#410 " + std::string(kNotJsonObjectText)},
        {"JSON array", {.body = R"([{"code":"200"}])"}, "#410 " + std::string(kNotJsonObjectText)},
        {"JSON text", {.body = R"("200")"}, "#410 " + std::string(kNotJsonObjectText)},
        {"empty body", {.body = ""}, "#410 " + std::string(kNotJsonObjectText)},
        {"object without code", {.body = R"({"msg":"x"})"}, "#410 " + std::string(kNoCodeText)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.reply(c.reply);
        const Json answer = service->BannerRequest();
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(answer, (Json{{"code", "500"}, {"msg", c.msg}}));
        // The answer survives being written out and read back.
        EXPECT_EQ(Json::parse(answer.dump()), answer);
    }
}

// The msg reads like a failure, but the code is 200, so nothing is rewritten. The code stays a
// number in the answer, and answerText() gives it as the text "200".
TEST_F(ServiceRequests, ServiceAnswersPassThroughUnchanged) {
    const std::string body =
        R"({"code":200,"msg":"Auth Failed","data":{"z":1,"a":[null,"ü"]},"count":3})";
    server.reply({.body = body});
    const Json answer = service->HomeRequest(1);
    EXPECT_EQ(answer.dump(), Json::parse(body).dump());
    EXPECT_EQ(answerText(answer, "code"), "200");
}

TEST(ErrorAnswerText, QuotesLineBreaksAndBrokenBytesStayReadable) {
    // Quotes, a backslash, a line break, a tab and a control byte all need escaping in JSON, so
    // the text survives only if the answer is built as a value and not pasted together.
    const std::string text = "said \"no\"\r\nline two\\ \t\x01 end";
    const Json answer = ErrorAnswer("#9 ", text);
    const Json reread = Json::parse(answer.dump());
    EXPECT_EQ(reread, (Json{{"code", "500"}, {"msg", "#9 " + text}}));

    const Json broken = ErrorAnswer("", std::string("bad \xC3\x28 byte \xFF"));
    // C3 opens a two-byte sequence, but 28 is a plain "(", so only the C3 is replaced by U+FFFD
    // and the bracket stays. FF is never valid in UTF-8 and is replaced too.
    EXPECT_EQ(broken["msg"], "bad \xEF\xBF\xBD( byte \xEF\xBF\xBD");
    // The JSON library throws when it writes out invalid UTF-8, so the replacement has to happen
    // before the answer is dumped.
    EXPECT_NO_THROW(static_cast<void>(broken.dump()));
}

// The partner's service over real TLS: trusted only through the CA file it was given.
TEST_F(ServiceRequests, TlsIsVerifiedAgainstTheGivenAuthority) {
    const TestCertificates& pki = testCertificates();
    // A second server beside the fixture's own, using the test certificate; its request list holds
    // only what came through TLS.
    LoopbackHttpServer secure(pki.server);
    secure.reply({.body = R"({"code":"200","msg":"OK","data":[]})"});

    const auto trusting = makeService(secure.baseUrl(), pki.caFile);
    EXPECT_EQ(trusting->BannerRequest()["code"], "200");
    ASSERT_EQ(secure.requests().size(), 1u);
    // All six service headers, user key included, travel once the server's certificate is
    // accepted.
    EXPECT_EQ(serviceHeaders(secure.requests()[0]).size(), 6u);

    for (const std::string& caFile : {pki.otherCaFile, std::string()}) {
        const auto untrusting = makeService(secure.baseUrl(), caFile);
        const Json answer = untrusting->BannerRequest();
        EXPECT_EQ(answer["code"], "500");
        const std::string msg = answer["msg"];
        EXPECT_TRUE(msg.starts_with("#410 ")) << msg;
        // The text must name the certificate, so that a refused peer can be told from a server
        // that is down.
        EXPECT_NE(msg.find("certificate"), std::string::npos) << msg;
    }
    // Still the one request from the accepted connection: the handshake fails before any path,
    // header or key is sent.
    EXPECT_EQ(secure.requests().size(), 1u) << "an untrusted peer got the request";
}

}  // namespace
}  // namespace library::testing
