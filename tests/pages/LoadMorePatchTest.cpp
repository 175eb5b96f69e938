/*
 * Runs applyLoadMorePatch on small page texts and compares what comes back. The patch puts a new
 * fragment just before a marker comment and replaces the line that holds a pattern. The markers
 * are passed in, so kHome serves two tests and the chart test brings its own set. Each call
 * returns the whole text, which lets the paging test feed one result into the next call.
 */
#include <gtest/gtest.h>

#include "pages/LoadMorePatch.h"

namespace library::pages {
namespace {

const LoadMoreMarkers kHome{"<!--KONTEN-->", "$(document).ready(readyFunctionScript(1))",
                            "$(document).ready(readyFunctionScript(2));\r\n"};

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST(LoadMorePatch, FragmentIsOneTrimmedLine) {
    EXPECT_EQ(oneLineFragment("  \r\n<div>\r\n<h3>A</h3>\r\n</div>\r\n  "),
              "<div><h3>A</h3></div>");
    EXPECT_EQ(oneLineFragment(" \r\n "), "");
}

TEST(LoadMorePatch, MarkerStaysOnceAfterTheNewestItemsOverManyPages) {
    std::string file =
        "<html>\r\n<div id=\"myBooks\">\r\n<section>1</section>\r\n<!--KONTEN-->\r\n</div>\r\n"
        "<script>\r\n$(document).ready(readyFunctionScript(1));\r\n</script>\r\n</html>\r\n";
    for (int page = 2; page <= 6; ++page) {
        // Only the first pass finds readyFunctionScript(1); from page 3 on the text holds (2), so
        // the script line must stay as it is.
        file = applyLoadMorePatch(file, "<section>" + std::to_string(page) + "</section>", kHome);
    }
    EXPECT_EQ(occurrences(file, "<!--KONTEN-->"), 1u);
    EXPECT_NE(file.find("<section>1</section>\r\n<section>2</section>\r\n<section>3</section>\r\n"
                        "<section>4</section>\r\n<section>5</section>\r\n<section>6</section>\r\n"
                        "<!--KONTEN-->\r\n</div>"),
              std::string::npos)
        << file;
    EXPECT_EQ(occurrences(file, "readyFunctionScript(1)"), 0u);
    // The replacement brings its own CR LF and the line keeps its ending, hence one blank line,
    // which must not multiply over the passes.
    EXPECT_EQ(occurrences(file, "$(document).ready(readyFunctionScript(2));\r\n\r\n"), 1u);
}

TEST(LoadMorePatch, WithoutTheMarkerOnlyThePatternLineChanges) {
    // The upper-case DOCUMENT shows that the pattern is matched without regard to case.
    const std::string file =
        "<div>\r\n<section>1</section>\r\n</div>\r\n"
        "$(DOCUMENT).ready(readyFunctionScript(1));\r\n";
    const std::string patched = applyLoadMorePatch(file, "<section>2</section>", kHome);
    EXPECT_EQ(patched,
              "<div>\r\n<section>1</section>\r\n</div>\r\n"
              "$(document).ready(readyFunctionScript(2));\r\n\r\n");
}

TEST(LoadMorePatch, ChartLinkAdvancesAndLinesEndInCrLf) {
    const LoadMoreMarkers chart{"<!--LAST-->", "app.loadMoreChart",
                                "<a onClick=\"app.loadMoreChart(3)\">Selebihnya</a>"};
    // A file with bare LF line ends is written back with CR LF.
    const std::string file = "<!--LAST-->\n<a onClick=\"App.LoadMoreChart(2)\">Selebihnya</a>\n";
    const std::string patched = applyLoadMorePatch(file, "<div>row</div>", chart);
    EXPECT_EQ(patched,
              "<div>row</div>\r\n<!--LAST-->\r\n<a onClick=\"app.loadMoreChart(3)\">Selebihnya</a>"
              "\r\n");
}

}  // namespace
}  // namespace library::pages
