/*
 * Tables of input and expected output for the two escapers, followed by handlerCall, whose results
 * need both of them to run in the right order. The texts are compared whole, so an extra or
 * missing escape fails the case.
 */
#include <gtest/gtest.h>

#include <string>

#include "pages/Escaping.h"

namespace library::pages {
namespace {

using namespace std::string_literals;

TEST(Escaping, HtmlEscapeReplacesTheFourCharactersAndEndsAtNul) {
    // The s suffix keeps the zero byte and the text after it in the string. A plain literal would
    // already end there, and the case would pass without testing the cut.
    const std::pair<std::string, std::string> cases[] = {
        {"Sejarah & Budaya", "Sejarah &amp; Budaya"},
        {"<b>\"kutipan\"</b>", "&lt;b&gt;&quot;kutipan&quot;&lt;/b&gt;"},
        {"Jum'at Pagi", "Jum'at Pagi"},
        {"&amp;", "&amp;amp;"},
        {"Ilmu Pengetahuan Alam\0tersembunyi"s, "Ilmu Pengetahuan Alam"},
        {"Kisah Öğretmen – “Guru”", "Kisah Öğretmen – “Guru”"},
        {"", ""},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(htmlEscape(text), expected) << text;
    }
}

TEST(Escaping, ScriptStringEscapeProtectsQuotesAndBackslashesAndDropsLineBreaks) {
    const std::pair<std::string, std::string> cases[] = {
        {"Jum'at", "Jum\\'at"},
        {"C:\\buku\\", "C:\\\\buku\\\\"},
        {"baris satu\r\nbaris dua\n", "baris satubaris dua"},
        {"\\'", "\\\\\\'"},
        {"\"ganda\"", "\"ganda\""},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(scriptStringEscape(text), expected) << text;
    }
}

TEST(Escaping, HandlerCallQuotesTextsEscapesThemTwiceAndLeavesNumbersBare) {
    EXPECT_EQ(handlerCall("app.logout", {}), "app.logout()");
    EXPECT_EQ(handlerCall("app.detail", {"1207"}), "app.detail('1207')");
    // The script escape comes first, then the HTML one: Jum'at gains a backslash that the HTML
    // step leaves alone, while the double quotes are changed only by the HTML step.
    EXPECT_EQ(handlerCall("app.homeDetail", {"12", "Buku \"Baru\" & <Pilihan> Jum'at"}),
              "app.homeDetail('12','Buku &quot;Baru&quot; &amp; &lt;Pilihan&gt; Jum\\'at')");
    EXPECT_EQ(handlerCall("app.loadMoreChart", {5LL}), "app.loadMoreChart(5)");
    EXPECT_EQ(handlerCall("app.searching", {"a\\b", 3LL}), "app.searching('a\\\\b',3)");
}

}  // namespace
}  // namespace library::pages
