/*
 * Builds small JSON answers, renders the home page from them and looks for exact pieces of markup
 * in the returned text. The client answer, the banners and the home answer, the last made of
 * nested sections and books, are the three inputs of renderHomePage. The tests for further pages
 * hand its result to patchHomePage, which gets only that text, the next home answer and the base
 * address. They therefore also fix what the first rendering must leave in the text: the marker,
 * the script line and the load-more block. Attribute order and CRLF line ends are part of the
 * compared texts.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "pages/HomePage.h"

namespace library::pages {
namespace {

constexpr std::string_view kBase = "http://127.0.0.1:8765";

// Counts overlapping matches too, since the search goes on one character after the last hit.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// The argument has three states: std::nullopt leaves the introduction key out, a JSON null writes
// the key with null, and anything else is its value. The colours all differ, so a style rule that
// takes the wrong field shows up.
Json client(std::optional<Json> intro = Json("Selamat datang <b>di</b> perpustakaan")) {
    Json data = {{"warna_header", "#112233"},
                 {"warna_button_login", "#445566"},
                 {"warna_hover_button_login", "#778899"},
                 {"warna_hover_baca", "#aabbcc"},
                 {"logo", "logo.png"},
                 {"logo_login", "logo-login.png"},
                 {"nama", "Perpustakaan Contoh"},
                 {"foto_intro", "http://127.0.0.1:8765/prod/img/intro.png"}};
    if (intro) {
        data["keterangan_intro"] = *intro;
    }
    return {{"code", "200"}, {"msg", "OK"}, {"data", data}};
}

// Picture and author are derived from the id, so book "11" has "11.jpg" and "Penulis 11". The
// stock of 2 and quantity of 5 are what the page shows as "Stok : 2/5".
Json book(const std::string& id, const std::string& title) {
    return {{"id_konten", id}, {"img", id + ".jpg"}, {"judul", title}, {"penulis", "Penulis " + id},
            {"stok", 2},       {"qty", 5},           {"nilai_rate", 4}};
}

// The entries of a braced list are evaluated in order, so "total" reads the size before "data"
// moves the sections away. Putting "data" first would take the size of a moved-from value.
Json home(Json sections, int count = 14) {
    return {{"code", "200"},
            {"msg", "OK"},
            {"count", count},
            {"total", static_cast<int>(sections.size())},
            {"data", std::move(sections)}};
}

Json section(const std::string& id, const std::string& title, Json rows = Json::array()) {
    return {{"id", id}, {"judul_section", title}, {"rows", std::move(rows)}};
}

// The link holds an ampersand so that the first-page test can see it escaped inside the onClick
// attribute.
const Json kBanners = {
    {"code", "200"},
    {"data", Json::array({{{"img", "b1.jpg"}, {"url_link", "https://promo.example/x?a=1&b=2"}}})}};

TEST(HomePage, FirstPageCarriesHeaderBannersTabsSectionsMarkerAndLoadMore) {
    const std::string page = renderHomePage(
        client(), kBanners,
        home(Json::array({section("7", "Buku Baru",
                                  Json::array({book("11", "Satu & Dua"), book("12", "Tiga")}))})),
        kBase, 1);
    EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\r\n<html lang=\"en\">\r\n"));
    EXPECT_NE(page.find("<title>Index</title>"), std::string::npos);
    // Each rule has its own source field: the header colour here, the login button colour for the
    // load-more hover and the login hover colour for the tabs.
    EXPECT_NE(page.find(".navbar-default { background-color: #112233; }"), std::string::npos);
    EXPECT_NE(page.find(".btn-more:hover { background-color: #445566; opacity: 0.5;"),
              std::string::npos);
    EXPECT_NE(page.find(".category-list .nav-tabs>li:hover { background-color: #778899; }"),
              std::string::npos);
    EXPECT_NE(page.find("src=\"http://127.0.0.1:8765/prod/img/logo/logo.png\""), std::string::npos);
    EXPECT_NE(page.find("data-src=\"http://127.0.0.1:8765/prod/img/banner/b1.jpg\""),
              std::string::npos);
    EXPECT_NE(page.find("onClick=\"app.openBanner('https://promo.example/x?a=1&amp;b=2')\""),
              std::string::npos);
    for (const char* tab :
         {"<li onClick=\"app.topChart()\"><a href=\"#\">Banyak Dibaca</a></li>",
          "<li onClick=\"app.lastRead()\"><a href=\"#\">Terakhir Dibaca</a></li>",
          "<li onClick=\"app.lastView()\"><a href=\"#\">Terakhir Dilihat</a></li>",
          "<li onClick=\"app.loadKategori()\"><a href=\"#\">Kategori</a></li>"}) {
        EXPECT_NE(page.find(tab), std::string::npos) << tab;
    }
    // find returns npos, the largest value, for a missing text, so a lost second label would pass
    // these comparisons. The loop above has already checked that the tabs exist. The angle
    // brackets around Kategori tie the match to a complete label.
    EXPECT_LT(page.find("Banyak Dibaca"), page.find("Terakhir Dibaca"));
    EXPECT_LT(page.find("Terakhir Dilihat"), page.find(">Kategori<"));
    EXPECT_NE(
        page.find("<h2 class=\"title-section\">Buku Baru</h2>\r\n<a href=\"javascript:void(0);"
                  "\" class=\"link-see-all\" onClick=\"app.homeDetail('7','Buku Baru')\">"
                  "Lihat Semua &raquo;</a>"),
        std::string::npos);
    EXPECT_NE(page.find("onClick=\"app.detail('11')\""), std::string::npos);
    EXPECT_NE(page.find("<h3 class=\"title-books\">Satu &amp; Dua</h3>"), std::string::npos);
    EXPECT_NE(page.find("Stok : 2/5"), std::string::npos);
    // The marker stands on its own line as the last thing in the book container, directly before
    // the load-more row. patchHomePage puts further sections in front of it.
    EXPECT_NE(page.find("\r\n<!--KONTEN-->\r\n</div>\r\n<div class=\"row\" id=\"btnMore\">"),
              std::string::npos);
    EXPECT_NE(page.find("<a id=\"loadMore\" class=\"btn btn-primary btn-block btn-more\" "
                        "href=\"javascript:void(0);\" onClick=\"app.loadMore()\">Selebihnya</a>"),
              std::string::npos);
    EXPECT_NE(page.find("<div id=\"myModal\" class=\"modal fade\">"), std::string::npos);
    // The introduction is inserted as HTML, so its bold tags stay tags, while the book title above
    // has its ampersand escaped.
    EXPECT_NE(page.find("\r\nSelamat datang <b>di</b> perpustakaan\r\n"), std::string::npos);
    EXPECT_NE(page.find("\r\n$(document).ready(readyFunctionScript(1));\r\n"), std::string::npos);
    EXPECT_NE(page.find("js/main.js"), std::string::npos);
    EXPECT_NE(page.find("app.searching(keyword,searchConcept);"), std::string::npos);
    EXPECT_TRUE(page.ends_with("</html>\r\n"));
    // Every CRLF contains one line feed, so the two counts are equal only if no line ends in a
    // bare line feed.
    EXPECT_EQ(occurrences(page, "\n"), occurrences(page, "\r\n"));
}

// The last argument goes into the script call as it is given. A full rendering with 2 carries only
// the call with 2, even though nothing was patched.
TEST(HomePage, LaterFirstPagesCallTheReadyFunctionWithTheCounter) {
    const std::string page = renderHomePage(client(), kBanners, home(Json::array()), kBase, 2);
    EXPECT_NE(page.find("\r\n$(document).ready(readyFunctionScript(2));\r\n"), std::string::npos);
    EXPECT_EQ(page.find("readyFunctionScript(1)"), std::string::npos);
}

struct BannerCase {
    const char* name;
    std::optional<Json> link;  // absent when empty
    // The whole value of the onClick attribute as it stands in the page, after escaping. Without a
    // value, the banner must have no handler.
    std::optional<std::string> expectedCall;
};

class BannerLinkTest : public ::testing::TestWithParam<BannerCase> {};

TEST_P(BannerLinkTest, OnlyARealLinkMakesTheBannerClickable) {
    Json banner = {{"img", "b.jpg"}};
    if (GetParam().link) {
        banner["url_link"] = *GetParam().link;
    }
    const Json banners = {{"code", "200"}, {"data", Json::array({banner})}};
    const std::string page = renderHomePage(client(), banners, home(Json::array()), kBase, 1);
    const auto img = page.find("alt=\"banner\"");
    // This has to stop the test: with npos as the start, substr would throw instead of giving a
    // readable failure.
    ASSERT_NE(img, std::string::npos);
    // Cuts from the alt attribute to the end of that line. The page has other onClick handlers,
    // such as those of the tabs, and a search of the whole page would find them in the cases that
    // expect none.
    const std::string line = page.substr(img, page.find("\r\n", img) - img);
    if (GetParam().expectedCall) {
        EXPECT_NE(line.find("onClick=\"" + *GetParam().expectedCall + "\""), std::string::npos)
            << line;
    } else {
        EXPECT_EQ(line.find("onClick"), std::string::npos) << line;
    }
}

// Null, "#", empty and absent all count as no link. Any other text is passed on without a check of
// its form, which is why "promo" becomes clickable. The name of each case ends up in the test
// name, so it must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    HomePage, BannerLinkTest,
    ::testing::Values(BannerCase{"Null", Json(nullptr), std::nullopt},
                      BannerCase{"Hash", Json("#"), std::nullopt},
                      BannerCase{"Empty", Json(""), std::nullopt},
                      BannerCase{"Absent", std::nullopt, std::nullopt},
                      BannerCase{"Real", Json("http://contoh.example/it's"),
                                 "app.openBanner('http://contoh.example/it\\'s')"},
                      BannerCase{"NotAWebAddress", Json("promo"), "app.openBanner('promo')"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(HomePage, EmptySectionsGiveTheFrameWithMarkerAndLoadMore) {
    // The second answer has no "data" at all and must give the same frame as an empty list.
    for (const Json& answer : {home(Json::array(), 0), Json{{"code", "200"}, {"msg", "OK"}}}) {
        const std::string page = renderHomePage(client(), kBanners, answer, kBase, 1);
        EXPECT_NE(page.find("<div id=\"myBooks\">\r\n<!--KONTEN-->\r\n</div>"), std::string::npos);
        EXPECT_EQ(page.find("section-item"), std::string::npos);
        EXPECT_NE(page.find("Selebihnya"), std::string::npos);
        EXPECT_NE(page.find("<div class=\"banner\">"), std::string::npos);
    }
}

TEST(HomePage, NoIntroductionTextNoDialog) {
    // The first value leaves the key out, the second holds a JSON null. Both mean no dialog,
    // whereas a null in a book row stops the page.
    for (const std::optional<Json>& intro : {std::optional<Json>(), std::optional<Json>(nullptr)}) {
        const std::string page =
            renderHomePage(client(intro), kBanners, home(Json::array()), kBase, 1);
        EXPECT_EQ(page.find("myModal\" class"), std::string::npos);
        EXPECT_NE(page.find("$(document).ready(readyFunctionScript(1));"), std::string::npos);
    }
}

TEST(HomePage, AnApostropheInASectionTitleReachesHomeDetailUnchanged) {
    const std::string page =
        renderHomePage(client(), kBanners,
                       home(Json::array({section("3", "Pilihan Pustakawan's \"Top\"")})), kBase, 1);
    EXPECT_NE(page.find("<h2 class=\"title-section\">Pilihan Pustakawan's &quot;Top&quot;</h2>"),
              std::string::npos);
    // In the handler the quote is escaped for the script string, then for the attribute: the
    // browser hands 'Pilihan Pustakawan's "Top"' to app.homeDetail.
    EXPECT_NE(page.find("onClick=\"app.homeDetail('3','Pilihan Pustakawan\\'s &quot;Top&quot;')\""),
              std::string::npos);
}

TEST(HomePage, ANullValueStopsThePage) {
    Json broken = home(Json::array({section("1", "A", Json::array({book("1", "x")}))}));
    // The answer is complete until this line, so the null author is the one thing that can make
    // the rendering throw.
    broken["data"][0]["rows"][0]["penulis"] = nullptr;
    EXPECT_THROW(renderHomePage(client(), kBanners, broken, kBase, 1), PageDataError);
}

TEST(HomePage, FurtherPagesGoAfterTheEarlierSectionsAndTheMarkerStaysOnce) {
    // The text grows through the loop: each patch works on the result of the one before, as pages
    // 2 to 5 are added to page 1. A marker that was lost or doubled in one round would show in the
    // next.
    std::string file =
        renderHomePage(client(), kBanners, home(Json::array({section("1", "Pertama")})), kBase, 1);
    for (int page = 2; page <= 5; ++page) {
        const std::string id = std::to_string(page);
        file = patchHomePage(
            file,
            home(Json::array({section(id, "Bagian " + id, Json::array({book(id + "0", "B")}))})),
            kBase);
    }
    EXPECT_EQ(occurrences(file, "<!--KONTEN-->"), 1u);
    EXPECT_LT(file.find("Pertama"), file.find("Bagian 2"));
    EXPECT_LT(file.find("Bagian 4"), file.find("Bagian 5"));
    EXPECT_LT(file.find("Bagian 5"), file.find("<!--KONTEN-->"));
    // Each further page is one line, directly before the marker.
    const auto marker = file.find("\r\n<!--KONTEN-->");
    // Starting at marker - 1 skips the line break that belongs to the marker itself and finds the
    // one before it. The 2 steps over that CRLF, so lastLine is exactly the line of page 5, whose
    // book id is "50".
    const auto lineStart = file.rfind("\r\n", marker - 1) + 2;
    const std::string lastLine = file.substr(lineStart, marker - lineStart);
    EXPECT_TRUE(lastLine.starts_with("<div class=\"col-sm-12 section-item\">")) << lastLine;
    EXPECT_NE(lastLine.find("app.detail('50')"), std::string::npos);
    // The first patch turns the call with 1 into a call with 2, and the later ones leave it at 2,
    // whatever page they add. The count of 1 also shows that four patches do not pile up script
    // lines.
    EXPECT_EQ(occurrences(file, "readyFunctionScript(1)"), 0u);
    EXPECT_EQ(occurrences(file, "$(document).ready(readyFunctionScript(2));\r\n\r\n"), 1u);
    EXPECT_EQ(occurrences(file, "\n"), occurrences(file, "\r\n"));
}

TEST(HomePage, AFurtherPageWithoutSectionsStillReplacesTheScriptLine) {
    const std::string first =
        renderHomePage(client(), kBanners, home(Json::array({section("1", "Pertama")})), kBase, 1);
    const std::string patched = patchHomePage(first, home(Json::array(), 14), kBase);
    // The one section is the one from the first page: an empty answer adds no markup, yet the
    // script line still changes.
    EXPECT_EQ(occurrences(patched, "section-item"), 1u);
    EXPECT_EQ(occurrences(patched, "<!--KONTEN-->"), 1u);
    EXPECT_EQ(patched.find("readyFunctionScript(1)"), std::string::npos);
    EXPECT_NE(patched.find("$(document).ready(readyFunctionScript(2));"), std::string::npos);
}

// The state of "Selebihnya" is part of the file: whatever the file said before, the page written
// or patched says what it is given, and nothing else of the file changes with it.
TEST(HomePage, TheLoadMoreStateIsWrittenIntoTheFile) {
    // The closing bracket directly after the id keeps this text from matching the hidden form, so
    // each block can be counted separately.
    const std::string shownBlock = "<div class=\"row\" id=\"btnMore\">";
    const std::string hiddenBlock = "<div class=\"row\" id=\"btnMore\" style=\"display: none;\">";
    const Json first = home(Json::array({section("1", "Pertama")}), 2);
    const std::string shown = renderHomePage(client(), kBanners, first, kBase, 1);
    const std::string hidden =
        renderHomePage(client(), kBanners, first, kBase, 1, LoadMoreButton::Hidden);
    EXPECT_EQ(occurrences(shown, shownBlock), 1u);
    EXPECT_EQ(occurrences(shown, "btnMore\" style"), 0u);
    EXPECT_EQ(occurrences(hidden, hiddenBlock), 1u);
    EXPECT_EQ(occurrences(hidden, shownBlock), 0u);
    // Swapping the one block back must give the shown page byte for byte, which proves that the
    // button state changes nothing else.
    std::string unhidden = hidden;
    unhidden.replace(unhidden.find(hiddenBlock), hiddenBlock.size(), shownBlock);
    EXPECT_EQ(unhidden, shown);

    const Json more = home(Json::array({section("2", "Kedua")}), 2);
    // All four pairs of old and new state, including those where nothing changes: a patch that
    // merely toggled the block would fail there.
    const struct {
        const std::string* file;
        LoadMoreButton button;
        const std::string* block;
    } cases[] = {
        {&shown, LoadMoreButton::Hidden, &hiddenBlock},
        {&shown, LoadMoreButton::Shown, &shownBlock},
        {&hidden, LoadMoreButton::Shown, &shownBlock},
        {&hidden, LoadMoreButton::Hidden, &hiddenBlock},
    };
    for (const auto& c : cases) {
        const std::string patched = patchHomePage(*c.file, more, kBase, c.button);
        EXPECT_EQ(occurrences(patched, "id=\"btnMore\""), 1u);
        EXPECT_EQ(occurrences(patched, *c.block), 1u);
        // One section from the first page and one from the patch.
        EXPECT_EQ(occurrences(patched, "section-item"), 2u);
    }
}

}  // namespace
}  // namespace library::pages
