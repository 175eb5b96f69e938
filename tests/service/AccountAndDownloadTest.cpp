/*
 * Runs registration, the region lists, book downloads and annotation downloads against a loopback
 * HTTP server and compares the raw requests it recorded. A test scripts a reply or a handler on
 * the fixture's server, calls the service, then reads the recorded requests back. Several tests
 * set a user first, so a service header that is absent from a request was left out by the call and
 * not for want of an identity. The registration body is cut into parts so that headers and bytes
 * can be compared exactly. Connection failures come from a second service whose base URL refuses
 * connections.
 */
#include "tests/service/ServiceFixture.h"

#include <chrono>
#include <cstdint>
#include <future>
#include <utility>
#include <vector>

#include "pages/DownloadProgress.h"

namespace library::testing {
namespace {

// One part of the body: its header lines without their line ends, and its content as raw bytes,
// which may hold NULs and line breaks.
struct Part {
    std::vector<std::string> headerLines;
    std::string content;
};

// Splits a multipart/form-data body at the boundary named in its content type.
std::vector<Part> multipartParts(const RawRequest& request) {
    // A wrong type or start gives an empty list, and a broken later part gives the parts read so
    // far, with a test failure recorded in both cases. The caller therefore has to check the count
    // before it indexes.
    const std::string type = request.header("Content-Type").value_or("");
    const std::string marker = "boundary=";
    const std::size_t at = type.find(marker);
    // The npos test has to come before the substr below: npos plus the marker's 9 characters would
    // wrap round to 8 and cut the type at a meaningless place.
    if (!type.starts_with("multipart/form-data;") || at == std::string::npos) {
        ADD_FAILURE() << "not multipart: " << type;
        return {};
    }
    // With boundary=abc the delimiter is --abc. Everything after the marker is taken as the
    // boundary, so it has to be the last parameter and unquoted.
    const std::string delimiter = "--" + type.substr(at + marker.size());
    std::vector<Part> parts;
    std::string_view body = request.body;
    if (!body.starts_with(delimiter + "\r\n")) {
        ADD_FAILURE() << "body does not start with the boundary";
        return {};
    }
    // The first delimiter has no line break in front of it, unlike the later ones, so it is taken
    // off before the loop; the 2 is its own CR LF. From here on, body starts at a part's first
    // header line on each pass.
    body.remove_prefix(delimiter.size() + 2);
    for (;;) {
        // The first blank line ends the headers; later ones belong to the content. The delimiter
        // is searched together with the CR LF before it, because that line break is part of the
        // delimiter and not of the content.
        const std::size_t headEnd = body.find("\r\n\r\n");
        const std::size_t next = body.find("\r\n" + delimiter);
        if (headEnd == std::string_view::npos || next == std::string_view::npos) {
            ADD_FAILURE() << "broken part";
            return parts;
        }
        Part part;
        std::string_view head = body.substr(0, headEnd);
        while (!head.empty()) {
            // The last header line has no CR LF left, since head was cut at the blank line. find
            // then gives npos, substr takes the rest and the whole head is removed, which ends the
            // loop.
            const std::size_t end = head.find("\r\n");
            part.headerLines.emplace_back(head.substr(0, end));
            head.remove_prefix(end == std::string_view::npos ? head.size() : end + 2);
        }
        // The 4 is the CR LF CR LF after the headers. With headEnd 50 and next 72, the content
        // starts at 54 and is 18 bytes long.
        part.content = std::string(body.substr(headEnd + 4, next - headEnd - 4));
        parts.push_back(std::move(part));
        // Drops the content, the CR LF and the delimiter. Two dashes right after it close the
        // body; otherwise the CR LF removed below leads to the next part.
        body.remove_prefix(next + 2 + delimiter.size());
        if (body.starts_with("--")) {
            return parts;
        }
        body.remove_prefix(2);
    }
}

using Registration = ServiceTest;

TEST_F(Registration, PostsTheThreePartsInOrder) {
    const auto folder = IsolatedEnvironment::current().root() / "pictures";
    // The explicit lengths keep the NUL bytes, at which a construction from the bare literal would
    // stop. The line break followed by dashes resembles the start of a delimiter and must not end
    // the part early.
    const std::string identity = std::string("\xFF\xD8\xFF\0jpeg-bytes\r\n--x", 18);
    const std::string profile = std::string("\x89PNG\r\n\x1A\n\0\0", 10);
    writeBytes(folder / "ktp saya.JPG", identity);
    writeBytes(folder / "profil.png", profile);
    service->user().set({"u-1", "", "tok", "", "", "", "2"});
    // In the raw literal \n stays a backslash and an n, which is a JSON escape. The first part is
    // compared with this text byte for byte, so it has to be sent as given and not parsed and
    // written anew.
    const std::string payload = R"({"id_mitra":"517","nama":"Ani Ü","alamat":"Jl. A\nNo. 1"})";

    const Json answer = service->RegistrationRequest(payload, (folder / "ktp saya.JPG").string(),
                                                     (folder / "profil.png").string());
    EXPECT_EQ(answer["code"], "200");

    const RawRequest request = server.requests().at(0);
    EXPECT_EQ(request.requestLine, "POST /api/wl/executeRegistration HTTP/1.1");
    // The list is compared in sending order. The token, id and level of the user set above must
    // not appear in it.
    EXPECT_EQ(serviceHeaders(request),
              (HeaderList{{"CLIENTID", std::string(build_settings::ClientId)}, {"OS", "WIN"}}));
    const std::vector<Part> parts = multipartParts(request);
    // Stops the test on another count, since the lines below index three parts.
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].headerLines,
              (std::vector<std::string>{"Content-Disposition: form-data; name=\"data\"",
                                        "Content-Type: application/json; charset=utf-8"}));
    EXPECT_EQ(parts[0].content, payload);
    // The file name goes out without its folder and with its blank, and .JPG gives image/jpeg
    // although the extension is in capitals.
    EXPECT_EQ(
        parts[1].headerLines,
        (std::vector<std::string>{
            "Content-Disposition: form-data; name=\"foto_identitas\"; filename=\"ktp saya.JPG\"",
            "Content-Type: image/jpeg"}));
    EXPECT_EQ(parts[1].content, identity);
    EXPECT_EQ(parts[2].headerLines,
              (std::vector<std::string>{
                  "Content-Disposition: form-data; name=\"photo\"; filename=\"profil.png\"",
                  "Content-Type: image/png"}));
    EXPECT_EQ(parts[2].content, profile);
}

TEST_F(Registration, FailuresAnswer500WithTheFailureText) {
    const auto folder = IsolatedEnvironment::current().root() / "pictures2";
    writeBytes(folder / "a.jpg", "jpg");
    const std::string picture = (folder / "a.jpg").string();
    const std::string missing = (folder / "hilang.png").string();

    // The first picture is readable and the second is not. The message has to name the missing
    // path, and the empty request list shows that the failure came before anything was sent.
    const Json unreadable = service->RegistrationRequest("{}", picture, missing);
    EXPECT_EQ(unreadable["code"], "500");
    EXPECT_NE(answerText(unreadable, "msg").find(missing), std::string::npos);
    EXPECT_TRUE(server.requests().empty()) << "sent without its picture";

    // Both pictures are readable now, so the failure is the server's. Its status line becomes the
    // msg, with no tag in front.
    server.reply({.status = 500, .reason = "Internal Server Error"});
    EXPECT_EQ(service->RegistrationRequest("{}", picture, picture),
              (Json{{"code", "500"}, {"msg", "HTTP/1.1 500 Internal Server Error"}}));

    // An answer without "code" is the window's own case and reaches it as it came.
    server.reply({.body = R"({"msg":"?"})"});
    EXPECT_EQ(service->RegistrationRequest("{}", picture, picture), Json::parse(R"({"msg":"?"})"));
}

// One scripted reply serves all four calls, which have to hand its JSON back unchanged.
TEST_F(ServiceTest, RegionListsAreBareGets) {
    service->user().set({"u-1", "", "tok", "", "", "", "2"});
    const std::string list = R"({"code":"200","msg":"OK","data":[{"id":"31","nama":"DKI"}]})";
    server.reply({.body = list});
    struct Case {
        std::function<Json()> call;
        std::string target;
    };
    // The last id shows that an id is encoded as a single path segment: the blank becomes %20, the
    // slash %2F and the question mark %3F, so none of them can split the path or start a query.
    const std::vector<Case> cases = {
        {[&] { return service->ProvinceListRequest(); }, "/api/generic/provinsi"},
        {[&] { return service->CityListRequest("31"); }, "/api/generic/kota/31"},
        {[&] { return service->DistrictListRequest("3171"); }, "/api/generic/kecamatan/3171"},
        {[&] { return service->SubDistrictListRequest("3171 0/1?x"); },
         "/api/generic/kelurahan/3171%200%2F1%3Fx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(c.call(), Json::parse(list));
        // The server keeps the earlier requests too, so the one just made is the last.
        const RawRequest request = server.requests().back();
        EXPECT_EQ(request.requestLine, "GET " + c.target + " HTTP/1.1");
        EXPECT_TRUE(serviceHeaders(request).empty());
        EXPECT_EQ(request.body, "");
    }

    const auto offline = makeService(refusedBaseUrl());
    const Json failed = offline->CityListRequest("31");
    EXPECT_EQ(failed["code"], "500");
    EXPECT_FALSE(answerText(failed, "msg").empty());
}

using Downloads = ServiceTest;

TEST_F(Downloads, BookFileFollowsRedirectsWithoutServiceHeaders) {
    service->user().set({"u-1", "", "tok", "", "", "", "2"});
    // The literal operator keeps the NUL and takes no count that could overrun the literal.
    using namespace std::string_literals;
    const std::string pdf = "%PDF-1.4\n\0\xFF binary"s;
    // The book is served only after two steps: the first target redirects and sets a cookie, and
    // the second wants that cookie back. Getting the PDF therefore proves that the redirect was
    // followed and the cookie carried along; without the cookie the answer would be the 404.
    server.setHandler([&](const RawRequest& request) -> ScriptedReply {
        if (request.target() == "/pc/flr/buku%20satu.pdf") {
            return {.status = 302,
                    .reason = "Found",
                    .headers = {{"Location", "/files/1"}, {"Set-Cookie", "sesi=abc; Path=/"}},
                    .body = "moved"};
        }
        if (request.target() == "/files/1" && request.header("Cookie") == "sesi=abc") {
            return {.body = pdf};
        }
        return {.status = 404, .reason = "Not Found", .body = "missing"};
    });
    std::vector<pages::DownloadProgress> reports;
    const auto record = [&reports](const pages::DownloadProgress& p) { reports.push_back(p); };
    const BookDownload book = service->BookFileRequest("buku satu.pdf", record);
    EXPECT_FALSE(book.failed()) << book.error;
    EXPECT_EQ(book.status, 200);
    EXPECT_EQ(book.bytes, pdf);
    // Checks the redirected request as well as the first one.
    for (const RawRequest& request : server.requests()) {
        EXPECT_TRUE(serviceHeaders(request).empty()) << request.requestLine;
    }
    // The redirect's own body is not the book's progress.
    ASSERT_FALSE(reports.empty());
    const auto size = static_cast<std::int64_t>(pdf.size());
    // A total of 5, the length of "moved", would mean that the redirect's body had been reported.
    for (const pages::DownloadProgress& report : reports) {
        EXPECT_EQ(report.total, size);
    }
    EXPECT_EQ(reports.back(), (pages::DownloadProgress{size, size}));

    reports.clear();
    // An HTTP error is not a failed download: failed() stays false, the status tells the caller,
    // and the error body is kept in bytes but never reported as progress.
    const BookDownload missing = service->BookFileRequest("none.pdf", record);
    EXPECT_FALSE(missing.failed());
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.bytes, "missing");
    EXPECT_TRUE(reports.empty());

    const auto offline = makeService(refusedBaseUrl());
    // The progress callback may be left out. Without any reply the status stays 0, which tells
    // this case from the 404 above.
    const BookDownload failed = offline->BookFileRequest("x.pdf");
    EXPECT_TRUE(failed.failed());
    EXPECT_EQ(failed.status, 0);
}

// The book's body arrives in two halves with a pause between them, held until the download has
// reported the first half, so a report mid-way is certain; the second half comes in a burst that
// the throttle must thin out.
TEST_F(Downloads, BookFileReportsItsProgressWithOrWithoutAnAnnouncedSize) {
    const std::int64_t size = 2 * 1024 * 1024;
    const std::int64_t half = size / 2;
    std::string book(static_cast<std::size_t>(size), '\0');
    for (std::size_t i = 0; i < book.size(); ++i) {
        // Cast to a char, i * 7 runs through all 256 values before it repeats, so lost or
        // displaced chunks show up in the comparison unless the shift is a multiple of 256.
        book[i] = static_cast<char>(i * 7);
    }
    for (const bool withoutLength : {false, true}) {
        SCOPED_TRACE(withoutLength ? "without Content-Length" : "with Content-Length");
        // Without a Content-Length the size is unknown and the reports carry a total of 0.
        const std::int64_t announced = withoutLength ? 0 : size;
        // A promise can be fulfilled once, so each round needs a new one. The shared future can be
        // copied into the server's pause callback; the 30 second limit there lets the server go on
        // if the half is never reported.
        std::promise<void> halfReported;
        std::shared_future<void> halfSeen = halfReported.get_future().share();
        server.reply({.body = book,
                      .withoutLength = withoutLength,
                      .pauseAt = static_cast<std::size_t>(half),
                      .paused = [halfSeen] { halfSeen.wait_for(std::chrono::seconds(30)); }});

        std::vector<std::pair<std::chrono::steady_clock::time_point, pages::DownloadProgress>>
            reports;
        bool halfSignalled = false;
        const BookDownload download =
            service->BookFileRequest("besar.pdf", [&](const pages::DownloadProgress& p) {
                reports.emplace_back(std::chrono::steady_clock::now(), p);
                // The server stops at exactly 1048576 bytes, so a report with that value has to
                // come before the rest is sent. The flag guards set_value, which throws when
                // called a second time.
                if (p.received == half && !halfSignalled) {
                    halfSignalled = true;
                    halfReported.set_value();
                }
            });
        ASSERT_EQ(download.status, 200) << download.error;
        EXPECT_EQ(download.bytes, book);
        EXPECT_TRUE(halfSignalled);

        // At least the report at the half and the final one; back() and the loop rely on there
        // being some.
        ASSERT_GE(reports.size(), 2u);
        EXPECT_EQ(reports.back().second, (pages::DownloadProgress{size, announced}));
        for (std::size_t i = 0; i < reports.size(); ++i) {
            EXPECT_EQ(reports[i].second.total, announced) << i;
            EXPECT_GT(reports[i].second.received, 0) << i;
            if (i > 0) {
                EXPECT_GE(reports[i].second.received, reports[i - 1].second.received) << i;
            }
            // At most five a second (a little slack for the time between the throttle's clock
            // and ours), except the final report.
            if (i > 0 && i + 1 < reports.size()) {
                // Five a second means 200 ms apart, and 50 ms of that are given as slack. With
                // four reports the gaps before the second and third are checked; the last may
                // follow at once.
                EXPECT_GE(reports[i].first - reports[i - 1].first, std::chrono::milliseconds(150))
                    << i;
            }
        }
    }
}

TEST_F(Downloads, AnnotationsCarryTheHeadersOnlyToTheServiceOrigin) {
    const UserIdentity who{"u-41", "", "tok-9f3", "", "", "", "2"};
    service->user().set(who);
    const std::string document = R"({"id_konten":"7","data":[{"type":"note"}]})";
    // A second server has a port of its own and is therefore a different origin, although the user
    // and the document are the same.
    LoopbackHttpServer foreign;
    foreign.reply({.body = document});
    server.reply({.body = document});

    const AnnotationDownload own =
        service->AnnotationFileRequest(server.baseUrl() + "/prod/a/7.json");
    EXPECT_TRUE(own.fetched()) << own.error;
    EXPECT_EQ(own.bytes, document);
    const RawRequest sent = server.requests().at(0);
    EXPECT_EQ(sent.requestLine, "GET /prod/a/7.json HTTP/1.1");
    // All six service headers go to the service's own origin, the token among them as KEY; the
    // foreign server below must see none.
    EXPECT_EQ(serviceHeaders(sent).size(), 6u);
    EXPECT_EQ(sent.header("KEY"), "tok-9f3");

    const AnnotationDownload other = service->AnnotationFileRequest(foreign.baseUrl() + "/a.json");
    EXPECT_TRUE(other.fetched()) << other.error;
    EXPECT_EQ(other.bytes, document);
    EXPECT_TRUE(serviceHeaders(foreign.requests().at(0)).empty());
    // Nothing is left in the data folder for another borrowing to pick up.
    EXPECT_FALSE(std::filesystem::exists(dataPath() / "tempAnnot.json"));
}

TEST_F(Downloads, AFailedAnnotationFetchSaysWhy) {
    // The file really exists and holds valid JSON, so the file URL in the cases can fail only
    // because such a URL is not fetched.
    const std::string stale = dataPath().string() + "/stale.json";
    writeBytes(stale, "{}");
    struct Case {
        std::string name;
        std::string url;
    };
    // The 404 carries a body that would parse as JSON. Unlike a book download, an annotation
    // download has to drop it and leave bytes empty.
    server.reply({.status = 404, .reason = "Not Found", .body = "{}"});
    const std::vector<Case> cases = {
        {"http 404", server.baseUrl() + "/prod/a/7.json"},
        {"refused", refusedBaseUrl() + "/a.json"},
        {"local file", "file://" + stale},
        {"not a URL", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AnnotationDownload download = service->AnnotationFileRequest(c.url);
        EXPECT_FALSE(download.fetched());
        EXPECT_FALSE(download.error.empty());
        EXPECT_TRUE(download.bytes.empty());
    }
}

}  // namespace
}  // namespace library::testing
