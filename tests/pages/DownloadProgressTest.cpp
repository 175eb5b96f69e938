#include <gtest/gtest.h>

#include <string>

#include "pages/DownloadProgress.h"

namespace library::pages {
namespace {

constexpr std::int64_t kBook = 7'444'890;  // 7,1 MB

TEST(DownloadProgressText, Table) {
    const struct Case {
        DownloadProgress progress;
        std::string text;
    } cases[] = {
        {{0, kBook}, "Mengunduh buku\u2026 0 % (0,0 MB dari 7,1 MB)"},
        {{3'355'443, kBook}, "Mengunduh buku\u2026 45 % (3,2 MB dari 7,1 MB)"},
        // Rounded down: one byte missing is not yet 100 %.
        {{kBook - 1, kBook}, "Mengunduh buku\u2026 99 % (7,1 MB dari 7,1 MB)"},
        {{kBook, kBook}, "Mengunduh buku\u2026 100 % (7,1 MB dari 7,1 MB)"},
        // A size under 1 MB sets KB for both numbers.
        {{102'400, 409'600}, "Mengunduh buku\u2026 25 % (100 KB dari 400 KB)"},
        {{0, 900}, "Mengunduh buku\u2026 0 % (0 KB dari 1 KB)"},
        // Unknown size: the bytes alone, in their own unit.
        {{3'355'443, 0}, "Mengunduh buku\u2026 3,2 MB"},
        {{0, 0}, "Mengunduh buku\u2026 0 KB"},
        {{524'288, 0}, "Mengunduh buku\u2026 512 KB"},
        {{1'535, 0}, "Mengunduh buku\u2026 1 KB"},
        {{1'536, 0}, "Mengunduh buku\u2026 2 KB"},
        // What would round to 1024 KB is 1,0 MB.
        {{1'048'063, 0}, "Mengunduh buku\u2026 1.023 KB"},
        {{1'048'064, 0}, "Mengunduh buku\u2026 1,0 MB"},
        {{1'101'004, 0}, "Mengunduh buku\u2026 1,0 MB"},
        {{1'101'005, 0}, "Mengunduh buku\u2026 1,1 MB"},
        {{1'294'467'072, 0}, "Mengunduh buku\u2026 1.234,5 MB"},
        // More than announced never shows above 100 %.
        {{2'000, 1'000}, "Mengunduh buku\u2026 100 % (2 KB dari 1 KB)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(downloadProgressText(c.progress), c.text)
            << c.progress.received << " of " << c.progress.total;
    }
}

TEST(DownloadProgressText, ScriptCarriesTheTextAsOneEscapedString) {
    const std::string script = loadingProgressScript("a'b\\c");
    EXPECT_NE(script.find("'a\\'b\\\\c'"), std::string::npos) << script;
}

}  // namespace
}  // namespace library::pages
