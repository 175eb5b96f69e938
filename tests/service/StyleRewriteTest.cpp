/*
 * Checks how the partner's colours get into the style sheet, first on plain text and then through
 * the service. rewrite() swaps exact placeholders for given values, and partnerColours() turns the
 * partner's data into those values, leaving out what is not a colour. getClientJson() joins the
 * two: it fetches the settings, rewrites css/style.css in the data folder and keeps the answer in
 * ClientJson. The sheet must therefore be written before that call, and a failure has to show in
 * the returned answer and in ClientJson alike.
 */
#include "service/StyleRewrite.h"
#include "tests/service/ServiceFixture.h"

namespace library::testing {
namespace {

// The brackets belong to the keys, so neither key occurs inside the other and the order of
// replacement cannot matter.
const style_rewrite::Replacements kColours = {{"[WARNA_BUTTON_LOGIN]", "#123456"},
                                              {"[WARNA_HOVER_BUTTON_LOGIN]", "#abcdef"}};

TEST(StyleRewrite, Lines) {
    struct Case {
        std::string name;
        std::string before;
        std::string after;
    };
    // Matching is case-sensitive, and every byte outside a placeholder is kept except a leading
    // byte-order mark. That mark is a literal of its own because the b of "body" would otherwise
    // be read as another digit of the \xBF escape.
    const std::vector<Case> cases = {
        {"every exact occurrence in a line",
         "a{color:[WARNA_BUTTON_LOGIN];border:1px solid [WARNA_BUTTON_LOGIN]}\n",
         "a{color:#123456;border:1px solid #123456}\n"},
        {"hover placeholder", "a:hover{color:[WARNA_HOVER_BUTTON_LOGIN]}\n",
         "a:hover{color:#abcdef}\n"},
        {"other letter case is found but not replaced", "a{color:[warna_button_login]}\n",
         "a{color:[warna_button_login]}\n"},
        {"mixed case in one line: only the exact one changes",
         "[Warna_Button_Login] [WARNA_BUTTON_LOGIN]\n", "[Warna_Button_Login] #123456\n"},
        {"both placeholders in one line", "[WARNA_BUTTON_LOGIN]/[WARNA_HOVER_BUTTON_LOGIN]\n",
         "#123456/#abcdef\n"},
        {"line ends, order and a missing last line end kept",
         "x\r\n[WARNA_BUTTON_LOGIN]\r\n\r\ny[WARNA_HOVER_BUTTON_LOGIN]",
         "x\r\n#123456\r\n\r\ny#abcdef"},
        {"byte-order mark dropped",
         "\xEF\xBB\xBF"
         "body{}\n",
         "body{}\n"},
        {"no placeholder", "body{margin:0}\n", "body{margin:0}\n"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(style_rewrite::rewrite(c.before, kColours), c.after);
    }
}

// Adds the path of the sheet that getClientJson() rewrites; it lies in the data folder of this
// test's service, so tests cannot see each other's file.
class PartnerSettings : public ServiceTest {
protected:
    std::filesystem::path styleSheet() const { return dataPath() / "css" / "style.css"; }
};

// Packs three traits into one sheet: a byte-order mark that must go, CRLF line ends that must
// stay, and a lower-case placeholder that must not be replaced.
const std::string kSheet =
    "\xEF\xBB\xBF.btn{background:[WARNA_BUTTON_LOGIN]}\r\n"
    ".btn:hover{background:[WARNA_HOVER_BUTTON_LOGIN]}\r\n"
    ".x{color:[warna_button_login]}\r\n";

TEST_F(PartnerSettings, RewritesTheStyleSheetAndKeepsTheAnswer) {
    writeBytes(styleSheet(), kSheet);
    const std::string body =
        R"({"code":"200","msg":"OK","data":{"warna_header":"#000","warna_button_login":"#1a2b3c",)"
        R"("warna_hover_button_login":"#ffeedd","nama":"Perpus"}})";
    server.reply({.body = body});

    const Json answer = service->getClientJson();
    // Rewriting the sheet must not touch the answer: it is returned as received, and the same
    // value is kept in ClientJson.
    EXPECT_EQ(answer, Json::parse(body));
    EXPECT_EQ(service->ClientJson, answer);
    EXPECT_EQ(readBytes(styleSheet()),
              ".btn{background:#1a2b3c}\r\n.btn:hover{background:#ffeedd}\r\n"
              ".x{color:[warna_button_login]}\r\n");

    const RawRequest request = server.requests().at(0);
    EXPECT_EQ(request.requestLine, "GET /api/wl/mitra HTTP/1.1");
    // Only three headers are expected here: the settings request carries no user key, id or level.
    EXPECT_EQ(serviceHeaders(request),
              (HeaderList{{"CLIENTID", std::string(build_settings::ClientId)},
                          {"OS", "WIN"},
                          {"UUID", service->UUID()}}));
}

TEST_F(PartnerSettings, MissingColoursBecomeEmptyAndTheFileIsAlwaysWritten) {
    writeBytes(styleSheet(), kSheet);
    // The data object is there but names no colour. Both placeholders then give way to nothing, so
    // no bracketed text is left in the CSS.
    server.reply({.body = R"({"code":"200","msg":"OK","data":{"nama":"Perpus"}})"});
    EXPECT_EQ(service->getClientJson()["code"], "200");
    EXPECT_EQ(readBytes(styleSheet()),
              ".btn{background:}\r\n.btn:hover{background:}\r\n.x{color:[warna_button_login]}\r\n");

    // Without placeholders the sheet is still written: the byte-order mark goes.
    writeBytes(styleSheet(),
               "\xEF\xBB\xBF"
               "body{}\n");
    // There is nothing to replace in this sheet, so the vanished mark is the one sign that the
    // file was written.
    service->getClientJson();
    EXPECT_EQ(readBytes(styleSheet()), "body{}\n");
}

// A refusal by the service itself keeps the service's own message, whether its code is text or a
// number. A bad status or an unreadable body gets the #355 tag instead.
TEST_F(PartnerSettings, FailuresLeaveTheSheetUntouchedAndAnswer355) {
    struct Case {
        std::string name;
        ScriptedReply reply;
        std::string msgStart;
    };
    const std::vector<Case> cases = {
        {"service says 500",
         {.body = R"({"code":"500","msg":"Mitra tidak aktif"})"},
         "Mitra tidak aktif"},
        {"numeric 500", {.body = R"({"code":500,"msg":"Mitra tidak aktif"})"}, "Mitra tidak aktif"},
        {"http failure", {.status = 502, .reason = "Bad Gateway"}, "#355 HTTP/1.1 502 Bad Gateway"},
        {"not JSON", {.body = "<h1>down</h1>"}, "#355 " + std::string(kNotJsonObjectText)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the sheet back before each case, so that damage done by one cannot carry over into
        // the next.
        writeBytes(styleSheet(), kSheet);
        server.reply(c.reply);
        const Json answer = service->getClientJson();
        EXPECT_EQ(answerText(answer, "code"), "500");
        EXPECT_TRUE(answerText(answer, "msg").starts_with(c.msgStart)) << answer.dump();
        // The failure replaces whatever settings were kept before; the old ones do not stay in
        // ClientJson.
        EXPECT_EQ(service->ClientJson, answer);
        EXPECT_EQ(readBytes(styleSheet()), kSheet);
    }
}

TEST_F(PartnerSettings, UnreadableStyleSheetLosesTheSettings) {
    // remove() returns false for a file that does not exist and does not throw, so the step works
    // whether or not the data folder came with a sheet.
    std::filesystem::remove(styleSheet());
    server.reply({.body = R"({"code":"200","msg":"OK","data":{"warna_button_login":"#111"}})"});
    const Json answer = service->getClientJson();
    // The service answered 200, but without a sheet to read the call as a whole counts as failed
    // and the received settings are dropped.
    EXPECT_EQ(answer["code"], "500");
    EXPECT_TRUE(answerText(answer, "msg").starts_with("#355 ")) << answer.dump();
    EXPECT_EQ(service->ClientJson, answer);
}

}  // namespace
}  // namespace library::testing

namespace library::testing {
namespace {

// The partner's colours reach the style sheet only as CSS colours: anything else is left empty,
// as an absent colour is, so it can neither end its rule nor load anything.
TEST(StyleRewrite, PartnerColoursAreCssColoursOrNothing) {
    const std::string sheet =
        ".btn-style{background-color:[WARNA_BUTTON_LOGIN]}\n"
        ".btn-style:hover{background-color:[WARNA_HOVER_BUTTON_LOGIN]}\n";
    // Runs the same two steps on each set of data: partnerColours() filters the values, then
    // rewrite() puts them in.
    const auto rewritten = [&](const Json& data) {
        return style_rewrite::rewrite(sheet, style_rewrite::partnerColours(data));
    };
    // The blank before #2E86AB is trimmed, while the blanks and commas inside rgba(...) are part
    // of the colour and stay.
    EXPECT_EQ(rewritten({{"warna_button_login", " #2E86AB"},
                         {"warna_hover_button_login", "rgba(27, 94, 122, 0.5)"}}),
              ".btn-style{background-color:#2E86AB}\n"
              ".btn-style:hover{background-color:rgba(27, 94, 122, 0.5)}\n");
    const std::string empty =
        ".btn-style{background-color:}\n.btn-style:hover{background-color:}\n";
    // Several values begin with a proper colour and then go on, so the whole value has to match.
    // One that does not is dropped entirely, not cut back to its good part.
    for (const char* hostile :
         {"#2E86AB; } </style><script>alert(1)</script>", "red}body{background:url(http://x/)}",
          "expression(alert(1))", "#2E86AB;background-image:url(data:x)", "@import 'x'"}) {
        EXPECT_EQ(
            rewritten({{"warna_button_login", hostile}, {"warna_hover_button_login", hostile}}),
            empty)
            << hostile;
    }
    // One colour is null and the other is absent; both end up empty.
    EXPECT_EQ(rewritten({{"warna_button_login", nullptr}}), empty);
}

}  // namespace
}  // namespace library::testing
