// Section detail, category, category content and chart pages.
#include <gtest/gtest.h>

#include "pages/BookListPages.h"
#include "pages/CategoryPage.h"
#include "pages/ChartPage.h"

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

Json tile(const std::string& id, const std::string& title) {
    return {{"id_konten", id}, {"img", "c.png"}, {"judul", title}, {"penulis", "A"},
            {"stok", 1},       {"qty", 2},       {"nilai_rate", 4}};
}

Json clientJson() {
    return {{"code", "200"},
            {"data",
             {{"warna_header", "#111111"},
              {"warna_button_login", "#222222"},
              {"warna_hover_button_login", "#333333"},
              {"warna_hover_baca", "#444444"},
              {"logo", "logo.png"},
              {"logo_login", "login.png"},
              {"nama", "Perpustakaan"}}}};
}

TEST(BookListPagesTest, GridPagesShowTheirTitleLiterallyOverTheTiles) {
    struct Case {
        std::string page;
        std::string_view openFunction;
        std::string_view secondCrumb;  // empty: none
    };
    const Json answer = {{"data", Json::array({tile("7", "Hukum & Adat"), tile("9", "B")})}};
    const Json empty = {{"data", Json::array()}};
    const std::string title = "Sejarah & <Budaya>";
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
        EXPECT_EQ(occurrences(c.page, "list-item-wrap"), 2u);
        EXPECT_NE(c.page.find("onClick=\"app.back()\">Home</a>"), std::string::npos);
        if (!c.secondCrumb.empty()) {
            EXPECT_NE(c.page.find(c.secondCrumb), std::string::npos);
        }
        EXPECT_NE(c.page.find("Hukum &amp; Adat"), std::string::npos);
        EXPECT_EQ(c.page.find("\n", 0), c.page.find("\r\n") + 1);  // CR LF lines
    }
    const std::string frame = renderSectionDetailPage(empty, "Kosong", Base);
    EXPECT_EQ(occurrences(frame, "list-item-wrap"), 0u);
    EXPECT_EQ(occurrences(frame, "Kosong"), 2u);
}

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

TEST(CategoryPageTest, TheSelectorFiltersButTheFirstDepartmentsBoxesShow) {
    const std::string page = renderCategoryPage(menu());
    // Only "BUKU UMUM" passes the filter.
    EXPECT_EQ(occurrences(page, "<option "), 1u);
    EXPECT_NE(page.find("<option value=\"1\">BUKU UMUM</option>"), std::string::npos);
    // The boxes are those of the answer's first department, unlisted as it is.
    EXPECT_NE(page.find("app.kategoriKonten('30','1','3','Arsip');"), std::string::npos);
    EXPECT_EQ(page.find("Sastra"), std::string::npos);
    EXPECT_NE(page.find("app.changeDept(id,text);"), std::string::npos);
    EXPECT_NE(page.find("<ul>\r\n</ul>"), std::string::npos);  // a category without sub-categories
}

TEST(CategoryPageTest, ADepartmentSwitchIsOneWorkingScriptLine) {
    const auto script = departmentSwitchScript(menu(), "1");
    ASSERT_TRUE(script.has_value());
    EXPECT_EQ(script->rfind("$(\"#categoryContainer\").html('", 0), 0u);
    EXPECT_EQ(script->find('\n'), std::string::npos);
    // The handler argument is escaped for the script, then for HTML, then the whole fragment
    // once more for the string of the replacing script; no ";" after the calls.
    EXPECT_NE(script->find("app.kategoriKonten(\\'10\\',\\'1\\',\\'1\\',\\'Jum\\\\\\'at \\\\\\\\ "
                           "Ekonomi\\')\">"),
              std::string::npos)
        << *script;
    EXPECT_NE(script->find("app.subKategoriKonten(\\'100\\'"), std::string::npos);
    EXPECT_EQ(script->find(";\">"), std::string::npos);

    EXPECT_EQ(*departmentSwitchScript(menu(), "99"), "$(\"#categoryContainer\").html('');");
    EXPECT_FALSE(departmentSwitchScript(Json{{"data_departemen", Json::array()}}, "1"));
}

TEST(ChartPageTest, TheFirstPageDiffersByKind) {
    Json row = tile("5", "Buku");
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
    EXPECT_EQ(occurrences(top, "\r\n<!--LAST-->\r\n"), 1u);
}

TEST(ChartPageTest, FurtherPagesAdvanceTheLinkAndKeepOneMarker) {
    const Json chart = {{"total", 1}, {"data", Json::array({tile("5", "Buku")})}};
    std::string file = renderChartFirstPage(ChartKind::TopRead, clientJson(), chart, Base);
    const auto highlighted = occurrences(file, "btn-baca");
    for (int page = 2; page <= 4; ++page) {
        const Json more = {{"total", 1}, {"data", Json::array({tile(std::to_string(page), "X")})}};
        file = patchChartPage(file, ChartKind::TopRead, more, page, Base);
    }
    EXPECT_NE(file.find("onClick=\"app.loadMoreChart(5)\""), std::string::npos);
    EXPECT_EQ(occurrences(file, "app.loadMoreChart("), 1u);
    EXPECT_EQ(occurrences(file, "<!--LAST-->"), 1u);
    EXPECT_EQ(occurrences(file, "app.detailFromChart("), 4u);
    EXPECT_EQ(occurrences(file, "btn-baca"), highlighted);  // appended rows read plainly
    EXPECT_EQ(file.find("btn-more\" onClick"), std::string::npos);

    // A further page with nothing on it still advances the link.
    const Json none = {{"total", 2}, {"data", Json::array()}};
    const std::string patched = patchChartPage(file, ChartKind::TopRead, none, 5, Base);
    EXPECT_NE(patched.find("app.loadMoreChart(6)"), std::string::npos);
    EXPECT_EQ(occurrences(patched, "app.detailFromChart("), 4u);
}

}  // namespace
}  // namespace library::pages
