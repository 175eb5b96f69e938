// The service's rich text rebuilt to formatting only, and partner colours accepted only as CSS
// colours.
#include <gtest/gtest.h>

#include <string>

#include "pages/CssColour.h"
#include "pages/RichText.h"

namespace library::pages {
namespace {

struct Markup {
    const char* input;
    const char* kept;
};

TEST(RichText, KeepsFormattingAndItsTextAndDropsTheRest) {
    const Markup cases[] = {
        // Formatting stays as written; text is escaped again.
        {"Buku <b>tebal</b>, <i>a</i> <em>b</em> <strong>c</strong> <u>d</u> & <mark>kopi</mark>",
         "Buku <b>tebal</b>, <i>a</i> <em>b</em> <strong>c</strong> <u>d</u> &amp; "
         "<mark>kopi</mark>"},
        {"<p>Satu<br>dua</p><ul><li>a</li><li>b</li></ul><ol><li>c</li></ol>",
         "<p>Satu<br>dua</p><ul><li>a</li><li>b</li></ul><ol><li>c</li></ol>"},
        {"Kaf\xC3\xA9 &amp; &lt;teh&gt; &quot;x&quot; 'y'",
         "Kaf\xC3\xA9 &amp; &lt;teh&gt; &quot;x&quot; 'y'"},
        // Every attribute goes but a link's web address.
        {"<span class=\"x\" style=\"color:red\" onclick=\"app.logout()\">s</span>",
         "<span>s</span>"},
        {"<a href=\" HTTPS://example.org/a?b=1&amp;c=2\" target=\"_blank\">l</a>",
         "<a href=\"HTTPS://example.org/a?b=1&amp;c=2\">l</a>"},
        {"<a href=\"javascript:app.logout()\">j</a><a href=\"data:text/html,x\">d</a>"
         "<a href=\"file:///etc/passwd\">f</a><a href=\"java\tscript:x\">t</a><a "
         "href=\"//h/\">r</a>",
         "<a>j</a><a>d</a><a>f</a><a>t</a><a>r</a>"},
        // Other elements go with their markup; their text stays, script and style do not.
        {"a<script>app.detail('1')</script>b<style>*{}</style>c<div>d</div><h1>e</h1>", "abcde"},
        {"<iframe src=\"http://x/\">i</iframe><object data=\"x\">o</object><embed src=\"x\">"
         "<img src=x onerror=alert(1)><meta http-equiv=\"refresh\" content=\"0;url=http://x/\">"
         "<svg onload=\"alert(1)\"><text>v</text></svg>",
         "iov"},
        {"x<!-- <script>alert(1)</script> -->y", "xy"},
        // Broken markup comes back closed, and cannot close what it is put in.
        {"<b><i>x</b>y</i></span></div></td>z", "<b><i>x</i></b>yz"},
        {"<p>x<p>y", "<p>x</p><p>y</p>"},
        // A paragraph or list only where the browser keeps it; a list item only in a list.
        {"<span>a<p>b</p><li>c</li></span><b><ul><li>d</li></ul></b>",
         "<span>a<p>b</p>c</span><b><ul><li>d</li></ul></b>"},
        {"<p>a<ul><li>b</li></ul></p>", "<p>a</p><ul><li>b</li></ul>"},
        {"<a href=\"http://a/\">x<a href=\"http://b/\">y</a></a>",
         "<a href=\"http://a/\">x</a><a href=\"http://b/\">y</a>"},
        {"", ""},
        {"  ", ""},
    };
    for (const Markup& c : cases) {
        EXPECT_EQ(sanitizedRichText(c.input), c.kept) << c.input;
    }
}

TEST(RichText, BoundsItsInputAndItsDepth) {
    const auto nested = [](int depth) {
        std::string markup;
        for (int i = 0; i < depth; ++i) {
            markup += "<b>";
        }
        return markup + "tief";
    };
    const auto opened = [](const std::string& kept) {
        std::size_t count = 0;
        for (auto at = kept.find("<b>"); at != std::string::npos; at = kept.find("<b>", at + 1)) {
            ++count;
        }
        return count;
    };
    // Deeper than kept: the text stays, the nesting stops at the limit.
    const std::string kept = sanitizedRichText(nested(200));
    EXPECT_NE(kept.find("tief"), std::string::npos);
    EXPECT_EQ(opened(kept), kRichTextMaxDepth);
    // Far deeper than the parser goes: it stops there, and what it read stays bounded.
    EXPECT_LE(opened(sanitizedRichText(nested(100000))), kRichTextMaxDepth);

    // Beyond the size limit the text is cut, never split inside a UTF-8 sequence.
    const std::string large = "<p>" + std::string(kRichTextMaxBytes - 4, 'a') + "\xC3\xA9" + "zz";
    const std::string cut = sanitizedRichText(large);
    EXPECT_LT(cut.size(), kRichTextMaxBytes + 16);
    EXPECT_EQ(cut.find("zz"), std::string::npos);
    EXPECT_EQ(cut.find('\xC3'), std::string::npos);
}

TEST(CssColour, AcceptsCssColoursOnly) {
    for (const char* colour :
         {"#abc", "#ABCD", "#2E86AB", "#2e86ab80", " #2E86AB ", "rgb(1,2,3)", "rgb(1, 2, 3)",
          "RGB(10% 20% 30%)", "rgba(1,2,3,0.5)", "rgba(1 2 3 / 50%)", "rgb(1 2 3 / .5)",
          "hsl(120,50%,50%)", "hsla(120deg, 50%, 50%, 0.3)", "hsl(0.5turn 10% 20% / 1)", "red",
          "RebeccaPurple", "transparent"}) {
        EXPECT_TRUE(isCssColour(colour)) << colour;
        EXPECT_FALSE(checkedCssColour(colour).empty()) << colour;
    }
    EXPECT_EQ(checkedCssColour(" #2E86AB\t"), "#2E86AB");
    for (const char* notColour : {"",
                                  " ",
                                  "#",
                                  "#12",
                                  "#12345",
                                  "#1234567",
                                  "#ggg",
                                  "2E86AB",
                                  "#2E86AB;",
                                  "#2E86AB; } </style><script>app.logout()</script>",
                                  "red;",
                                  "red blue",
                                  "redd",
                                  "rgb(1,2)",
                                  "rgb(1,2,3,4,5)",
                                  "rgb(1 2, 3)",
                                  "rgb(1,2,3",
                                  "rgb(1,2,3))",
                                  "rgb(a,b,c)",
                                  "rgb(1.,2,3)",
                                  "rgb(1px,2,3)",
                                  "hsl(1,2,3)",
                                  "hsl(120,50%,50%) url(x)",
                                  "url(http://x/)",
                                  "expression(alert(1))",
                                  "var(--x)",
                                  "inherit",
                                  "#fff\\",
                                  "red\n}"}) {
        EXPECT_FALSE(isCssColour(notColour)) << notColour;
        EXPECT_EQ(checkedCssColour(notColour), "") << notColour;
    }
}

}  // namespace
}  // namespace library::pages
