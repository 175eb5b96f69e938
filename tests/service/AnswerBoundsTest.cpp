// Replies bigger or deeper than any the service sends, and book files longer than they say or
// than a book can be: each ends as it arrives, and fails the way its request fails.
#include <cstdint>
#include <functional>

#include "tests/service/ServiceFixture.h"

namespace library::testing {
namespace {

// What may still sit in the socket buffers between the server and the client when the client
// lets go.
constexpr std::size_t kInFlight = std::size_t{16} << 20;

std::string nestedAnswer(std::size_t depth) {
    return R"({"code":"200","data":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
}

// {"a":{"a":...{}}}: `depth` objects, the outermost one included.
std::string nestedObjects(std::size_t depth) {
    std::string text;
    for (std::size_t i = 1; i < depth; ++i) {
        text += R"({"a":)";
    }
    return text + "{}" + std::string(depth - 1, '}');
}

// [[...[{}]...]]: an object at the bottom of `depth - 1` arrays.
std::string objectInArrays(std::size_t depth) {
    return R"({"data":)" + std::string(depth - 2, '[') + "{}" + std::string(depth - 2, ']') + "}";
}

TEST(AnswerParse, SixtyFourLevelsParseAndOneMoreDoesNot) {
    Json answer;
    for (const auto& make : {nestedObjects, objectInArrays}) {
        EXPECT_TRUE(parseJsonObject(make(kAnswerDepthLimit), answer));
        EXPECT_FALSE(parseJsonObject(make(kAnswerDepthLimit + 1), answer));
    }
    EXPECT_EQ(kAnswerDepthLimit, 64);
}

TEST(AnswerParse, AnswersOverTheSizeLimitAreRefused) {
    EXPECT_EQ(http::kAnswerSizeLimit, std::int64_t{64} << 20);
    // Valid JSON: an object followed by blanks.
    std::string text = "{}";
    text.resize(static_cast<std::size_t>(http::kAnswerSizeLimit), ' ');
    Json answer;
    EXPECT_TRUE(parseJsonObject(text, answer));
    text += ' ';
    EXPECT_FALSE(parseJsonObject(text, answer));
}

struct Hostile {
    std::string name;
    ScriptedReply reply;
};

std::vector<Hostile> hostileAnswers() {
    return {
        {"50,000 deep (100 KB)", {.body = nestedAnswer(50'000)}},
        {"5,000,000 deep (10 MB)", {.body = nestedAnswer(5'000'000)}},
        // A JSON answer that never ends: blanks inside an open object, chunked, no length.
        {"endless", {.body = R"({"code":"200","data":)", .endless = std::string(64 << 10, ' ')}},
        {"announced over the limit",
         {.headers = {{"Content-Length", std::to_string(http::kAnswerSizeLimit + 1)}},
          .body = R"({"code":"200"})",
          .withoutLength = true}},
    };
}

// The version check goes on as after a reply that is no JSON object; every other request
// answers its failure with its tag; nothing reads past the limit.
TEST_F(ServiceTest, DeepEndlessAndOversizedAnswersFailAsNoJsonObject) {
    service->user().set({"u-1", "", "tok", "", "", "", "2"});
    const Json notObject = ErrorAnswer("", kNotJsonObjectText);
    struct Call {
        std::string name;
        std::function<bool(const TFoliraLib&)> failsAsNoObject;
    };
    const std::vector<Call> calls = {
        {"version check", [](const TFoliraLib& s) { return !s.checkAppVersionRequest(); }},
        {"banners",
         [](const TFoliraLib& s) {
             return s.BannerRequest() == ErrorAnswer("#410 ", kNotJsonObjectText);
         }},
        {"read permission",
         [&](const TFoliraLib& s) { return s.ReadPermissionRequest("7") == notObject; }},
        {"return",
         [&](const TFoliraLib& s) {
             const ServiceReply reply = s.BookReturnReply("1", "7", "0");
             return !reply.delivered && reply.answer == notObject;
         }},
    };
    for (const Hostile& hostile : hostileAnswers()) {
        server.reply(hostile.reply);
        for (const Call& call : calls) {
            SCOPED_TRACE(hostile.name + ", " + call.name);
            const std::size_t before = server.bodyBytesSent();
            EXPECT_TRUE(call.failsAsNoObject(*service));
            EXPECT_LT(server.bodyBytesSent() - before,
                      static_cast<std::size_t>(http::kAnswerSizeLimit) + kInFlight);
        }
    }
}

// The saved annotation document is read as an answer is: an endless one arrives empty.
TEST_F(ServiceTest, AnEndlessAnnotationDocumentArrivesEmpty) {
    server.reply({.body = R"({"id_konten":"7","data":[)", .endless = std::string(64 << 10, ' ')});
    const AnnotationDownload download =
        service->AnnotationFileRequest(server.baseUrl() + "/prod/anotasi/7.json");
    EXPECT_TRUE(download.bytes.empty());
    EXPECT_LT(server.bodyBytesSent(), static_cast<std::size_t>(http::kAnswerSizeLimit) + kInFlight);
}

class BookBounds : public ServiceTest {
protected:
    static constexpr std::int64_t kLimit = 1 << 20;

    std::unique_ptr<TFoliraLib> limited = [this] {
        ServiceOptions options;
        options.baseUrl = server.baseUrl();
        options.bookSizeLimit = kLimit;
        return makeService(options);
    }();
};

TEST_F(BookBounds, TheDefaultLimitIsTwoGigabytes) {
    EXPECT_EQ(ServiceOptions{}.bookSizeLimit, std::int64_t{2} << 30);
}

TEST_F(BookBounds, ABookLongerThanTheLimitOrItsLengthFailsAsItArrives) {
    struct Case {
        std::string name;
        ScriptedReply reply;
        std::string why;
    };
    const std::string pdf = "%PDF-1.4\n";
    const std::vector<Case> cases = {
        {"endless", {.body = pdf, .endless = std::string(64 << 10, 'x')}, "over the limit"},
        {"announced over the limit",
         {.headers = {{"Content-Length", std::to_string(kLimit + 1)}},
          .body = std::string(static_cast<std::size_t>(kLimit + 1), 'x'),
          .withoutLength = true},
         "over the limit"},
        // Chunked as well, so the client does not stop at the length by itself.
        {"longer than its Content-Length",
         {.headers = {{"Content-Length", "1000"}},
          .body = pdf,
          .endless = std::string(64 << 10, 'x')},
         "longer than its Content-Length of 1000 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.reply(c.reply);
        const std::size_t before = server.bodyBytesSent();
        const BookDownload book = limited->BookFileRequest("buku.pdf");
        EXPECT_TRUE(book.failed());
        EXPECT_TRUE(book.bytes.empty());
        EXPECT_TRUE(book.error.starts_with(std::string(kBookTooLargeText) + " (")) << book.error;
        EXPECT_NE(book.error.find(c.why), std::string::npos) << book.error;
        EXPECT_TRUE(book.error.ends_with(")")) << book.error;
        EXPECT_LT(server.bodyBytesSent() - before, static_cast<std::size_t>(kLimit) + kInFlight);
    }

    // A book of exactly the limit arrives whole.
    const std::string whole(static_cast<std::size_t>(kLimit), 'b');
    server.reply({.body = whole});
    const BookDownload book = limited->BookFileRequest("buku.pdf");
    EXPECT_FALSE(book.failed()) << book.error;
    EXPECT_EQ(book.bytes, whole);
}

}  // namespace
}  // namespace library::testing
