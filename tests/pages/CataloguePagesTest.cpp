// Section detail, category, category content and chart pages.
#include <gtest/gtest.h>

#include "pages/BookListPages.h"
#include "pages/CategoryPage.h"
#include "pages/ChartPage.h"
#include "pages/DetailPage.h"
#include "pages/SearchPages.h"
#include "tests/support/ClientContextAnswer.h"

namespace library::pages {
namespace {

// Passed to the renderers as the service's address; cover picture links are built on it.
constexpr std::string_view Base = "http://127.0.0.1:8765";

// Moves on by one character after a hit, so overlapping hits count too: "aa" occurs twice in
// "aaa". The markup searched for here doesn't overlap itself.
std::size_t occurrences(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// One book row as the service lists it, used for grids and charts alike. The cover is a bare file
// name and the numbers are real JSON numbers.
Json tile(const std::string& id, const std::string& title) {
    return {{"id_konten", id}, {"img", "c.png"}, {"judul", title}, {"penulis", "A"},
            {"stok", 1},       {"qty", 2},       {"nilai_rate", 4}};
}

Json clientJson() {
    return library::testing::clientContextAnswer();
}

// The section and category grids share one frame and differ in the function that opens a book and
// in the breadcrumb. Titles and book names come from data, so they must appear escaped; the title
// holds an ampersand and angle brackets to show it.
TEST(BookListPagesTest, GridPagesShowTheirTitleLiterallyOverTheTiles) {
    struct Case {
        std::string page;
        std::string_view openFunction;
        std::string_view secondCrumb;  // empty: none
    };
    const Json answer = {{"data", Json::array({tile("7", "Hukum & Adat"), tile("9", "B")})}};
    const Json empty = {{"data", Json::array()}};
    const std::string title = "Sejarah & <Budaya>";
    // The pages are rendered while the table is built, so the loop only inspects finished texts.
    // The last two cases differ just in the label of the second crumb.
    const std::vector<Case> cases = {
        {renderSectionDetailPage(answer, title, Base), "app.detailFromSection('7')", ""},
        {renderCategoryContentPage(answer, title, "Kategori", Base), "app.detailFromCategory('7')",
         "onClick=\"app.backKategori()\">Kategori</a>"},
        {renderCategoryContentPage(answer, title, "Sub Kategori", Base),
         "app.detailFromCategory('7')", "onClick=\"app.backKategori()\">Sub Kategori</a>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(occurrences(c.page, "Sejarah &amp; &lt;Budaya&gt;"), 2u);  // crumb and heading
        EXPECT_NE(c.page.find(c.openFunction), std::string::npos);
        EXPECT_NE(c.page.find("app.detailFrom"), std::string::npos);
        // One wrapper for each of the two tiles in the answer.
        EXPECT_EQ(occurrences(c.page, "list-item-wrap"), 2u);
        EXPECT_NE(c.page.find("onClick=\"app.back()\">Home</a>"), std::string::npos);
        if (!c.secondCrumb.empty()) {
            EXPECT_NE(c.page.find(c.secondCrumb), std::string::npos);
        }
        EXPECT_NE(c.page.find("Hukum &amp; Adat"), std::string::npos);
        // The first line feed has to sit right behind the first carriage return. This looks at the
        // first line break only, not at the whole page.
        EXPECT_EQ(c.page.find("\n", 0), c.page.find("\r\n") + 1);  // CR LF lines
    }
    // Without tiles the frame still appears, with the title in both its places.
    const std::string frame = renderSectionDetailPage(empty, "Kosong", Base);
    EXPECT_EQ(occurrences(frame, "list-item-wrap"), 0u);
    EXPECT_EQ(occurrences(frame, "Kosong"), 2u);
}

// Four departments chosen to tell the filter and the order apart. The first one has a category but
// is not to be listed, and "BUKU UMUM" comes second. Its first category has an apostrophe and a
// backslash in the name for the escaping test, its second has no sub-categories.
Json menu() {
    const auto category = [](std::string id, std::string name, Json subs) {
        return Json{{"id_kategori", id}, {"nama_kategori", name}, {"data_sub_kategori", subs}};
    };
    const auto sub = [](std::string id, std::string name) {
        return Json{{"id_sub_kategori", id}, {"nama_sub_kategori", name}};
    };
    return {{"data_departemen",
             Json::array({
                 {{"id_departemen", "3"},
                  {"nama_departemen", "BUKU NON KOLEKSI"},
                  {"total_kategori", 1},
                  {"data_kategori", Json::array({category("30", "Arsip", Json::array())})}},
                 {{"id_departemen", "1"},
                  {"nama_departemen", "BUKU UMUM"},
                  {"total_kategori", 2},
                  {"data_kategori", Json::array({category("10", "Jum'at \\ Ekonomi",
                                                          Json::array({sub("100", "Akun'tansi")})),
                                                 category("11", "Sastra", Json::array())})}},
                 {{"id_departemen", "4"},
                  {"nama_departemen", "REFERENSI"},
                  {"total_kategori", 0},
                  {"data_kategori", Json::array()}},
                 {{"id_departemen", "5"},
                  {"nama_departemen", "RENCANA PENGADAAN"},
                  {"total_kategori", 3},
                  {"data_kategori", Json::array()}},
             })}};
}

// The selector and the boxes follow different rules. A count above zero is not enough for the
// selector: "BUKU NON KOLEKSI" has 1 and "RENCANA PENGADAAN" has 3, yet neither is listed. The
// boxes take the first department of the answer without asking the filter.
TEST(CategoryPageTest, TheSelectorFiltersButTheFirstDepartmentsBoxesShow) {
    const std::string page = renderCategoryPage(menu());
    // Only "BUKU UMUM" passes the filter.
    EXPECT_EQ(occurrences(page, "<option "), 1u);
    EXPECT_NE(page.find("<option value=\"1\">BUKU UMUM</option>"), std::string::npos);
    // The boxes are those of the answer's first department, unlisted as it is.
    EXPECT_NE(page.find("app.kategoriKonten('30','1','3','Arsip');"), std::string::npos);
    // "Sastra" belongs to the second department, so its absence shows that just one department's
    // boxes are drawn.
    EXPECT_EQ(page.find("Sastra"), std::string::npos);
    EXPECT_NE(page.find("app.changeDept(id,text);"), std::string::npos);
    EXPECT_NE(page.find("<ul>\r\n</ul>"), std::string::npos);  // a category without sub-categories
}

// Switching departments replaces the boxes in the open page through a script that carries the new
// HTML as a quoted string. The markup is therefore escaped at several levels, and a mistake at one
// of them breaks the script or the click handler inside it.
TEST(CategoryPageTest, ADepartmentSwitchIsOneWorkingScriptLine) {
    const auto script = departmentSwitchScript(menu(), "1");
    ASSERT_TRUE(script.has_value());
    // rfind with start position 0 can match only at the very beginning, so this is a "starts with"
    // test.
    EXPECT_EQ(script->rfind("$(\"#categoryContainer\").html('", 0), 0u);
    // A raw line break would end the quoted string in the middle and make the script invalid.
    EXPECT_EQ(script->find('\n'), std::string::npos);
    // The handler argument is escaped for the script, then for HTML, then the whole fragment
    // once more for the string of the replacing script; no ";" after the calls.
    EXPECT_NE(script->find("app.kategoriKonten(\\'10\\',\\'1\\',\\'1\\',\\'Jum\\\\\\'at \\\\\\\\ "
                           "Ekonomi\\')\">"),
              std::string::npos)
        << *script;
    EXPECT_NE(script->find("app.subKategoriKonten(\\'100\\'"), std::string::npos);
    EXPECT_EQ(script->find(";\">"), std::string::npos);

    // An unknown department empties the container, while an answer without departments gives no
    // script, so the two cases can be told apart by the caller.
    EXPECT_EQ(*departmentSwitchScript(menu(), "99"), "$(\"#categoryContainer\").html('');");
    EXPECT_FALSE(departmentSwitchScript(Json{{"data_departemen", Json::array()}}, "1"));
}

// Renders the same single row as three kinds of chart. TopRead has the highlighted read button,
// the styled button for more rows and the rating; the other two must have none of these, and each
// kind calls its own function for page 2.
TEST(ChartPageTest, TheFirstPageDiffersByKind) {
    Json row = tile("5", "Buku");
    // Adds the fields that a grid tile lacks. The synopsis contains tags so that the check near
    // the end can tell markup from escaped text.
    row.update(Json{{"penerbit", "P"}, {"isbn", "I"}, {"sinopsis", "<b>s</b>"}});
    const Json chart = {{"total", 1}, {"data", Json::array({row})}};
    const std::string top = renderChartFirstPage(ChartKind::TopRead, clientJson(), chart, Base);
    const std::string read = renderChartFirstPage(ChartKind::LastRead, clientJson(), chart, Base);
    const std::string viewed = renderChartFirstPage(ChartKind::LastView, clientJson(), chart, Base);

    EXPECT_NE(top.find(".btn-baca { background-color: #444444; }"), std::string::npos);
    EXPECT_NE(top.find("btn btn-primary btn-block btn-baca"), std::string::npos);
    EXPECT_NE(top.find("btn btn-primary btn-block btn-more\" onClick=\"app.loadMoreChart(2)\""),
              std::string::npos);
    EXPECT_NE(top.find("id=\"rating\""), std::string::npos);
    for (const auto* other : {&read, &viewed}) {
        EXPECT_EQ(other->find("btn-baca"), std::string::npos);
        EXPECT_EQ(other->find("btn-more"), std::string::npos);
        EXPECT_EQ(other->find("id=\"rating\""), std::string::npos);
    }
    EXPECT_NE(read.find("app.loadMoreLastRead(2)"), std::string::npos);
    EXPECT_NE(read.find(">Terakhir Dibaca</li>"), std::string::npos);
    EXPECT_NE(viewed.find("app.loadMoreLastView(2)"), std::string::npos);
    EXPECT_NE(viewed.find("app.logout();"), std::string::npos);
    EXPECT_NE(top.find("<b>s</b>"), std::string::npos);  // the synopsis is markup
    // The marker stands alone on its line and exactly once. Further pages have to keep it that
    // way, which the next test follows through several rounds.
    EXPECT_EQ(occurrences(top, "\r\n<!--LAST-->\r\n"), 1u);
}

// Feeds each patched page back in as the input of the next patch, as happens when a reader keeps
// asking for more. What must not pile up is the link and the marker; what must grow is the list of
// rows.
TEST(ChartPageTest, FurtherPagesAdvanceTheLinkAndKeepOneMarker) {
    const Json chart = {{"total", 1}, {"data", Json::array({tile("5", "Buku")})}};
    std::string file = renderChartFirstPage(ChartKind::TopRead, clientJson(), chart, Base);
    // Taken before any patch, as the number that has to stay the same afterwards.
    const auto highlighted = occurrences(file, "btn-baca");
    // The first page links to page 2. Patching in pages 2, 3 and 4 moves the link to 3, 4 and then
    // 5, with one row added each time.
    for (int page = 2; page <= 4; ++page) {
        const Json more = {{"total", 1}, {"data", Json::array({tile(std::to_string(page), "X")})}};
        file = patchChartPage(file, ChartKind::TopRead, more, page, Base);
    }
    EXPECT_NE(file.find("onClick=\"app.loadMoreChart(5)\""), std::string::npos);
    // The old link is replaced, not joined by a second one.
    EXPECT_EQ(occurrences(file, "app.loadMoreChart("), 1u);
    EXPECT_EQ(occurrences(file, "<!--LAST-->"), 1u);
    // One row from the first page and three from the patches.
    EXPECT_EQ(occurrences(file, "app.detailFromChart("), 4u);
    EXPECT_EQ(occurrences(file, "btn-baca"), highlighted);  // appended rows read plainly
    // The first page has this class directly before the handler; once patched, the link no longer
    // does.
    EXPECT_EQ(file.find("btn-more\" onClick"), std::string::npos);

    // A further page with nothing on it still advances the link.
    const Json none = {{"total", 2}, {"data", Json::array()}};
    // Page 5 brings no rows, so the link goes to 6 while the row count stays at 4.
    const std::string patched = patchChartPage(file, ChartKind::TopRead, none, 5, Base);
    EXPECT_NE(patched.find("app.loadMoreChart(6)"), std::string::npos);
    EXPECT_EQ(occurrences(patched, "app.detailFromChart("), 4u);
}

// A chart reloaded after a further page offers the next one; once the list has no further page
// the file hides the button too, with every row and the link as they were.
TEST(ChartPageTest, TheFileSaysWhetherTheListGoesOn) {
    // The two forms of the button's block differ only in the style attribute, which lets the test
    // count each form separately.
    const std::string shownBlock = "<div class=\"row\" id=\"btnMore\">";
    const std::string hiddenBlock = "<div class=\"row\" id=\"btnMore\" style=\"display: none;\">";
    const Json chart = {{"total", 1}, {"data", Json::array({tile("5", "Buku")})}};
    const std::string first = renderChartFirstPage(ChartKind::LastView, clientJson(), chart, Base);
    EXPECT_EQ(occurrences(first, shownBlock), 1u);

    // Closing turns the shown block into the hidden one. Counting the bare id as well makes sure
    // that no second block was added.
    const std::string closed = closeChartPage(first);
    EXPECT_EQ(occurrences(closed, hiddenBlock), 1u);
    EXPECT_EQ(occurrences(closed, "id=\"btnMore\""), 1u);
    std::string reopened = closed;
    // Undoing that one replacement must give back the first page exactly, which proves that
    // closing touched nothing else.
    reopened.replace(reopened.find(hiddenBlock), hiddenBlock.size(), shownBlock);
    EXPECT_EQ(reopened, first);

    const Json more = {{"total", 1}, {"data", Json::array({tile("6", "Lagi")})}};
    // Patches the closed page, not the first one: adding a further page has to show the button
    // again. The row count of 2 confirms that the new row went in as well.
    const std::string patched = patchChartPage(closed, ChartKind::LastView, more, 2, Base);
    EXPECT_EQ(occurrences(patched, shownBlock), 1u);
    EXPECT_EQ(occurrences(patched, "id=\"btnMore\""), 1u);
    EXPECT_EQ(occurrences(patched, "app.detailFromChart("), 2u);
}

}  // namespace
}  // namespace library::pages

namespace library::pages {
namespace {

// A complete book for the detail page. The title needs HTML escaping, the synopsis is markup
// already, and stok and qty differ so that their order in the page can be checked.
Json detailAnswer() {
    return {{"code", "200"},
            {"data",
             {{"id", "42"},
              {"judul", "Jum'at & <Kopi>"},
              {"tahun_terbit", "2020"},
              {"penulis", "Budi"},
              {"penerbit", "Mizan"},
              {"isbn", "978"},
              {"kategori", "Sastra"},
              {"stok", 2},
              {"qty", 3},
              {"sinopsis", "<p><b>Tebal</b></p>"},
              {"cover_file", "http://127.0.0.1:8765/prod/img/cover/c.png"}}}};
}

// The origin decides the middle crumb. From "home" there is none, which leaves two items, Home and
// the title; any other origin in the table adds one between them and makes three.
TEST(DetailPageTest, TheBreadcrumbFollowsWhereTheBookWasOpenedFrom) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"home", ""},
        {"homeSection", "onClick=\"app.backToSection()\">Section</a>"},
        {"category", "onClick=\"app.backToCategory()\">Kategori</a>"},
        {"chart", "onClick=\"app.backToChart()\">History</a>"},
        {"search", "onClick=\"app.backToSearch()\">Pencarian</a>"},
    };
    for (const auto& [from, second] : cases) {
        const std::string page = renderDetailPage(clientJson(), detailAnswer(), from);
        // The searched text has no closing quote, so items with further classes are counted too.
        EXPECT_EQ(occurrences(page, "class=\"breadcrumb-item"), second.empty() ? 2u : 3u) << from;
        EXPECT_NE(page.find(">Jum'at &amp; &lt;Kopi&gt;</li>"), std::string::npos) << from;
        if (!second.empty()) {
            EXPECT_NE(page.find(second), std::string::npos) << from;
        }
    }
    // Origins are matched exactly: "Home" with a capital is not "home". An origin that isn't known
    // drops the whole breadcrumb instead of falling back to a default.
    for (const char* unknown : {"Home", "", "detail"}) {
        const std::string page = renderDetailPage(clientJson(), detailAnswer(), unknown);
        EXPECT_EQ(occurrences(page, "breadcrumb-item"), 0u) << unknown;
    }
}

TEST(DetailPageTest, TheBooksDataSynopsisAndReadButton) {
    const std::string page = renderDetailPage(clientJson(), detailAnswer(), "home");
    // Shows stok before qty, here 2 of 3.
    EXPECT_NE(page.find("<span>:</span> 2/3</td>"), std::string::npos);
    // The synopsis goes in as it is, on its own line, unlike the title, which is escaped.
    EXPECT_NE(page.find("\r\n<p><b>Tebal</b></p>\r\n"), std::string::npos);
    EXPECT_NE(page.find("onClick=\"app.baca('42')\">BACA</button>"), std::string::npos);
    // The colour rules stand between the end of the head and the body.
    const auto headEnd = page.find("</head>");
    const auto rules = page.find(".btn-baca { background-color: #444444; border-color: #444444; }");
    // A text that isn't found gives npos, the largest value of the type. If the rules were
    // missing, the second comparison would fail, so both are needed.
    EXPECT_LT(headEnd, rules);
    EXPECT_LT(rules, page.find("<body>"));

    Json broken = detailAnswer();
    // One null field is enough to fail the page; it is not rendered with a gap.
    broken["data"]["penulis"] = nullptr;
    EXPECT_THROW(renderDetailPage(clientJson(), broken, "home"), PageDataError);
}

// A result page holds ten rows and a started page counts in full: 11 rows need 2 links, 95 need
// 10, none need 0. The current page is marked active if it exists; with 20 rows and page 7 nothing
// is marked.
TEST(SearchPagesTest, PageLinksCoverEveryResultPage) {
    const std::vector<std::tuple<int, int, std::size_t, bool>> cases = {
        // total rows, current page, links, one marked active
        {0, 1, 0, false},
        {10, 1, 1, true},
        {11, 2, 2, true},
        {95, 3, 10, true},
        {20, 7, 2, false}};
    for (const auto& [total, current, links, active] : cases) {
        const Json answer = {{"total_rows", total}, {"data", Json::array()}};
        const std::string page =
            renderSearchResultPage(clientJson(), answer, current, "it's \"<x>\"", "Penulis", Base);
        // The active page is shown without a call, so it is added to the calls found. For 95 rows
        // on page 3 that is 9 calls plus 1.
        EXPECT_EQ(occurrences(page, "app.searchResult(") + (active ? 1 : 0), links) << total;
        EXPECT_EQ(occurrences(page, "<li class=\"active\">"), active ? 1u : 0u) << total;
        EXPECT_NE(page.find("( Found : " + std::to_string(total) + " Records )"),
                  std::string::npos);
        // With 10 rows the single page is the active one, so there is no call whose arguments
        // could be checked.
        if (links > (active ? 1u : 0u)) {
            // The link repeats the field and the keyword unchanged.
            EXPECT_NE(page.find("app.searchResult('it\\'s &quot;&lt;x&gt;&quot;','Penulis',"),
                      std::string::npos);
        }
        // In the heading the apostrophe stays plain, as this text is only escaped for HTML. In the
        // links above it also gets a backslash for the script string.
        EXPECT_NE(page.find("Hasil Pencarian : it's &quot;&lt;x&gt;&quot;"), std::string::npos);
    }
}

// A sentence hit carries two page values: halaman is the printed number, shown as "IV", while
// hal_idx is the position passed to the reader, here 3. The excerpt comes with its mark tags and
// must keep them.
TEST(SearchPagesTest, SentenceRowsOpenTheBookAtTheHitsPage) {
    const Json answer = {{"total_rows", 12},
                         {"data", Json::array({{{"id", "4"},
                                                {"img", "c.png"},
                                                {"judul", "Kafé & Kopi"},
                                                {"halaman", "IV"},
                                                {"hal_txt", "a <mark>gotong royong</mark> b"},
                                                {"hal_idx", 3}}})}};
    const std::string page =
        renderSentenceResultPage(clientJson(), answer, 1, "gotong royong", Base);
    EXPECT_NE(page.find("app.bacaKalimat('4','3')"), std::string::npos);
    // The same row also offers the book's detail page, which takes the id alone.
    EXPECT_NE(page.find("app.detailFromSearch('4')"), std::string::npos);
    EXPECT_NE(page.find("Halaman : IV"), std::string::npos);
    EXPECT_NE(page.find("a <mark>gotong royong</mark> b"), std::string::npos);
    // 12 hits make two pages; page 1 is the current one, so the call to look for is the one for
    // page 2.
    EXPECT_NE(page.find("app.searchResult('gotong royong','Kalimat',2)"), std::string::npos);
    EXPECT_NE(page.find("( Found 12 Records)"), std::string::npos);
    // The bare file name from the answer is completed with the base address and the cover folder.
    EXPECT_NE(page.find("http://127.0.0.1:8765/prod/img/cover/c.png"), std::string::npos);
}

}  // namespace
}  // namespace library::pages
