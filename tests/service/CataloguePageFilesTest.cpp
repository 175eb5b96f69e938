// The catalogue's page generators on the service context: what each writes, what the view is
// asked to do, and the error box of a page that cannot be built.
#include <gtest/gtest.h>

#include <set>

#include "service/FoliraLib.h"
#include "tests/service/ServiceFixture.h"
#include "tests/support/RecordingBrowserView.h"

namespace library::testing {
namespace {

using Operation = RecordingBrowserView::Operation;

// Seeds the service's answer fields by hand instead of scripting replies, then looks at three
// outlets: the page files under dataPath(), the calls recorded in view and the error boxes
// recorded in dialogs.
class CataloguePageFiles : public ServiceTest {
protected:
    void SetUp() override {
        // The base fixture builds service in a member initialiser, so it already exists here and
        // its partner settings can be in place before a test renders.
        ServiceTest::SetUp();
        service->ClientJson = Json::parse(R"({"code":"200","data":{"warna_header":"#111",
            "warna_button_login":"#222","warna_hover_button_login":"#333",
            "warna_hover_baca":"#444","logo":"l.png","logo_login":"m.png","nama":"P"}})");
    }

    // Builds a list answer whose ids run from "0" to count - 1. The claimed total is set
    // separately from the number of rows, so rows(0, 0) stands for a page past the end.
    static Json rows(int count, int total) {
        // Starting from an explicit array keeps "data" as [] when count is 0; a
        // default-constructed Json would be null.
        Json data = Json::array();
        for (int i = 0; i < count; ++i) {
            data.push_back({{"id_konten", std::to_string(i)},
                            {"img", "c.png"},
                            {"judul", "J"},
                            {"penulis", "A"},
                            {"penerbit", "P"},
                            {"isbn", "I"},
                            {"sinopsis", "S"},
                            {"stok", 1},
                            {"qty", 1},
                            {"nilai_rate", 3}});
        }
        return {{"code", "200"}, {"total", total}, {"data", data}};
    }

    RecordingBrowserView view;
};

TEST_F(CataloguePageFiles, EachPageIsWrittenAndLoadedByItsFileUrl) {
    service->HomeDetailJson = rows(2, 2);
    service->CategoryContentJson = rows(1, 1);
    service->SubCategoryContentJson = rows(1, 1);
    service->CategoryJson = Json{{"data_departemen", Json::array()}};
    // Just an id and a title: the page must be built without an error box although the other
    // detail fields are absent.
    service->DetailContentJson = Json{{"data", {{"id", "7"}, {"judul", "Buku"}}}};
    service->SearchContentJson = Json{{"total_rows", 0}, {"data", Json::array()}};
    // The lambdas capture by reference and run only in the loop below, after every answer has been
    // seeded.
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[&] { service->renderHomeDetailHtmlFile(view, "Seksi"); }, "index_detail.html"},
        {[&] { service->renderCategoryHtmlFile(view); }, "category.html"},
        {[&] { service->renderCategoryContent(view, "Sastra"); }, "category_detail.html"},
        {[&] { service->renderSubCategoryContent(view, "Puisi"); }, "subCategoryDetail.html"},
        {[&] { service->renderDetailContent(view, "home"); }, "detail.html"},
        {[&] { service->renderSearchResult(view, 1, "kopi", "Semua"); }, "search_result.html"},
        {[&] { service->renderSearchKalimatResult(view, 1, "kopi"); },
         "search_kalimat_result.html"},
    };
    // The nonce of a page file: fresh, random, base64 of 16 bytes.
    const auto nonceOf = [](const std::string& page) {
        // For 'nonce-abc' the prefix takes 7 characters and the closing quote sits at index 10, so
        // the length is 10 - 0 - 7 = 3. A page without a nonce yields an empty string, which fails
        // the size check.
        const std::string start = "'nonce-";
        const auto at = page.find(start);
        return at == std::string::npos
                   ? std::string()
                   : page.substr(at + start.size(),
                                 page.find('\'', at + start.size()) - at - start.size());
    };
    // Shared by all the pages, so a nonce reused between two different files is caught as well.
    std::set<std::string> nonces;
    for (const auto& [render, file] : cases) {
        render();
        EXPECT_TRUE(view.lastLoadedUrl().ends_with("/" + file)) << file;
        const std::string page = readBytes(dataPath() / file);
        EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\r\n")) << file;
        // Every page file carries its policy, with a nonce no other generation had.
        const std::string nonce = nonceOf(page);
        // Base64 turns 16 bytes into 6 groups of 4 characters, padding included, which makes 24.
        EXPECT_EQ(nonce.size(), 24u) << file;
        EXPECT_TRUE(nonces.insert(nonce).second) << file;
        render();
        EXPECT_NE(nonceOf(readBytes(dataPath() / file)), nonce) << file;
    }
    EXPECT_TRUE(dialogs.shown().empty());
}

// The three steps build on each other: page 1 creates the file, page 2 patches it, and the empty
// page 3 closes it. They share one view, so the call indices count from the first render.
TEST_F(CataloguePageFiles, ChartPagesAreWrittenOncePatchedAfterwardsAndHiddenAtTheEnd) {
    service->ChartContentJson = rows(10, 10);
    service->renderTopChart(view, 1);
    ASSERT_EQ(view.calls().size(), 1u);
    EXPECT_TRUE(view.lastLoadedUrl().ends_with("/topChart.html"));

    service->renderTopChart(view, 2);
    const auto patched = readBytes(dataPath() / "topChart.html");
    // With page 2 in place, the button in the file has to ask for page 3.
    EXPECT_NE(patched.find("app.loadMoreChart(3)"), std::string::npos);
    ASSERT_EQ(view.calls().size(), 3u);
    EXPECT_EQ(view.calls()[1].operation, Operation::Reload);
    EXPECT_EQ(view.calls()[2],
              (RecordingBrowserView::Call{Operation::ExecuteScript, "$(\"#btnMore\").show()"}));

    // The rows stay as they were; the button is hidden in the view and in the file, so a reload
    // still on its way cannot bring it back.
    service->ChartContentJson = rows(0, 0);
    service->renderTopChart(view, 3);
    // The expected file is the one saved after page 2 with a single tag changed. Comparing whole
    // files also catches rows that were added, lost or reordered.
    std::string closed = patched;
    const std::string shownBlock = "<div class=\"row\" id=\"btnMore\">";
    ASSERT_NE(closed.find(shownBlock), std::string::npos);
    closed.replace(closed.find(shownBlock), shownBlock.size(),
                   "<div class=\"row\" id=\"btnMore\" style=\"display: none;\">");
    EXPECT_EQ(readBytes(dataPath() / "topChart.html"), closed);
    EXPECT_EQ(view.calls().back(),
              (RecordingBrowserView::Call{Operation::ExecuteScript, "$(\"#btnMore\").hide()"}));
    EXPECT_TRUE(dialogs.shown().empty());
}

// Four renders fail for different reasons, and the boxes are checked in the order of the calls.
// The spacing around the colon differs between tags and is part of what is compared.
TEST_F(CataloguePageFiles, APageThatCannotBeBuiltShowsItsTagAndLeavesTheView) {
    // The title is present but null, unlike the seeded answer of a page that can be built.
    service->DetailContentJson = Json{{"data", {{"id", "7"}, {"judul", nullptr}}}};
    service->renderDetailContent(view, "home");
    service->renderLastView(view, 2);  // no chart answer, no chart file
    service->ChartContentJson = rows(1, 1);
    service->renderLastRead(view, 2);  // no chart file to patch
    service->CategoryJson.reset();
    service->renderDept(view, "1");

    const auto texts = dialogs.texts();
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_TRUE(texts[0].starts_with("Error Exception #2764 : ")) << texts[0];
    EXPECT_TRUE(texts[1].starts_with("Error Exception #2280: ")) << texts[1];
    EXPECT_TRUE(texts[2].starts_with("Error Exception #2289 : ")) << texts[2];
    EXPECT_TRUE(texts[3].starts_with("Error Exception #1187 : ")) << texts[3];
    // A failed render must not load, reload or script anything, so the page already on screen
    // stays.
    EXPECT_TRUE(view.calls().empty());
}

}  // namespace
}  // namespace library::testing
