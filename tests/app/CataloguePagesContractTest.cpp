// The section detail, category, category content and chart pages as the service context
// generates them, loaded from the data folder into a real view with the script bridge: every
// clickable element delivers its `app` message with its arguments, awkward values unchanged.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "service/FoliraLib.h"
#include "tests/app/PageContract.h"
#include "tests/support/EventLoop.h"

namespace library {
namespace {

using testing::message;
using testing::waitUntil;
using S = std::string;

// Values a page must hand back exactly as the service sent them.
const S kQuoteId = "k'7\\";
const S kTrickyName = "Jum'at \\ \"kutip\" <b> & ü";

Json tile(const S& id, const S& title) {
    return {{"id_konten", id}, {"img", "c.png"}, {"judul", title}, {"penulis", "A"},
            {"stok", 1},       {"qty", 2},       {"nilai_rate", 4}};
}

Json chartRow(const S& id) {
    Json row = tile(id, "Buku " + id);
    row.update(Json{{"penerbit", "P"}, {"isbn", "I"}, {"sinopsis", "<i>s</i>"}});
    return row;
}

Json chartAnswer(std::vector<S> ids) {
    Json rows = Json::array();
    for (const S& id : ids) {
        rows.push_back(chartRow(id));
    }
    return {{"code", "200"}, {"total", rows.size()}, {"data", rows}};
}

Json menu() {
    const auto sub = [](S id, S name) {
        return Json{{"id_sub_kategori", id}, {"nama_sub_kategori", name}};
    };
    return {
        {"code", "200"},
        {"data_departemen",
         Json::array({
             {{"id_departemen", "3"},
              {"nama_departemen", "BUKU NON KOLEKSI"},
              {"total_kategori", 1},
              {"data_kategori",
               Json::array({{{"id_kategori", "30"},
                             {"nama_kategori", "Arsip"},
                             {"data_sub_kategori", Json::array({sub("300", "Surat")})}}})}},
             {{"id_departemen", "1"},
              {"nama_departemen", "BUKU UMUM"},
              {"total_kategori", 1},
              {"data_kategori", Json::array({{{"id_kategori", kQuoteId},
                                              {"nama_kategori", kTrickyName},
                                              {"data_sub_kategori",
                                               Json::array({sub("100", "Akun'tansi \\ 2")})}}})}},
         })}};
}

class CataloguePagesContract : public testing::PageContractTest {
protected:
    // Loads what the generator last loaded into its view, as the real view would.
    bool showGenerated() {
        // jQuery and the page's own ready code have run.
        return loadGenerated() &&
               waitUntil([&] { return evaluate("typeof $ === 'function'").toBool(); });
    }
    // Clicks every element with a click handler inside `scope`, in document order, with the
    // browser's own navigation suppressed, and returns the messages that arrive.
    std::vector<ProcessMessage> clickAll(const QString& scope, std::size_t expected) {
        received.clear();
        const int clicked =
            evaluate(
                "document.addEventListener('click', function (e) { e.preventDefault(); }, true);"
                "(function () { var all = document.querySelectorAll('" +
                scope +
                " [onclick]'); for (var i = 0; i < all.length; ++i) all[i].click(); "
                "return all.length; })()")
                .toInt();
        EXPECT_EQ(static_cast<std::size_t>(clicked), expected);
        waitUntil([&] { return received.size() >= expected; });
        // Anything late would show up here too.
        waitUntil([] { return false; }, std::chrono::milliseconds(200));
        return received;
    }
};

TEST_F(CataloguePagesContract, SectionAndContentPagesOpenTheirBooksAndGoBack) {
    service.HomeDetailJson =
        Json{{"code", "200"}, {"data", Json::array({tile(kQuoteId, "A"), tile("9", "B")})}};
    service.CategoryContentJson = service.HomeDetailJson;
    service.SubCategoryContentJson = service.HomeDetailJson;
    struct Case {
        std::function<void()> generate;
        std::vector<ProcessMessage> expected;
    };
    const std::vector<Case> cases = {
        {[&] { service.renderHomeDetailHtmlFile(recorder, kTrickyName); },
         {message("back"), message("detailFromSection", {kQuoteId}),
          message("detailFromSection", {S("9")})}},
        {[&] { service.renderCategoryContent(recorder, kTrickyName); },
         {message("back"), message("backKategori"), message("detailFromCategory", {kQuoteId}),
          message("detailFromCategory", {S("9")})}},
        {[&] { service.renderSubCategoryContent(recorder, kTrickyName); },
         {message("back"), message("backKategori"), message("detailFromCategory", {kQuoteId}),
          message("detailFromCategory", {S("9")})}},
    };
    for (const Case& c : cases) {
        c.generate();
        ASSERT_TRUE(showGenerated()) << recorder.lastLoadedUrl();
        EXPECT_EQ(evaluate("$('h2.title-section').text()").toString().toStdString(), kTrickyName);
        EXPECT_EQ(clickAll("body", c.expected.size()), c.expected) << recorder.lastLoadedUrl();
    }
    EXPECT_TRUE(dialogs.texts().empty());
}

TEST_F(CataloguePagesContract, TheCategoryPageAndADepartmentSwitchDeliverTheirCalls) {
    service.CategoryJson = menu();
    service.renderCategoryHtmlFile(recorder);
    ASSERT_TRUE(showGenerated());
    // The first department's boxes, although the selector does not list it.
    EXPECT_EQ(clickAll("body", 3),
              (std::vector{message("back"),
                           message("kategoriKonten", {S("3"), S("30"), S("1"), S("Arsip")}),
                           message("subKategoriKonten", {S("3"), S("300"), S("1"), S("Surat")})}));

    // The searchable selector sends the chosen department.
    received.clear();
    evaluate("$('.select-category').val('1').trigger('change'); 0");
    ASSERT_TRUE(waitUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received.front(), message("changeDept", {S("1"), S("BUKU UMUM")}));

    // The switch script from the service context, run in the page, gives working links.
    recorder.clear();
    service.renderDept(recorder, "1");
    const auto calls = recorder.calls();
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls.front().operation, testing::RecordingBrowserView::Operation::ExecuteScript);
    evaluate(QString::fromStdString(calls.front().argument) + " 0");
    EXPECT_EQ(evaluate("$('#categoryContainer h3 a').text()").toString().toStdString(),
              kTrickyName);
    EXPECT_EQ(clickAll("#categoryContainer", 2),
              (std::vector{
                  message("kategoriKonten", {S("1"), kQuoteId, S("1"), kTrickyName}),
                  message("subKategoriKonten", {S("1"), S("100"), S("1"), S("Akun'tansi \\ 2")})}));

    // An unknown department empties the grid.
    recorder.clear();
    service.renderDept(recorder, "99");
    evaluate(QString::fromStdString(recorder.calls().at(0).argument) + " 0");
    EXPECT_EQ(evaluate("$('#categoryContainer').children().length").toInt(), 0);
    EXPECT_TRUE(dialogs.texts().empty());
}

TEST_F(CataloguePagesContract, EveryChartPageDeliversItsCallsBeforeAndAfterLoadMore) {
    struct Case {
        void (TFoliraLib::*render)(IBrowserView&, int);
        S loadMore;
    };
    const Case cases[] = {
        {&TFoliraLib::renderTopChart, "loadMoreChart"},
        {&TFoliraLib::renderLastRead, "loadMoreLastRead"},
        {&TFoliraLib::renderLastView, "loadMoreLastView"},
    };
    service.ClientJson = testing::clientContextAnswer();
    // The header's search icon submits the search form; then the account menu.
    const std::vector<ProcessMessage> header = {
        message("searching", {S(), S("Semua"), std::int32_t{1}}), message("account"),
        message("logout"), message("back")};
    const auto rowCalls = [](const S& id) {
        return std::vector{message("detailFromChart", {id}), message("bacaSection", {id})};
    };
    for (const Case& c : cases) {
        service.ChartContentJson = chartAnswer({kQuoteId});
        (service.*c.render)(recorder, 1);
        ASSERT_TRUE(showGenerated());
        std::vector<ProcessMessage> expected = header;
        for (const auto& call : rowCalls(kQuoteId)) {
            expected.push_back(call);
        }
        expected.push_back(message(c.loadMore, {std::int32_t{2}}));
        EXPECT_EQ(clickAll("body", expected.size()), expected) << c.loadMore;

        // Page 2 spliced in: its rows and a link asking for page 3.
        service.ChartContentJson = chartAnswer({"20", "21"});
        (service.*c.render)(recorder, 2);
        ASSERT_TRUE(showGenerated());
        expected.pop_back();
        for (const S id : {"20", "21"}) {
            for (const auto& call : rowCalls(id)) {
                expected.push_back(call);
            }
        }
        expected.push_back(message(c.loadMore, {std::int32_t{3}}));
        EXPECT_EQ(clickAll("body", expected.size()), expected) << c.loadMore;
    }
    EXPECT_TRUE(dialogs.texts().empty());
}

}  // namespace
}  // namespace library
