// A book file name or a region id with "../" in it never reaches outside its folder: the client
// never asks for another path, and the reference service never reads another file.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "tests/server/ServiceProcess.h"
#include "tests/service/ServiceFixture.h"

namespace library::testing {
namespace {

namespace fs = std::filesystem;

// The lambda takes unsigned char because tolower is undefined for negative values, which plain
// char can hold for bytes above 127.
std::string lowered(std::string text) {
    std::ranges::transform(text, text.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// True when a segment of the request target is "." or "..", also with its dots percent-encoded
// (URL parsers of browsers and many servers read "%2e" as a dot).
bool hasDotSegment(const std::string& target) {
    // The query is cut off first; without a '?' find gives npos and substr keeps everything. Lower
    // case lets "%2E" match too: "/pc/flr/%2E%2e/x.pdf" has the segment "%2e%2e" and returns true,
    // while "a..b" is an ordinary name.
    const std::string path = lowered(target.substr(0, target.find('?')));
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find('/', start);
        // For the last segment end is npos, and substr clips the huge length to what is left.
        // After a trailing slash start equals the size, which substr allows, and the segment is
        // empty.
        const std::string segment = path.substr(start, end - start);
        if (segment == "." || segment == ".." || segment == "%2e" || segment == ".%2e" ||
            segment == "%2e." || segment == "%2e%2e") {
            return true;
        }
        if (end == std::string::npos) {
            return false;
        }
        start = end + 1;
    }
}

// Names the service could hand over that try to leave the folder they belong to.
const std::vector<std::string> kHostileNames = {
    "..",
    "../library.sqlite",
    "../../api/wl/executeLogout",
    "buku/../../x.pdf",
    "./../x.pdf",
    "buku/./../../x",
    "..\\..\\x.pdf",
    "%2e%2e/x.pdf",
};

using ClientPaths = ServiceTest;

TEST_F(ClientPaths, BookFileNamesStayInTheBookFolder) {
    // The control: a slash in a book name stays a separator and a space becomes %20. So a book
    // name may span several segments, and the loop cannot simply forbid slashes.
    const BookDownload plain = service->BookFileRequest("2026/buku satu.pdf");
    EXPECT_FALSE(plain.failed()) << plain.error;
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].target(), "/pc/flr/2026/buku%20satu.pdf");

    for (const std::string& name : kHostileNames) {
        // The count tells the two accepted outcomes apart: the client refuses the name without
        // sending anything and reports a failure, or it sends a request that stays under /pc/flr/.
        const std::size_t before = server.requests().size();
        const BookDownload download = service->BookFileRequest(name);
        if (server.requests().size() == before) {
            EXPECT_TRUE(download.failed()) << name << ": no request, yet no failure";
            continue;
        }
        const std::string target = server.requests().back().target();
        // Both checks are needed: "/pc/flr/../library.sqlite" has the right start and still climbs
        // out.
        EXPECT_TRUE(target.starts_with("/pc/flr/")) << name << " -> " << target;
        EXPECT_FALSE(hasDotSegment(target)) << name << " -> " << target;
    }
}

TEST_F(ClientPaths, RegionIdsStayInTheirLevelsFolder) {
    // Pairs each folder with the call that should use it, so a request sent to another level's
    // folder fails as well.
    const std::vector<std::pair<std::string, std::function<Json(const std::string&)>>> levels = {
        {"/api/generic/kota/",
         [this](const std::string& id) { return service->CityListRequest(id); }},
        {"/api/generic/kecamatan/",
         [this](const std::string& id) { return service->DistrictListRequest(id); }},
        {"/api/generic/kelurahan/",
         [this](const std::string& id) { return service->SubDistrictListRequest(id); }},
    };
    // The server answers with code 200, so a "500" seen below cannot come from this reply.
    server.reply({.body = R"({"code":"200","msg":"OK","data":[]})"});
    for (const auto& [folder, request] : levels) {
        request("11.02");
        // Has to stop the test here, since back() on an empty list is undefined.
        ASSERT_FALSE(server.requests().empty());
        EXPECT_EQ(server.requests().back().target(), folder + "11.02");

        for (const std::string& id : kHostileNames) {
            const std::size_t before = server.requests().size();
            const Json answer = request(id);
            if (server.requests().size() == before) {
                // These calls return only Json, so a refusal has to show in its code.
                EXPECT_EQ(answerText(answer, "code"), "500") << id << ": no request, no failure";
                continue;
            }
            const std::string target = server.requests().back().target();
            EXPECT_TRUE(target.starts_with(folder)) << id << " -> " << target;
            // Unlike a book name, an id must be a single segment: "11.02" leaves no slash after
            // the folder, while an unescaped "buku/../../x.pdf" would.
            EXPECT_EQ(target.find('/', folder.size()), std::string::npos) << id << " -> " << target;
            EXPECT_FALSE(hasDotSegment(target)) << id << " -> " << target;
        }
    }
}

// One raw HTTP/1.0 GET, sent byte for byte as given (no client tidies the path on the way).
struct RawAnswer {
    // Stays 0 when no HTTP/1.x reply came back, as after a failed connection.
    int status = 0;
    std::string body;
};
// Relies on an HTTP/1.0 server closing the connection after its answer: it reads to the end and
// ignores Content-Length. The ten-second receive timeout keeps a silent server from hanging the
// test.
RawAnswer rawGet(int port, const std::string& target) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval timeout{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    const std::string request = "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    std::string reply;
    // send runs only once connect has succeeded, and a partly sent request counts as a failure. In
    // both cases reply stays empty.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
        char buffer[4096];
        // 0 means the server closed the connection, and -1 a timeout or an error; what came before
        // is kept. Appending by count preserves zero bytes in binary bodies.
        for (ssize_t count = 0; (count = recv(fd, buffer, sizeof buffer, 0)) > 0;) {
            reply.append(buffer, static_cast<size_t>(count));
        }
    }
    close(fd);
    RawAnswer answer;
    if (reply.starts_with("HTTP/1.")) {
        // In "HTTP/1.1 404 Not Found" the first space is at 8, so atoi reads from 9, stops at the
        // next space and gives 404.
        answer.status = std::atoi(reply.c_str() + reply.find(' ') + 1);
    }
    const std::size_t bodyAt = reply.find("\r\n\r\n");
    answer.body = bodyAt == std::string::npos ? std::string() : reply.substr(bodyAt + 4);
    return answer;
}

class ServicePaths : public reference_service::testing::SharedServiceTest {
protected:
    // Files beside the book folder that a request could try to reach.
    static bool leaks(const std::string& body) {
        // Each mark belongs to a file the targets name: the start of a SQLite database, the PNG
        // signature, and the text the test writes into outside.pdf. It looks at the body alone, so
        // an error page that quotes such content counts too.
        return body.find("SQLite format") != std::string::npos ||
               body.find("\x89PNG") != std::string::npos ||
               body.find("secret outside") != std::string::npos;
    }
};

TEST_F(ServicePaths, BookFileRequestsNeverReadOutsideTheBookFolder) {
    const fs::path books = service().dataDir() / "books";
    const fs::path outside = service().folder() / "outside.pdf";
    // The text must contain the phrase leaks() searches for. The file starts like a real PDF, so
    // its place is what sets it apart from a book.
    writeBytes(outside, "%PDF-1.4 secret outside");
    // A link planted in the book folder that points out of it.
    fs::create_symlink(outside, books / "link.pdf");

    auto client = service().client();
    // The arguments are evaluated first: login runs, its data makes the six headers, and only then
    // is the book's detail requested to learn a file name that is really served.
    const Json book = reference_service::testing::postForm(
        client, "/api/wl/detailKonten", {{"id_konten", "1"}},
        reference_service::testing::sixHeaders(
            reference_service::testing::login(client, reference_service::testing::DemoEmail,
                                              reference_service::testing::DemoPassword)["data"]));
    const std::string file = answerText(book["data"], "nama_pc_file");
    ASSERT_FALSE(file.empty()) << book.dump();
    // Proves that a raw request for a listed book gets through, so the refusals below are not just
    // the result of a wrong path or a server that answers nothing.
    const RawAnswer real = rawGet(service().port(), "/pc/flr/" + file);
    EXPECT_EQ(real.status, 200);
    EXPECT_TRUE(real.body.starts_with("%PDF")) << "the control book is not served";

    for (const std::string& target : {
             std::string("/pc/flr/../library.sqlite"),
             std::string("/pc/flr/../../library.sqlite"),
             std::string("/pc/flr/..%2F..%2Flibrary.sqlite"),
             std::string("/pc/flr/%2E%2E%2F%2E%2E%2Flibrary.sqlite"),
             std::string("/pc/flr/%2e%2e/%2e%2e/outside.pdf"),
             std::string("/pc/flr/..%2F..%2Foutside.pdf"),
             std::string("/pc/flr/..%5C..%5Coutside.pdf"),
             std::string("/pc/flr/%2Fetc%2Fpasswd"),
             std::string("/pc/flr/..%2Fimg%2Flogo%2Flogo-nusantara.png"),
             std::string("/pc/flr/link.pdf"),
             std::string("/pc/flr/.."),
         }) {
        const RawAnswer answer = rawGet(service().port(), target);
        // Any other status passes, including the 0 of a connection that broke off.
        EXPECT_NE(answer.status, 200) << target;
        EXPECT_FALSE(leaks(answer.body)) << target;
    }
    // Needed because a crashed service would give status 0 and an empty body, and so pass every
    // check in the loop.
    EXPECT_TRUE(service().isRunning());
}

TEST_F(ServicePaths, RegionIdsNeverReadOutsideTheRegionTable) {
    auto client = service().client();
    const Json provinces = reference_service::testing::getJson(client, "/api/generic/provinsi");
    ASSERT_FALSE(provinces["data"].empty());
    // A real id serves as the control and also starts the last hostile id below.
    const std::string province = answerText(provinces["data"][0], "id");
    const RawAnswer cities = rawGet(service().port(), "/api/generic/kota/" + province);
    ASSERT_EQ(cities.status, 200);
    ASSERT_NE(cities.body.find("\"nama\""), std::string::npos) << "the control list is empty";

    for (const char* const level : {"kota", "kecamatan", "kelurahan"}) {
        // The last id begins with the real province, so a lookup that cut it at the decoded slash
        // would find that province's cities and return a list that is not empty.
        for (const std::string& id : {
                 std::string(".."),
                 std::string("../../library.sqlite"),
                 std::string("..%2F..%2Flibrary.sqlite"),
                 std::string("%2E%2E%2F%2E%2E%2Foutside.pdf"),
                 std::string("..%5C..%5Clibrary.sqlite"),
                 province + "%2F..%2F..",
             }) {
            const std::string target = std::string("/api/generic/") + level + "/" + id;
            const RawAnswer answer = rawGet(service().port(), target);
            EXPECT_FALSE(leaks(answer.body)) << target;
            // An error status is accepted as it is. A 200 must carry an empty list, meaning the id
            // was looked up as plain text and matched nothing.
            if (answer.status == 200) {
                // With exceptions turned off, a body that is not JSON gives a discarded value. The
                // assertion has to come before "data" is read from it.
                const Json list = Json::parse(answer.body, nullptr, false);
                ASSERT_FALSE(list.is_discarded()) << target << ": " << answer.body;
                EXPECT_TRUE(list["data"].empty()) << target << ": " << answer.body;
            }
        }
    }
    // As above, a service that died on one of the ids would otherwise pass unnoticed, since status
    // 0 skips the list check.
    EXPECT_TRUE(service().isRunning());
}

}  // namespace
}  // namespace library::testing
