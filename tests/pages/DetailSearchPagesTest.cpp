// The detail and search pages with answers the service should not send: absent and null values,
// and page numbers outside the results.
#include <gtest/gtest.h>

#include "pages/DetailPage.h"
#include "pages/SearchPages.h"

namespace library::pages {
namespace {

constexpr std::string_view Base = "http://127.0.0.1:8765";

std::size_t occurrences(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

const Json kClient = {{"code", "200"}, {"data", {{"warna_hover_baca", "#444444"}}}};

TEST(DetailPageValues, AnAbsentFieldIsEmptyAndANullOneStopsThePage) {
    // Only the title: every other row shows an empty value, the button an empty id.
    const std::string page = renderDetailPage(kClient, {{"data", {{"judul", "Buku"}}}}, "search");
    EXPECT_EQ(occurrences(page, "<td class=\"col-sm-9\"><span>:</span> </td>"), 5u);
    EXPECT_NE(page.find("<span>:</span> /</td>"), std::string::npos);  // stok and qty
    EXPECT_NE(page.find("onClick=\"app.baca('')\">BACA</button>"), std::string::npos);
    EXPECT_NE(page.find("<li class=\"breadcrumb-item active\">Buku</li>"), std::string::npos);
    // No "data" at all is an empty book too.
    EXPECT_NO_THROW(renderDetailPage(kClient, {{"code", "200"}}, "home"));

    for (const char* field : {"judul", "stok", "qty", "sinopsis", "cover_file", "id", "isbn"}) {
        Json answer = {{"data", {{"judul", "Buku"}}}};
        answer["data"][field] = nullptr;
        EXPECT_THROW(renderDetailPage(kClient, answer, "home"), PageDataError) << field;
    }
}

TEST(SearchPageValues, NullValuesStopThePageAndAPageAboveTheLastMarksNone) {
    const Json hit = {{"id", "4"},      {"img", "c.png"}, {"judul", "J"},
                      {"halaman", "3"}, {"hal_txt", "t"}, {"hal_idx", 2}};
    const std::string above =
        renderSentenceResultPage(kClient, {{"total_rows", 30}, {"data", {hit}}}, 9, "abc", Base);
    EXPECT_EQ(occurrences(above, "<li class=\"active\">"), 0u);
    EXPECT_EQ(occurrences(above, "app.searchResult('abc','Kalimat',"), 3u);
    // The sentence page's filter label starts as "Kalimat"; the word page's as "Semua".
    EXPECT_NE(above.find("<span id=\"search_concept\">Kalimat</span>"), std::string::npos);
    const std::string word =
        renderSearchResultPage(kClient, {{"total_rows", 0}}, 1, "abc", "ISBN", Base);
    EXPECT_NE(word.find("<span id=\"search_concept\">Semua</span>"), std::string::npos);

    EXPECT_THROW(renderSearchResultPage(kClient, {{"total_rows", nullptr}}, 1, "a", "ISBN", Base),
                 PageDataError);
    for (const char* field : {"id", "judul", "hal_txt", "hal_idx"}) {
        Json broken = hit;
        broken[field] = nullptr;
        EXPECT_THROW(renderSentenceResultPage(kClient, {{"total_rows", 1}, {"data", {broken}}}, 1,
                                              "abc", Base),
                     PageDataError)
            << field;
    }
}

}  // namespace
}  // namespace library::pages
