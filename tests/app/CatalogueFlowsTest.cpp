// The section detail, categories, category contents and the three charts of the main window
// against the real reference service, in real browser views: each list opens, each back path
// shows the view as it was without a request, and every completion meets "Auth Failed" and a
// failing service.
#include <gtest/gtest.h>

#include <QMetaObject>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/ClientShell.h"
#include "app/FormMain.h"
#include "flows/CatalogueRequest.h"
#include "service/BrowserView.h"
#include "service/FoliraLib.h"
#include "tests/app/ClientRun.h"
#include "tests/app/ClientSuite.h"
#include "tests/server/ServiceProcess.h"
#include "tests/support/EventLoop.h"
#include "tests/support/IsolatedEnvironment.h"
#include "tests/support/RecordingDialogs.h"

namespace library {
namespace {

using reference_service::testing::DemoEmail;
using reference_service::testing::DemoPassword;
using reference_service::testing::ServiceProcess;
using testing::runPostedEvents;
using testing::waitUntil;
using View = BrowserViewId;

// Upper limit for waits that hang on an answer of the service or on a page load. Waits without it
// use the default limit of waitUntil.
constexpr auto kPatience = std::chrono::seconds(20);

// Counts by searching again one character after the start of the last match, so overlapping
// matches count too: "aa" is found twice in "aaa".
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// One run of the client against a service, logged in as the demo member with its home page.
class CatalogueRun : public testing::ClientRun {
public:
    // Keeps a reference to the service process for its log, so that process has to outlive the
    // run.
    explicit CatalogueRun(const ServiceProcess& service)
        : ClientRun(service.baseUrl(), "catalogue-run"), service_(service) {}
    // Stops at the first step that fails. A dialog shown on the way also counts as a failure, so a
    // true result means a login that raised no box.
    bool startAndLogIn() {
        return startAndShowLogin() && logInToHomePage(DemoEmail, DemoPassword) &&
               dialogs.texts().empty();
    }
    // The inherited service() is the client's own TFoliraLib, which holds the answers it received;
    // the process it talks to is service_.
    TFoliraLib& client() const { return service(); }
    // Waits until the view shows the file, loaded and with jQuery ready, and returns the
    // expression's value there (empty when it never did).
    std::string whenShown(View view, const std::string& file, const QString& expression) const {
        // Stays empty while the view is at another file, which is what the caller gets if the file
        // never arrives.
        std::string value;
        // Until the page is ready the script yields the character U+0001, a marker no expected
        // text contains. String() turns numbers and booleans into text, so a visible button reads
        // "true" and three rows read "3".
        const QString ready = QStringLiteral(
                                  "(typeof $ === 'function' && document.readyState === "
                                  "'complete') ? String(") +
                              expression + QStringLiteral(") : '\\u0001'");
        waitUntil(
            [&] {
                // The address is checked before the script runs, because the page shown before may
                // be complete and have jQuery as well, and would answer for the wrong file.
                if (!url(view).ends_with("/" + file)) {
                    return false;
                }
                value = evaluate(view, ready).toString().toStdString();
                return value != "\x01";
            },
            kPatience);
        // A page that reached the right address but was not ready in time leaves the marker
        // behind; it is turned into the empty string here.
        return value == "\x01" ? std::string() : value;
    }
    // Waits until the expression's value in the view's page `file` is `expected`; reports the
    // last value seen when it never is.
    bool shows(View view, const std::string& file, const QString& expression,
               const std::string& expected) const {
        // Polls the value again and again, so content that scripts change after loading is caught
        // too. While the view is at another file the value is "at " and its address, which then
        // appears in the failure text. whenShown waits inside this wait, so the total can exceed
        // kPatience.
        std::string last;
        const bool shown = waitUntil(
            [&] {
                last = url(view).ends_with("/" + file) ? whenShown(view, file, expression)
                                                       : "at " + url(view);
                return last == expected;
            },
            kPatience);
        if (!shown) {
            // The failure recorded here is not fatal and the result is still returned; a caller
            // that can't go on without the page wraps the call in ASSERT_TRUE.
            ADD_FAILURE() << file << " shows \"" << last << "\", not \"" << expected << "\"";
        }
        return shown;
    }
    // Requests the service has logged so far.
    std::size_t requestsLogged() const {
        // Counts the request lines in the process's log, so it sees what reached the service,
        // whatever the client believes it sent. Tests compare two counts; the absolute number has
        // no meaning, since the login is in it as well.
        return occurrences(service_.errorLog(), "POST /api/wl/") +
               occurrences(service_.errorLog(), "GET /api/wl/");
    }
    // No request runs now (no waiting).
    bool noRequestRunning() const { return main().currentRequestTask() == nullptr; }

private:
    const ServiceProcess& service_;
};

// One service and one logged-in client for the whole story; the tests run in their order and
// each builds on the views the previous ones left.
class CatalogueFlowTest : public ClientSuite<CatalogueRun> {
protected:
    // The service has to run first, because the client is built with its address. The views and
    // answers left by this login are where test A begins.
    static void SetUpTestSuite() {
        startService();
        ASSERT_TRUE(makeClient(service()).startAndLogIn());
    }
    void SetUp() override {
        // Ends the test here when the suite has no client, before run() is used.
        ASSERT_TRUE(client_);
        // The client is shared, so boxes from an earlier test would otherwise be counted in this
        // one.
        run().dialogs.clear();
    }
    static CatalogueRun& run() { return client(); }
    // Reads the slot without a check, so it may be used only after a login has filled it. The
    // reference points into the client's data and is not a copy.
    static const Json& menu() { return *run().client().CategoryJson; }

    // A back message from `from` brings `to` to the front showing `file`, without a request.
    static void expectBackWithoutRequest(const char* message, View from, View to,
                                         const std::string& file) {
        // Puts the starting view in front directly, without a message, so that the change of view
        // checked below can come only from the back message.
        run().main().ShowBrowserView(from);
        const std::size_t before = run().requestsLogged();
        run().send(message, {}, from);
        EXPECT_EQ(run().main().frontView(), to) << message;
        EXPECT_TRUE(run().url(to).ends_with("/" + file)) << message << " " << run().url(to);
        EXPECT_TRUE(run().noRequestRunning()) << message;
        // The condition is never true, so this is a plain pause of 300 ms with events running. A
        // request sent late would reach the service's log in that time and raise the count.
        waitUntil([] { return false; }, std::chrono::milliseconds(300));
        EXPECT_EQ(run().requestsLogged(), before) << message;
    }
};

// Takes the first section of the home page, so the expected title comes from the service's data
// and is not fixed in the test.
TEST_F(CatalogueFlowTest, A_ASectionOpensInItsViewWithItsTitleAndTiles) {
    const Json& section = run().client().HomeContentJson->at("data").at(0);
    const std::string title = answerText(section, "judul_section");
    run().send("homeDetail", {answerText(section, "id"), title});
    // Checked right after the message, before waiting for the answer: the view comes to the front
    // at once and is filled later.
    EXPECT_EQ(run().main().frontView(), View::Chromium2);

    ASSERT_TRUE(waitUntil([] { return run().client().HomeDetailJson.has_value(); }, kPatience));
    const std::size_t books = run().client().HomeDetailJson->at("data").size();
    EXPECT_GT(books, 0u);
    // The title is expected twice, as heading and as active breadcrumb, followed by the number of
    // tiles: a section "Baru" with 12 books gives "Baru|Baru|12".
    EXPECT_TRUE(run().shows(View::Chromium2, "index_detail.html",
                            "$('h2.title-section').text() + '|' + "
                            "$('.breadcrumb-item.active').text() + '|' + "
                            "$('.list-item-wrap').length",
                            title + "|" + title + "|" + std::to_string(books)));
    EXPECT_EQ(run().main().frontView(), View::Chromium2);
    EXPECT_TRUE(run().dialogs.texts().empty());
    EXPECT_TRUE(run().noRequestRunning());
}

TEST_F(CatalogueFlowTest, B_CategoriesOpenFromTheMenuOfTheLoginWithoutARequest) {
    const std::size_t before = run().requestsLogged();
    run().send("loadKategori");
    EXPECT_EQ(run().main().frontView(), View::Chromium4);
    const Json& first = menu().at("data_departemen").at(0);
    // Works out how many departments the selector should offer: those with at least one category,
    // without the two excluded by name. Each comparison adds 1 or 0, so five departments of which
    // one has a total of "0" and one is "BUKU NON KOLEKSI" give 3.
    std::size_t listed = 0;
    for (const Json& department : menu().at("data_departemen")) {
        const std::string name = answerText(department, "nama_departemen");
        listed += answerText(department, "total_kategori") != "0" && name != "BUKU NON KOLEKSI" &&
                  name != "RENCANA PENGADAAN";
    }
    // The page opens on the first department, so the boxes are compared with its categories and
    // the options with the count above: 4 categories and 3 departments give "4|3".
    EXPECT_TRUE(run().shows(
        View::Chromium4, "category.html",
        "$('#categoryContainer .category-box').length + '|' + "
        "$('.select-category option').length",
        std::to_string(first.at("data_kategori").size()) + "|" + std::to_string(listed)));
    EXPECT_EQ(run().requestsLogged(), before);
    EXPECT_TRUE(run().dialogs.texts().empty());
}

TEST_F(CatalogueFlowTest, C_ChoosingADepartmentReplacesTheBoxesInPlace) {
    const Json& departments = menu().at("data_departemen");
    // The second department is used here and again by later tests, so the menu needs two.
    ASSERT_GE(departments.size(), 2u);
    const Json& second = departments.at(1);
    const std::size_t before = run().requestsLogged();
    // The selector's own change handler sends "changeDept".
    run().evaluate(View::Chromium4,
                   QStringLiteral("$('.select-category').val('%1').trigger('change'); 0")
                       .arg(QString::fromStdString(answerText(second, "id_departemen"))));
    // The name of the first box is compared along with the count, since two departments may have
    // the same number of categories and the count alone would not prove the switch.
    const std::string firstBox = answerText(second.at("data_kategori").at(0), "nama_kategori");
    EXPECT_TRUE(waitUntil([&] {
        return run()
                   .evaluate(View::Chromium4,
                             "$('#categoryContainer .category-box').length + '|' + "
                             "$('#categoryContainer h3 a').first().text()")
                   .toString()
                   .toStdString() ==
               std::to_string(second.at("data_kategori").size()) + "|" + firstBox;
    }));
    EXPECT_EQ(run().main().frontView(), View::Chromium4);
    EXPECT_TRUE(run().url(View::Chromium4).ends_with("/category.html"));

    // An id no department has empties the grid.
    run().send("changeDept", {std::string("tidak-ada"), std::string("x")}, View::Chromium4);
    EXPECT_TRUE(waitUntil([] {
        return run()
                   .evaluate(View::Chromium4, "$('#categoryContainer').children().length")
                   .toInt() == 0;
    }));
    // Covers both switches above, the one through the selector and the one with the unknown id:
    // the menu already held by the client is enough for them.
    EXPECT_EQ(run().requestsLogged(), before);
    EXPECT_TRUE(run().dialogs.texts().empty());

    // Back to the second department for the content tests.
    run().send("changeDept", {answerText(second, "id_departemen"), std::string()}, View::Chromium4);
    // Waits for the boxes to return, because the next test clicks links inside them.
    EXPECT_TRUE(waitUntil([] {
        return run()
                   .evaluate(View::Chromium4, "$('#categoryContainer .category-box').length")
                   .toInt() > 0;
    }));
}

TEST_F(CatalogueFlowTest, D_ACategoryAndASubCategoryShowTheirBooksFromTheirLinks) {
    struct Case {
        QString link;  // clicked in the category page
        std::string file;
        std::string crumb;
        // Points to the answer slot the case fills, so one loop can check both kinds of content.
        JsonSlot TFoliraLib::*slot;
    };
    // The order matters to test F, which expects the fifth view to be left at
    // subCategoryDetail.html, the file of the last case.
    const Case cases[] = {
        {"$('#categoryContainer h3 a').first()", "category_detail.html", "Kategori",
         &TFoliraLib::CategoryContentJson},
        {"$('#categoryContainer li a').first()", "subCategoryDetail.html", "Sub Kategori",
         &TFoliraLib::SubCategoryContentJson},
    };
    for (const Case& c : cases) {
        // After the first case the content view is in front. Without going back to the categories,
        // the wait for that view below would be met at once, before the second click had any
        // effect.
        run().main().ShowBrowserView(View::Chromium4);
        const std::string name =
            run().evaluate(View::Chromium4, c.link + ".text()").toString().toStdString();
        ASSERT_FALSE(name.empty()) << c.file;
        // Calls click() on the DOM element itself, because jQuery's own click does not follow a
        // link's address. The trailing 0 gives the script a plain result.
        run().evaluate(View::Chromium4, c.link + "[0].click(); 0");
        ASSERT_TRUE(waitUntil([] { return run().main().frontView() == View::Chromium5; }));
        // Bound as a reference before the answer exists; the wait below reads the slot afresh on
        // each poll until it is filled.
        const JsonSlot& answer = run().client().*c.slot;
        ASSERT_TRUE(
            waitUntil([&] { return answer.has_value() && run().noRequestRunning(); }, kPatience));
        EXPECT_EQ(answerText(*answer, "code"), "200");
        // The heading has to repeat the text of the clicked link, the second breadcrumb link names
        // the kind of list, and the tiles match the answer, as in "Sejarah|Kategori|8".
        EXPECT_TRUE(
            run().shows(View::Chromium5, c.file,
                        "$('h2.title-section').text() + '|' + "
                        "$('.breadcrumb-item a').eq(1).text() + '|' + "
                        "$('.list-item-wrap').length",
                        name + "|" + c.crumb + "|" + std::to_string(answer->at("data").size())));
        EXPECT_TRUE(run().dialogs.texts().empty());
    }
}

TEST_F(CatalogueFlowTest, E_TheChartsOpenAndLoadMoreToTheEnd) {
    // Ties a menu message to the active breadcrumb of its chart and to the script function its
    // link for further rows has to call.
    struct Case {
        const char* message;
        std::string label;
        std::string loadMoreFunction;
    };
    const Case cases[] = {
        {"lastView", "Terakhir Dilihat", "app.loadMoreLastView"},
        {"lastRead", "Terakhir Dibaca", "app.loadMoreLastRead"},
        {"topChart", "Banyak Dibaca", "app.loadMoreChart"},
    };
    // Row count, visibility of the button and the link's call in one text, so that all three are
    // compared at the same moment.
    const QString rowsAndLink = QStringLiteral(
        "$('.list-chart-row').length + '|' + $('#btnMore').is(':visible') + '|' + "
        "$('#loadMore').attr('onclick')");
    for (const Case& c : cases) {
        run().send(c.message);
        EXPECT_EQ(run().main().frontView(), View::Chromium6) << c.message;
        // The three charts share one view, one file and one answer slot. Waiting for this chart's
        // label and its link to page 2 makes sure the slot read next no longer holds the chart
        // before it.
        ASSERT_TRUE(run().shows(View::Chromium6, "topChart.html",
                                "$('.breadcrumb-item.active').text() + '|' + "
                                "$('#loadMore').attr('onclick')",
                                c.label + "|" + c.loadMoreFunction + "(2)"));
        // Running total of the rows on the page. The slot holds one answer at a time, so the rows
        // of later pages are added as they arrive.
        std::size_t rows = run().client().ChartContentJson->at("data").size();

        // "Selebihnya" until the service has nothing more; the link carries the next page.
        for (int next = 2;; ++next) {
            // Bounds the loop in case the service keeps delivering rows. With pages of 10 and 5
            // rows and then none, the checks read "10|true|...(2)", "15|true|...(3)" and, after
            // the last click, "15|false|...(3)".
            ASSERT_LT(next, 50) << c.message;
            const std::string link = c.loadMoreFunction + "(" + std::to_string(next) + ")";
            ASSERT_TRUE(run().shows(View::Chromium6, "topChart.html", rowsAndLink,
                                    std::to_string(rows) + "|true|" + link));
            // Taken before the click, because no request is running at that moment either: an idle
            // client alone would satisfy the wait below before the new request had started.
            const std::size_t before = run().requestsLogged();
            run().evaluate(View::Chromium6, "$('#loadMore')[0].click(); 0");
            ASSERT_TRUE(waitUntil(
                [&] { return run().requestsLogged() > before && run().noRequestRunning(); },
                kPatience));
            // The answer to the click has replaced the previous one in the slot, also when it
            // brings no rows.
            const Json& page = *run().client().ChartContentJson;
            if (answerText(page, "total") == "0") {
                // Nothing more: the button goes, the file stays as it was.
                EXPECT_TRUE(run().shows(View::Chromium6, "topChart.html", rowsAndLink,
                                        std::to_string(rows) + "|false|" + link));
                break;
            }
            rows += page.at("data").size();
        }
        EXPECT_EQ(run().main().frontView(), View::Chromium6);
        EXPECT_TRUE(run().dialogs.texts().empty());
    }
}

// Needs the pages left by the tests before it: the section from A, the categories from C, the
// sub-category from D and the last chart from E. The starting view is just put in front; what it
// shows plays no part.
TEST_F(CatalogueFlowTest, F_EveryBackPathShowsItsViewAsItWasWithoutARequest) {
    expectBackWithoutRequest("backToSection", View::Chromium3, View::Chromium2,
                             "index_detail.html");
    expectBackWithoutRequest("backKategori", View::Chromium5, View::Chromium4, "category.html");
    expectBackWithoutRequest("backToCategory", View::Chromium3, View::Chromium5,
                             "subCategoryDetail.html");
    expectBackWithoutRequest("backToChart", View::Chromium3, View::Chromium6, "topChart.html");
    expectBackWithoutRequest("back", View::Chromium6, View::Chromium1, "index.html");
    // The views kept what they showed: the switched department, the appended chart rows.
    EXPECT_EQ(
        run()
            .evaluate(View::Chromium4, "$('#categoryContainer h3 a').first().text()")
            .toString()
            .toStdString(),
        answerText(menu().at("data_departemen").at(1).at("data_kategori").at(0), "nama_kategori"));
    // The last chart was read to its end in test E, so its button must still be hidden. A page
    // built anew would show it again.
    EXPECT_EQ(run().evaluate(View::Chromium6, "$('#btnMore').is(':visible')").toBool(), false);
    EXPECT_TRUE(run().dialogs.texts().empty());
}

// Comes last in this suite because it costs the shared client its valid login.
TEST_F(CatalogueFlowTest, G_AuthFailedOnEveryCompletionShowsItsTextAndTheLoginPage) {
    // The member logs in on another device: this client's token is no longer valid.
    httplib::Client other = service().client();
    ASSERT_EQ(reference_service::testing::login(other, DemoEmail, DemoPassword, "DEVICE-LAIN")
                  .value("code", ""),
              "200");
    // Real ids for the category request, taken from the menu the client still holds from its own
    // login.
    const Json& category = menu().at("data_departemen").at(1).at("data_kategori").at(0);
    const std::string idDept = answerText(menu().at("data_departemen").at(1), "id_departemen");
    const std::vector<ProcessMessage> messages = {
        {"homeDetail", {std::string("1"), std::string("Judul")}},
        {"kategoriKonten",
         {idDept, answerText(category, "id_kategori"), std::string("1"), std::string("K")}},
        {"subKategoriKonten", {idDept, std::string("1"), std::string("1"), std::string("S")}},
        {"topChart", {}},
        {"lastRead", {}},
        {"loadMoreLastView", {std::int32_t{2}}},
    };
    for (const ProcessMessage& message : messages) {
        run().dialogs.clear();
        CatalogueWindow& window = run().main();
        // Puts the first view at the loading page before each message. Otherwise the login page
        // left by the previous round would pass the check at the end of this one.
        window.browser(View::Chromium1).load(window.loadingPageUrl());
        ASSERT_TRUE(
            waitUntil([] { return run().url(View::Chromium1).ends_with("/loading.html"); }));
        run().send(message.name, message.arguments);
        ASSERT_TRUE(waitUntil([] { return !run().dialogs.texts().empty(); }, kPatience))
            << message.name;
        const auto shown = run().dialogs.shown();
        // Fatal, because front() below needs an entry; it also rules out a second box for the same
        // failure.
        ASSERT_EQ(shown.size(), 1u) << message.name;
        EXPECT_EQ(shown.front().kind, DialogKind::Error);
        EXPECT_EQ(shown.front().text, kAuthTextPada) << message.name;
        EXPECT_EQ(run().main().frontView(), View::Chromium1) << message.name;
        EXPECT_TRUE(waitUntil([] { return run().url(View::Chromium1).ends_with("/login.html"); }))
            << message.name;
    }
}

// A service whose catalogue lists fail: the section list after a delay, so a later request
// overtakes it.
class FailingCatalogueTest : public ClientSuite<CatalogueRun> {
protected:
    // Used for the fault and for the time limits derived from it, so that they change together. It
    // has to stay well above the short pauses in the tests, or the section list would end before
    // it can be overtaken.
    static constexpr int kSectionDelayMs = 4000;
    static void SetUpTestSuite() {
        const std::string delay = std::to_string(kSectionDelayMs);
        // The section list has two faults, a delay and a status, so its 503 arrives after 4
        // seconds. The other lists fail without a delay and in different ways: an error status, a
        // dropped connection and an answer that is not JSON.
        startService({"--fault", "/api/wl/listHomepageDetail:latency:" + delay, "--fault",
                      "/api/wl/listHomepageDetail:status:503", "--fault",
                      "/api/wl/listContentCategory:status:500", "--fault",
                      "/api/wl/listContentSubCategory:drop", "--fault",
                      "/api/wl/listTopRead:status:502", "--fault", "/api/wl/listLastRead:not-json",
                      "--fault", "/api/wl/listLastView:status:500"});
        ASSERT_TRUE(makeClient(service()).startAndLogIn());
    }
    void SetUp() override {
        ASSERT_TRUE(client_);
        run().dialogs.clear();
    }
    static CatalogueRun& run() { return client(); }

    // The one error box the message ends in, once the client is idle again.
    static std::string failureOf(const ProcessMessage& message) {
        run().dialogs.clear();
        run().send(message.name, message.arguments);
        // Waits for the box and for an idle client, so that nothing of this request runs on into
        // the next case. The limit is 4000 / 1000 + 15 = 19 seconds, enough for the delayed
        // section list.
        if (!waitUntil([] { return !run().dialogs.texts().empty() && run().noRequestRunning(); },
                       std::chrono::seconds(kSectionDelayMs / 1000 + 15))) {
            // An empty text starts with no tag, so a message that shows no box fails in the
            // caller.
            return {};
        }
        const auto shown = run().dialogs.shown();
        EXPECT_EQ(shown.size(), 1u) << message.name;
        EXPECT_EQ(shown.front().kind, DialogKind::Error) << message.name;
        return shown.front().text;
    }
};

TEST_F(FailingCatalogueTest, EachCompletionShowsTheFailureAndBringsHomeToTheFront) {
    // Joins a message with the view its list would have filled and the tag its error text has to
    // start with. The three chart lists share one tag.
    struct Case {
        ProcessMessage message;
        View view;
        std::string tag;  // the request's error tag
    };
    const std::string s = "1";
    const Case cases[] = {
        {{"homeDetail", {s, std::string("Judul")}}, View::Chromium2, "#484 "},
        {{"kategoriKonten", {s, s, s, std::string("K")}}, View::Chromium5, "#512 "},
        {{"subKategoriKonten", {s, s, s, std::string("S")}}, View::Chromium5, "#540 "},
        {{"topChart", {}}, View::Chromium6, "#527 "},
        {{"lastRead", {}}, View::Chromium6, "#527 "},
        {{"lastView", {}}, View::Chromium6, "#527 "},
    };
    for (const Case& c : cases) {
        const std::string text = failureOf(c.message);
        // The space that ends the tag is part of the comparison, so "#484 " does not match a
        // longer number such as "#4841".
        EXPECT_TRUE(text.starts_with(c.tag)) << c.message.name << ": " << text;
        // There has to be some text after the tag; the tag alone would tell the member nothing.
        EXPECT_GT(text.size(), c.tag.size()) << c.message.name;
        EXPECT_EQ(run().main().frontView(), View::Chromium1) << c.message.name;
        // The list's view keeps the loading page; home keeps its page.
        EXPECT_TRUE(waitUntil([&] { return run().url(c.view).ends_with("/loading.html"); }))
            << c.message.name << " " << run().url(c.view);
        EXPECT_TRUE(run().url(View::Chromium1).ends_with("/index.html")) << c.message.name;
    }
}

TEST_F(FailingCatalogueTest, TopChartStopsTheRunningRequestTheOtherListsOnlyLetItGo) {
    struct Case {
        const char* message;
        bool stopsThePrevious;
    };
    for (const Case c : {Case{"topChart", true}, Case{"lastView", false}}) {
        run().dialogs.clear();
        run().send("homeDetail", {std::string("1"), std::string("Judul")});
        // Holding the pointer keeps the task readable after the window has moved on to another
        // request.
        const BackgroundTask::Pointer section = run().main().currentRequestTask();
        ASSERT_TRUE(section);
        // Gives the section request 300 ms to get under way. It is still far from its answer,
        // which the service holds back for 4 seconds.
        waitUntil([] { return false; }, std::chrono::milliseconds(300));
        run().send(c.message);
        // Read right after the message, so it shows what sending the new request did to the old
        // one and not how the old one ended later.
        EXPECT_EQ(section->isCancelled(), c.stopsThePrevious) << c.message;
        EXPECT_NE(run().main().currentRequestTask().get(), section.get());
        // A stopped request ends long before the service would have answered it.
        if (c.stopsThePrevious) {
            // The limit is 4000 / 2 = 2000 ms. About 300 ms have passed by then, so a request that
            // was left running would still be waiting for its answer.
            EXPECT_TRUE(waitUntil([&] { return section->isFinished(); },
                                  std::chrono::milliseconds(kSectionDelayMs / 2)));
        }
        // Only the chart's own failure is shown: the superseded section shows nothing, even
        // when its answer arrives later.
        ASSERT_TRUE(waitUntil([&] { return section->isFinished() && run().noRequestRunning(); },
                              std::chrono::seconds(kSectionDelayMs / 1000 + 15)));
        // One more pause for a box that might follow the end of the tasks, before the boxes are
        // counted.
        waitUntil([] { return false; }, std::chrono::milliseconds(300));
        // One box in both cases. Its tag tells whose failure it is: the charts use "#527 ", the
        // section list "#484 ".
        ASSERT_EQ(run().dialogs.texts().size(), 1u) << c.message;
        EXPECT_TRUE(run().dialogs.texts().front().starts_with("#527 "))
            << run().dialogs.texts().front();
    }
}

// A slow most-read list: the member asks for its next page and moves on before it arrives.
class ReplacedChartLoadMoreTest : public ClientSuite<CatalogueRun> {
protected:
    static void SetUpTestSuite() {
        // The delay of 1.5 seconds leaves time to send another message while page 2 is still on
        // its way. The last-viewed list is not delayed and can overtake it.
        startService({"--fault", "/api/wl/listTopRead:latency:1500"});
        ASSERT_TRUE(makeClient(service()).startAndLogIn());
    }
    void SetUp() override {
        ASSERT_TRUE(client_);
        run().dialogs.clear();
    }
    static CatalogueRun& run() { return client(); }

    // The most-read list's first page, then its page 2 asked for; returns that request and the
    // rows of page 1.
    static std::pair<BackgroundTask::Pointer, std::size_t> askForPageTwo() {
        // Both the page and the idle client are waited for, so the task read further down is the
        // one for page 2 and not the first request. On failure the returned pointer is empty,
        // which callers have to check.
        run().send("topChart");
        if (!run().shows(View::Chromium6, "topChart.html", "$('#loadMore').attr('onclick')",
                         "app.loadMoreChart(2)") ||
            !waitUntil([] { return run().noRequestRunning(); }, kPatience)) {
            return {};
        }
        // Read before page 2 is asked for, because its answer will replace this one in the slot.
        const std::size_t rows = run().client().ChartContentJson->at("data").size();
        run().send("loadMoreChart", {std::int32_t{2}}, View::Chromium6);
        BackgroundTask::Pointer further = run().main().currentRequestTask();
        // Confirms that the task handed back is the request for page 2.
        EXPECT_EQ(further->parameters().integer("page"), 2);
        return {further, rows};
    }
    static std::string chartFile() { return run().dataFileText("topChart.html"); }
};

TEST_F(ReplacedChartLoadMoreTest, ARequestForAnotherViewStillLetsTheFurtherPageIn) {
    const auto [further, firstRows] = askForPageTwo();
    ASSERT_TRUE(further);
    const Json& section = run().client().HomeContentJson->at("data").at(0);
    const std::string title = answerText(section, "judul_section");
    run().send("homeDetail", {answerText(section, "id"), title}, View::Chromium6);
    // Makes sure the situation under test exists: page 2 must still be under way when the section
    // is asked for.
    EXPECT_FALSE(further->isFinished());

    EXPECT_TRUE(
        run().shows(View::Chromium2, "index_detail.html", "$('h2.title-section').text()", title));
    ASSERT_TRUE(
        waitUntil([&] { return further->isFinished() && run().noRequestRunning(); }, kPatience));
    // The slot now holds page 2 alone. The section went into another slot and did not touch it.
    const Json& page = *run().client().ChartContentJson;
    ASSERT_NE(answerText(page, "total"), "0");
    // Page 2 is appended to the rows already there and the link moves on: 10 rows and 10 more give
    // "20|app.loadMoreChart(3)|true".
    EXPECT_TRUE(run().shows(
        View::Chromium6, "topChart.html",
        "$('.list-chart-row').length + '|' + $('#loadMore').attr('onclick') + '|' + "
        "$('#btnMore').is(':visible')",
        std::to_string(firstRows + page.at("data").size()) + "|app.loadMoreChart(3)|true"));
    // The chart was extended behind the section; its late answer must not bring its view to the
    // front.
    EXPECT_EQ(run().main().frontView(), View::Chromium2);
    EXPECT_TRUE(run().dialogs.texts().empty());
}

TEST_F(ReplacedChartLoadMoreTest, ANewerListInTheSameViewDropsIt) {
    const BackgroundTask::Pointer further = askForPageTwo().first;
    ASSERT_TRUE(further);
    run().send("lastView", {}, View::Chromium6);
    EXPECT_FALSE(further->isFinished());
    // Waits for the old request to end as well. Checking as soon as the new list is shown would
    // miss a late page 2 that still changed the view.
    ASSERT_TRUE(
        waitUntil([&] { return further->isFinished() && run().noRequestRunning(); }, kPatience));
    // Runs what the finished tasks may still have queued, so that a late change would be in place
    // before the checks.
    runPostedEvents();

    // The last-viewed list as its own answer gave it, nothing of the most-read list.
    const Json& lastViewed = *run().client().ChartContentJson;
    const std::size_t rows = lastViewed.at("data").size();
    EXPECT_TRUE(
        run().shows(View::Chromium6, "topChart.html",
                    "$('.breadcrumb-item.active').text() + '|' + "
                    "$('.list-chart-row').length + '|' + $('#loadMore').attr('onclick')",
                    "Terakhir Dilihat|" + std::to_string(rows) + "|app.loadMoreLastView(2)"));
    const std::string file = chartFile();
    // Looks at the file itself and not just the loaded page: one detail call for each row of the
    // new list, and no link of the most-read list, which a late page 2 would have written.
    EXPECT_EQ(occurrences(file, "app.detailFromChart("), rows);
    EXPECT_EQ(occurrences(file, "loadMoreChart"), 0u);
    EXPECT_TRUE(run().dialogs.texts().empty());
}

}  // namespace
}  // namespace library
