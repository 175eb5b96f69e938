// What the detail page, both search result pages and the two header variants send when the member
// clicks: the generated pages in a real view with the script bridge, one click per case.
#include <gtest/gtest.h>

#include <QUrl>
#include <QWebEnginePage>
#include <string>
#include <vector>

#include "pages/DetailPage.h"
#include "pages/HomePage.h"
#include "pages/SearchPages.h"
#include "service/PageFiles.h"
#include "tests/app/PageContract.h"
#include "tests/support/EventLoop.h"

namespace library {
namespace {

using testing::waitUntil;
using S = std::string;

// A loopback address, so whatever a rendered page requests from it stays on the test machine. The
// detail page is rendered without it.
constexpr std::string_view Base = "http://127.0.0.1:9";
// Must reach the client unchanged from the keyword field and from the page links.
const S kKeyword = "Jum'at \"kutip\" <b> & ü";

// The id is text here, and the read button must send that same text back, so "42" has to change
// together with the expected baca message.
Json detailAnswer() {
    return {{"code", "200"},
            {"data",
             {{"id", "42"},
              {"judul", "Buku"},
              {"sinopsis", "<p>Isi</p>"},
              {"stok", 1},
              {"qty", 2},
              {"cover_file", "img/loading.jpg"}}}};
}

// One row is enough for the tile click, which must send the id_konten value 77. total_rows is set
// well above that single row because the test also clicks page links 1 and 3 around current page
// 2.
Json wordAnswer() {
    return {{"code", "200"},
            {"total_rows", 25},
            {"data", Json::array({{{"id_konten", "77"},
                                   {"img", "c.png"},
                                   {"judul", "Kopi"},
                                   {"penulis", "A"},
                                   {"stok", 1},
                                   {"qty", 1},
                                   {"nilai_rate", 3}}})}};
}

// Unlike the word answer, the row is keyed by id. hal_idx is the number 11, yet the read button is
// expected to send it as the text "11". It is this index that travels, not halaman, which is "12".
Json sentenceAnswer() {
    return {{"code", "200"},
            {"total_rows", 25},
            {"data", Json::array({{{"id", "88"},
                                   {"img", "c.png"},
                                   {"judul", "Teh"},
                                   {"halaman", "12"},
                                   {"hal_txt", "a <mark>b</mark>"},
                                   {"hal_idx", 11}}})}};
}

// One case of a click test. The description is held as a bare pointer, so it must refer to text
// that outlives the case; the cases here use string literals.
struct Click {
    const char* what;
    QString script;  // clicks one element
    // The message name followed by its arguments in order; {"back", {}} means that no argument may
    // arrive. Ids are expected as text and page numbers as 32-bit integers.
    ProcessMessage expected;
};

// Only the first match in the document is clicked. The selector lands between double quotes in the
// script, so it must not contain one itself. If nothing matches, the script stops on null, no
// message is sent and expectClicks fails while waiting.
QString clickOn(const QString& selector) {
    return QStringLiteral("document.querySelector(\"%1\").click();").arg(selector);
}

// Chooses a filter link by its label.
QString choose(const QString& label) {
    // The whole link text must equal the label, and the label must not contain an apostrophe,
    // which would end the script's string. Taking [0] gives the plain DOM element, so click() is
    // the browser's own and also follows the href, which jQuery's click() does not do for links.
    return QStringLiteral(
               "$('.search-panel .dropdown-menu a').filter(function () { return $(this).text() "
               "=== '%1'; })[0].click();")
        .arg(label);
}

// Chooses a filter link, then presses the search icon.
QString filterThenSubmit(const QString& label) {
    // Both statements run as one script, so the label is already chosen when the icon is clicked.
    // The semicolon that ends the choose() text is what lets the two be joined.
    return choose(label) + QStringLiteral("$('.icon-search')[0].click();");
}

// Adds the click loop to the base fixture: the rendered HTML is written under the service's data
// path, loaded into the view and clicked by script, and the resulting message is read from the
// received list.
class PageContracts : public testing::PageContractTest {
protected:
    // Loads the page afresh for every click, so a link that navigates cannot disturb the next.
    void expectClicks(std::string_view file, const std::string& html,
                      const std::vector<Click>& clicks) {
        // Written once and then reloaded for each click. The URL below is built from the same data
        // path and file name, so the two calls must stay in step.
        page_files::write(service.DataPath(), file, html);
        const QUrl url(QString::fromStdString(page_files::url(service.DataPath(), file)));
        for (const Click& click : clicks) {
            SCOPED_TRACE(click.what);
            // A fatal failure in this helper leaves only the helper. The remaining clicks are
            // skipped, but the calling test goes on, so the breadcrumb test still tries its next
            // origin.
            ASSERT_TRUE(load(url));
            // The page's ready handlers have run once jQuery reports the document complete.
            ASSERT_TRUE(
                waitUntil([&] { return evaluate("document.readyState === 'complete'").toBool(); }));
            // Cleared after the load and before the click, so messages sent while the page was
            // starting up are not counted as the click's result.
            received.clear();
            // runJavaScript returns before the script has run, so the message has to be waited for
            // rather than read straight away.
            view.page()->runJavaScript(click.script);
            ASSERT_TRUE(waitUntil([&] { return !received.empty(); }));
            // Give a second message (a wrong double binding) the time to arrive.
            waitUntil([] { return false; }, std::chrono::milliseconds(50));
            ASSERT_EQ(received.size(), 1u);
            // A wrong name shows up here by itself, whereas the comparison below fails for a wrong
            // name and for wrong arguments alike.
            EXPECT_EQ(received.front().name, click.expected.name);
            EXPECT_EQ(received.front(), click.expected);
        }
    }
};

TEST_F(PageContracts, DetailPageBreadcrumbsAndReadButton) {
    // Pairs the origin given to the renderer with the message expected from the last crumb. With
    // "chart" the first crumb sends back and the last sends backToChart; with "home" both send
    // back.
    const std::pair<const char*, const char*> crumbs[] = {
        {"home", "back"},         {"homeSection", "backToSection"}, {"category", "backToCategory"},
        {"chart", "backToChart"}, {"search", "backToSearch"},
    };
    // The origin is fixed when the page is rendered, so each one needs its own HTML. The read
    // button must send the same message whatever the origin.
    for (const auto& [from, back] : crumbs) {
        SCOPED_TRACE(from);
        expectClicks(pages::kDetailPageFile,
                     pages::renderDetailPage(testing::clientContextAnswer(), detailAnswer(), from),
                     {
                         {"first crumb", clickOn(".breadcrumb-item a"), {"back", {}}},
                         {"last crumb before the title",
                          QStringLiteral("$('.breadcrumb-item a').last()[0].click();"),
                          {back, {}}},
                         {"read button", clickOn(".btn-baca"), {"baca", {S("42")}}},
                     });
    }
}

TEST_F(PageContracts, WordSearchPage) {
    // Rendered as page 2 of a search in Penerbit. The page links must repeat that field with their
    // own page number, while a new submit asks for page 1 with the label chosen in the form.
    const std::string html = pages::renderSearchResultPage(
        testing::clientContextAnswer(), wordAnswer(), 2, kKeyword, "Penerbit", Base);
    expectClicks(pages::kSearchResultFile, html,
                 {
                     {"home crumb", clickOn(".breadcrumb-item a"), {"back", {}}},
                     {"tile", clickOn(".list-item a"), {"detailFromSearch", {S("77")}}},
                     {"page link 1 repeats keyword and field",
                      clickOn(".pagination li:nth-child(1) a"),
                      {"searching", {kKeyword, S("Penerbit"), std::int32_t{1}}}},
                     {"page link 3",
                      clickOn(".pagination li:nth-child(3) a"),
                      {"searching", {kKeyword, S("Penerbit"), std::int32_t{3}}}},
                     {"account", clickOn(".login-list li:nth-child(1) a"), {"account", {}}},
                     {"logout", clickOn(".login-list li:nth-child(3) a"), {"logout", {}}},
                     // The label starts as "Semua" whatever field the results are for.
                     {"submit with the first label",
                      QStringLiteral("$('#submitSearch').submit();"),
                      {"searching", {kKeyword, S("Semua"), std::int32_t{1}}}},
                     {"Penulis",
                      filterThenSubmit("Penulis"),
                      {"searching", {kKeyword, S("Penulis"), std::int32_t{1}}}},
                     {"Penerbit",
                      filterThenSubmit("Penerbit"),
                      {"searching", {kKeyword, S("Penerbit"), std::int32_t{1}}}},
                     {"ISBN",
                      filterThenSubmit("ISBN"),
                      {"searching", {kKeyword, S("ISBN"), std::int32_t{1}}}},
                     {"Kalimat",
                      filterThenSubmit("Kalimat"),
                      {"searching", {kKeyword, S("Kalimat"), std::int32_t{1}}}},
                     {"Semua after another",
                      choose("Penulis") + filterThenSubmit("Semua"),
                      {"searching", {kKeyword, S("Semua"), std::int32_t{1}}}},
                 });
}

TEST_F(PageContracts, SentenceSearchPage) {
    // No field is passed to this renderer. Its page links and its untouched search form both send
    // Kalimat, whereas the form on the word page starts from Semua.
    const std::string html = pages::renderSentenceResultPage(testing::clientContextAnswer(),
                                                             sentenceAnswer(), 1, kKeyword, Base);
    expectClicks(
        pages::kSentenceResultFile, html,
        {
            {"home crumb", clickOn(".breadcrumb-item a"), {"back", {}}},
            {"row title", clickOn(".title-books a"), {"detailFromSearch", {S("88")}}},
            {"read button", clickOn(".list-chart-row button"), {"bacaKalimat", {S("88"), S("11")}}},
            {"page link 2",
             clickOn(".pagination li:nth-child(2) a"),
             {"searching", {kKeyword, S("Kalimat"), std::int32_t{2}}}},
            {"submit with the first label",
             QStringLiteral("$('.icon-search')[0].click();"),
             {"searching", {kKeyword, S("Kalimat"), std::int32_t{1}}}},
            {"Semua",
             filterThenSubmit("Semua"),
             {"searching", {kKeyword, S("Semua"), std::int32_t{1}}}},
            {"Penulis",
             filterThenSubmit("Penulis"),
             {"searching", {kKeyword, S("Penulis"), std::int32_t{1}}}},
            {"account", clickOn(".login-list li:nth-child(1) a"), {"account", {}}},
        });
}

TEST_F(PageContracts, HomeHeaderFilterLinksAndSubmit) {
    // Both answers succeed with empty lists, because the clicks below need only the header's
    // search form.
    const Json banners = {{"code", "200"}, {"data", Json::array()}};
    const Json home = {{"code", "200"}, {"count", 0}, {"total", 0}, {"data", Json::array()}};
    const std::string html =
        pages::renderHomePage(testing::clientContextAnswer(), banners, home, Base, 2);
    std::vector<Click> clicks;
    // The keyword is filled in by each script because expectClicks reloads the page before every
    // click, which discards what an earlier case typed or chose.
    for (const char* label : {"Penulis", "Penerbit", "ISBN", "Semua", "Kalimat"}) {
        clicks.push_back({label,
                          QStringLiteral("$('#keyword').val('kopi');") +
                              filterThenSubmit(QString::fromLatin1(label)),
                          {"searching", {S("kopi"), S(label), std::int32_t{1}}}});
    }
    // No filter is chosen here, so the expected field is the home header's starting label, Semua.
    // The form's submit event is triggered directly instead of through a key press.
    clicks.push_back({"Enter in the keyword field",
                      QStringLiteral("$('#keyword').val('teh'); $('#submitSearch').submit();"),
                      {"searching", {S("teh"), S("Semua"), std::int32_t{1}}}});
    expectClicks(pages::kHomePageFile, html, clicks);
}

}  // namespace
}  // namespace library
