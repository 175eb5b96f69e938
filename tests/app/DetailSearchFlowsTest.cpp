// Book detail from every list and the catalogue search of the main window against the real
// reference service, in real browser views.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/ClientShell.h"
#include "app/FormMain.h"
#include "flows/CatalogueRequest.h"
#include "flows/DetailFlows.h"
#include "flows/SearchFlows.h"
#include "service/FoliraLib.h"
#include "tests/app/ClientRun.h"
#include "tests/app/ClientSuite.h"
#include "tests/server/ServiceProcess.h"
#include "tests/support/EventLoop.h"
#include "tests/support/IsolatedEnvironment.h"
#include "tests/support/RecordingDialogs.h"

namespace library {
namespace {

namespace fs = std::filesystem;
using reference_service::testing::DemoEmail;
using reference_service::testing::DemoPassword;
using reference_service::testing::ServiceProcess;
using testing::waitUntil;

// Upper limit for waits that span a service answer and a page load. It has to stay well above the
// latency fault of SlowServiceTest, because one test there waits until the delayed search has
// ended.
constexpr auto kPatience = std::chrono::seconds(20);

// One run of the client against a service, logged in as the demo member with home page 1 shown.
class LoggedInClient : public testing::ClientRun {
public:
    explicit LoggedInClient(const std::string& baseUrl) : ClientRun(baseUrl, "detail-run") {}
    // The login is tried only if the login page came up, so a false result can stem from either
    // step.
    bool startAndLogIn() { return startAndShowLogin() && logInToHomePage(DemoEmail, DemoPassword); }
    // The value of a script expression in the page the view shows, once jQuery has loaded.
    QVariant evaluate(BrowserViewId view, const QString& expression) const {
        // The guard yields null while the page is still loading, which callers read as false, 0 or
        // an empty text instead of a script error on a missing `$`. The parentheses keep a comma
        // expression such as `x.click(), true` together as one branch of the conditional.
        return ClientRun::evaluate(
            view,
            QStringLiteral("(typeof $ === 'function' && document.readyState === 'complete') ? (") +
                expression + QStringLiteral(") : null"));
    }
    // Waits until the view shows the page file and the expression holds there.
    bool shows(BrowserViewId view, const std::string& file, const QString& expression) const {
        // The address is compared first, so the expression is not run in a page of another name.
        // The leading slash makes the whole file name match, not just its ending. The expression
        // must give a true value; passing "true" waits for nothing but the loaded page.
        return waitUntil(
            [&] { return url(view).ends_with("/" + file) && evaluate(view, expression).toBool(); },
            kPatience);
    }
};

// The id of a book the home page lists.
std::string firstHomeBook(const TFoliraLib& service) {
    // Takes the second row of the first section, so the home page answer must have arrived and
    // hold at least two rows there; `at` throws otherwise. Call it after a successful login.
    return answerText(service.HomeContentJson->at("data").at(0).at("rows").at(1), "id_konten");
}

// One service and one logged-in client for the whole suite.
class DetailSearchFlowTest : public ClientSuite<LoggedInClient> {
protected:
    static void SetUpTestSuite() {
        // The service must come first: `service()` dereferences the pointer set here, and the
        // client needs its address.
        startService();
        ASSERT_TRUE(makeClient(service().baseUrl()).startAndLogIn());
    }
    void SetUp() override {
        // The run is shared, so front view, loaded pages, last answers and the sentence keyword
        // carry over from one test to the next. Only the recorded dialogs are cleared here; a test
        // that depends on anything else must set it or read it first.
        ASSERT_TRUE(client_);
        ASSERT_TRUE(client().idle());
        client().dialogs.clear();
    }
};

TEST_F(DetailSearchFlowTest, EveryListOpensTheDetailPageAndItsBreadcrumbLeadsBack) {
    const std::string book = firstHomeBook(client().service());
    struct Case {
        std::string_view message;
        BrowserViewId list;  // where the message comes from and the breadcrumb leads back to
        int crumbs;          // breadcrumb items, the book's title included
    };
    // Opened by plain "detail", the page has the list and the title as its two breadcrumb items;
    // the other four messages add one level in between.
    const Case cases[] = {
        {"detail", BrowserViewId::Chromium1, 2},
        {"detailFromSection", BrowserViewId::Chromium2, 3},
        {"detailFromCategory", BrowserViewId::Chromium5, 3},
        {"detailFromChart", BrowserViewId::Chromium6, 3},
        {"detailFromSearch", BrowserViewId::Chromium7, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.message));
        client().main().ShowBrowserView(c.list);
        // Four cases expect three breadcrumb items for the same book, so a detail page left by the
        // case before would satisfy the wait below at once. The blank page rules that out.
        client().main().Chromium(BrowserViewId::Chromium3)->setUrl(QUrl("about:blank"));
        client().send(std::string(c.message), {book}, c.list);
        // At once: the detail view in front with the loading page.
        EXPECT_EQ(client().main().frontView(), BrowserViewId::Chromium3);
        // This wait has to precede the reads below: they look at the answer and the page directly,
        // without waiting for either.
        ASSERT_TRUE(
            client().shows(BrowserViewId::Chromium3, "detail.html",
                           "$('.breadcrumb-item').length === " + QString::number(c.crumbs)));
        const Json& data = client().service().DetailContentJson->at("data");
        EXPECT_EQ(answerText(data, "id"), book);
        EXPECT_EQ(client()
                      .evaluate(BrowserViewId::Chromium3, "$('.breadcrumb-item.active').text()")
                      .toString()
                      .toStdString(),
                  answerText(data, "judul"));
        // The button's handler is compared as text and not clicked, so the reader is not opened by
        // this test.
        EXPECT_EQ(client()
                      .evaluate(BrowserViewId::Chromium3, "$('.btn-baca').attr('onclick')")
                      .toString()
                      .toStdString(),
                  "app.baca('" + answerText(data, "id") + "')");
        // The synopsis is markup, the cover is the answer's.
        EXPECT_TRUE(
            client().evaluate(BrowserViewId::Chromium3, "$('.desc-detail p').length > 0").toBool());
        // Reads `data-src`, the attribute that carries the cover's address in the page, not `src`.
        EXPECT_EQ(
            client()
                .evaluate(BrowserViewId::Chromium3, "$('.image-wrapper img').attr('data-src')")
                .toString()
                .toStdString(),
            answerText(data, "cover_file"));

        // The last link before the title goes back to the list, through the page's own handler.
        client().evaluate(BrowserViewId::Chromium3,
                          "$('.breadcrumb-item:not(.active) a').last()[0].click(), true");
        // The click only starts the way back; the view changes once the page's message has been
        // handled, so this has to wait.
        EXPECT_TRUE(waitUntil([&] { return client().main().frontView() == c.list; }));
        EXPECT_TRUE(client().dialogs.texts().empty());
    }
}

TEST_F(DetailSearchFlowTest, SearchChecksComeInOrderAndChangeNothing) {
    client().main().ShowBrowserView(BrowserViewId::Chromium2);
    // Read instead of assumed to be empty, because a sentence search in another test of this suite
    // may have set it already.
    const std::string keywordBefore = client().main().searchFlows().SentenceKeyword();
    struct Case {
        std::string keyword;
        std::string field;
        std::string_view text;
        DialogKind kind;
    };
    // An empty keyword with "Kalimat" breaks both rules, yet must get the empty-keyword text:
    // emptiness is checked before length.
    const std::vector<Case> cases = {
        {"", "Semua", SearchFlows::kEmptyKeywordText, DialogKind::Warning},
        {"", "Kalimat", SearchFlows::kEmptyKeywordText, DialogKind::Warning},
        {"ab", "Kalimat", SearchFlows::kSentenceTooShortText, DialogKind::Warning},
        // Characters count, not bytes: two letters in five bytes.
        {"é€", "Kalimat", SearchFlows::kSentenceTooShortText, DialogKind::Warning},
    };
    // Everything is checked straight after `send`, with no wait, so these refusals must be
    // complete when it returns.
    for (const Case& c : cases) {
        client().dialogs.clear();
        client().send("searching", {c.keyword, c.field, std::int32_t{1}});
        // Must stay an ASSERT, since `front()` on an empty list below would be undefined. It also
        // catches a second dialog for the same keyword.
        ASSERT_EQ(client().dialogs.shown().size(), 1u) << c.keyword;
        EXPECT_EQ(client().dialogs.shown().front().text, c.text) << c.keyword;
        EXPECT_EQ(client().dialogs.shown().front().kind, c.kind) << c.keyword;
        EXPECT_EQ(client().main().frontView(), BrowserViewId::Chromium2);
        // No task and no raised flag: a refused search must not have started a request, or the
        // next case would meet the busy check.
        EXPECT_EQ(client().main().currentRequestTask(), nullptr);
        EXPECT_FALSE(client().main().isSearching());
    }
    EXPECT_EQ(client().main().searchFlows().SentenceKeyword(), keywordBefore);
}

TEST_F(DetailSearchFlowTest, ASearchWhileOneRunsIsRefusedButAnEmptyKeywordIsNamedFirst) {
    client().send("searching", {std::string("a"), std::string("Semua"), std::int32_t{1}});
    // Holds on to the first task so that the test can tell afterwards that neither refused search
    // replaced it.
    const BackgroundTask::Pointer first = client().main().currentRequestTask();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(client().main().isSearching());
    // Dispatched before the first search's worker has answered.
    client().send("searching", {std::string("buku"), std::string("Penulis"), std::int32_t{1}});
    // This search is both empty and sent while another runs. It gets the empty-keyword text, so
    // that check comes before the busy check, while the valid "buku" gets the busy text.
    client().send("searching", {std::string(), std::string("Penulis"), std::int32_t{1}});
    EXPECT_EQ(client().dialogs.texts(),
              (std::vector<std::string>{std::string(SearchFlows::kSearchBusyText),
                                        std::string(SearchFlows::kEmptyKeywordText)}));
    EXPECT_EQ(client().dialogs.shown().front().kind, DialogKind::Information);
    EXPECT_EQ(client().main().currentRequestTask(), first);

    // The first search must still finish undisturbed: the page shows its keyword 'a', not the
    // refused "buku".
    ASSERT_TRUE(client().shows(BrowserViewId::Chromium7, "search_result.html",
                               "$('#keyword').val() === 'a'"));
    EXPECT_FALSE(client().main().isSearching());
}

TEST_F(DetailSearchFlowTest, AFieldSearchPagesThroughEveryResultPage) {
    // Not the results of an earlier test.
    client().main().Chromium(BrowserViewId::Chromium7)->setUrl(QUrl("about:blank"));
    // The blank page set above matters here, since an earlier test may have left results for the
    // same keyword, also on page 1.
    client().send("searching", {std::string("a"), std::string("Semua"), std::int32_t{1}});
    EXPECT_EQ(client().main().frontView(), BrowserViewId::Chromium7);
    ASSERT_TRUE(client().shows(BrowserViewId::Chromium7, "search_result.html",
                               "$('.pagination li.active').text() === '1'"));
    const Json& answer = *client().service().SearchContentJson;
    // Copied out as a number because the later pages bring answers of their own, while the total
    // is needed through the whole loop.
    const long long total = answer.at("total_rows").get<long long>();
    ASSERT_GT(total, 20) << "the demo data should give three result pages at least";
    // Rounds up to whole pages of ten: 21 rows give (21 + 9) / 10 = 3 pages, 30 rows also give 3,
    // and 31 give 4.
    const long long pages = (total + 9) / 10;
    // The pagination holds one item per page and nothing else, so its length is the page count.
    EXPECT_EQ(client().evaluate(BrowserViewId::Chromium7, "$('.pagination li').length").toInt(),
              pages);
    EXPECT_EQ(client().evaluate(BrowserViewId::Chromium7, "$('#search_concept').text()").toString(),
              "Semua");
    EXPECT_TRUE(client()
                    .evaluate(BrowserViewId::Chromium7, "$('.breadcrumb-item.active').text()")
                    .toString()
                    .contains(QStringLiteral("( Found : %1 Records )").arg(total)));

    // Page by page through the page's own links, to the last one.
    for (long long page = 2; page <= pages; ++page) {
        // The link is found by its exact text, so page 1 is not confused with page 10. `[0]` takes
        // the DOM element, whose own click runs the link as a user's click would; the trailing
        // `true` gives the script a plain result.
        client().evaluate(BrowserViewId::Chromium7,
                          QStringLiteral("$('.pagination li:not(.active) a').filter(function () "
                                         "{ return $(this).text() === '%1'; })[0].click(), true")
                              .arg(page));
        // Each result page has the same file name, so the active page number is what tells the new
        // page from the one before.
        ASSERT_TRUE(
            client().shows(BrowserViewId::Chromium7, "search_result.html",
                           QStringLiteral("$('.pagination li.active').text() === '%1'").arg(page)));
        const Json& now = *client().service().SearchContentJson;
        // Full pages hold ten rows and the last one holds the rest: with 23 rows, page 3 has
        // min(10, 23 - 20) = 3.
        const long long onPage = std::min<long long>(10, total - (page - 1) * 10);
        EXPECT_EQ(static_cast<long long>(now.at("data").size()), onPage) << page;
        EXPECT_EQ(
            client().evaluate(BrowserViewId::Chromium7, "$('.list-item-wrap').length").toInt(),
            onPage);
    }
    // A book from the results, and back to them.
    client().evaluate(BrowserViewId::Chromium7, "$('.list-item a')[0].click(), true");
    ASSERT_TRUE(client().shows(BrowserViewId::Chromium3, "detail.html",
                               "$('.breadcrumb-item a').last().text() === 'Pencarian'"));
    client().evaluate(BrowserViewId::Chromium3, "$('.breadcrumb-item a').last()[0].click(), true");
    EXPECT_TRUE(waitUntil([] { return client().main().frontView() == BrowserViewId::Chromium7; }));
    // Checked without a wait: the results must still be loaded in their view when it comes to the
    // front, not be fetched again.
    EXPECT_TRUE(client().url(BrowserViewId::Chromium7).ends_with("/search_result.html"));
    EXPECT_TRUE(client().dialogs.texts().empty());
}

TEST_F(DetailSearchFlowTest, AFieldSearchHasNoLengthRule) {
    // Two characters, the same length that is refused as too short for "Kalimat"; with a field
    // such as "ISBN" the search runs.
    client().send("searching", {std::string("97"), std::string("ISBN"), std::int32_t{1}});
    ASSERT_TRUE(client().shows(BrowserViewId::Chromium7, "search_result.html",
                               "$('#keyword').val() === '97'"));
    EXPECT_TRUE(client().dialogs.texts().empty());
    EXPECT_GT(client().service().SearchContentJson->at("total_rows").get<long long>(), 0);
}

TEST_F(DetailSearchFlowTest, ASentenceSearchOfThreeLettersShowsThePagesThatHoldIt) {
    // Three letters are the shortest sentence keyword that passes, one more than the refused "ab".
    client().send("searching", {std::string("dan"), std::string("Kalimat"), std::int32_t{1}});
    // The keyword is already stored when `send` returns, before any result has arrived.
    EXPECT_EQ(client().main().searchFlows().SentenceKeyword(), "dan");
    ASSERT_TRUE(client().shows(BrowserViewId::Chromium7, "search_kalimat_result.html",
                               "$('#search_concept').text() === 'Kalimat'"));
    const Json& answer = *client().service().SearchContentJson;
    // More than ten hits are needed twice below: for a full first page of ten rows and for the
    // link to page 2.
    ASSERT_GT(answer.at("total_rows").get<long long>(), 10);
    const Json& hit = answer.at("data").at(0);
    EXPECT_EQ(client().evaluate(BrowserViewId::Chromium7, "$('.list-chart-row').length").toInt(),
              10);
    EXPECT_EQ(
        client()
            .evaluate(BrowserViewId::Chromium7,
                      "$('.list-chart-row').first().find('button').attr('onclick')")
            .toString()
            .toStdString(),
        "app.bacaKalimat('" + answerText(hit, "id") + "','" + answerText(hit, "hal_idx") + "')");
    // The hit's text is markup: the keyword is marked.
    EXPECT_GT(client().evaluate(BrowserViewId::Chromium7, "$('.more mark').length").toInt(), 0);

    // Page 2 of the sentence search through the page's link; the keyword stays.
    client().evaluate(BrowserViewId::Chromium7,
                      "$('.pagination li:not(.active) a').first()[0].click(), true");
    // With page 1 active, the first link outside the active item is page 2.
    ASSERT_TRUE(client().shows(BrowserViewId::Chromium7, "search_kalimat_result.html",
                               "$('.pagination li.active').text() === '2'"));
    EXPECT_EQ(client().main().searchFlows().SentenceKeyword(), "dan");
    EXPECT_TRUE(client().dialogs.texts().empty());

    // A field search afterwards leaves the sentence keyword as it was.
    client().send("searching", {std::string("a"), std::string("Penulis"), std::int32_t{1}});
    // The field search has to be over before the keyword is read, otherwise a change made on its
    // completion would go unnoticed.
    ASSERT_TRUE(client().idle());
    EXPECT_EQ(client().main().searchFlows().SentenceKeyword(), "dan");
}

// A service whose detail and search answers come late.
class SlowServiceTest : public ClientSuite<LoggedInClient> {
protected:
    static void SetUpTestSuite() {
        // The delayed search answer keeps a search running long enough for the tests to send a
        // detail message in the meantime.
        startService({"--fault", "/api/wl/searching:latency:4000"});
        ASSERT_TRUE(makeClient(service().baseUrl()).startAndLogIn());
    }
    void SetUp() override {
        ASSERT_TRUE(client_);
        // The searches here outlive the message that supersedes them, so each test first makes
        // sure that nothing of the previous one is still running.
        ASSERT_TRUE(client_->idle());
        client_->dialogs.clear();
    }
};

TEST_F(SlowServiceTest, DetailEndsTheRunningSearchAtOnceAndItsLateCompletionOnlyLowersTheFlag) {
    LoggedInClient& client = *client_;
    const std::string book = firstHomeBook(client.service());
    client.send("searching", {std::string("a"), std::string("Semua"), std::int32_t{1}});
    // The test keeps its own pointer because the detail request takes the search's place as the
    // current request.
    const BackgroundTask::Pointer search = client.main().currentRequestTask();
    ASSERT_NE(search, nullptr);

    // The clock covers only the `send` below, in which the wait for the search's end takes place.
    QElapsedTimer waited;
    waited.start();
    client.send("detail", {book}, BrowserViewId::Chromium7);
    // It waited for the search's end, which came through the cancellation, not the answer.
    EXPECT_TRUE(search->isFinished());
    // The bound lies well below the delay of the search answer, so a `send` that waited for the
    // answer itself would fail here.
    EXPECT_LT(waited.elapsed(), 2000);
    ASSERT_TRUE(client.shows(BrowserViewId::Chromium3, "detail.html", "true"));
    // The finished task and the lowered flag are two separate steps: the flag falls only when the
    // completion is handled, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return !client.main().isSearching(); }, kPatience));
    // The ended search rendered nothing and showed nothing.
    EXPECT_FALSE(client.service().SearchContentJson.has_value());
    EXPECT_FALSE(client.url(BrowserViewId::Chromium7).ends_with("/search_result.html"));
    EXPECT_EQ(client.main().frontView(), BrowserViewId::Chromium3);
    EXPECT_TRUE(client.dialogs.texts().empty());
}

TEST_F(SlowServiceTest, DetailFromSearchDoesNotWaitAndTheSupersededSearchShowsNothing) {
    LoggedInClient& client = *client_;
    const std::string book = firstHomeBook(client.service());
    client.send("searching", {std::string("a"), std::string("Semua"), std::int32_t{1}});
    const BackgroundTask::Pointer search = client.main().currentRequestTask();
    ASSERT_NE(search, nullptr);
    client.send("detailFromSearch", {book}, BrowserViewId::Chromium7);
    // Must directly follow `send`: "detailFromSearch" returns with the search still running,
    // whereas "detail" above returns only after its end.
    EXPECT_FALSE(search->isFinished());
    ASSERT_TRUE(client.shows(BrowserViewId::Chromium3, "detail.html",
                             "$('.breadcrumb-item a').last().text() === 'Pencarian'"));
    // Until the released search has ended, the flag refuses a new one.
    EXPECT_TRUE(client.main().isSearching());
    // The detail page is already shown, yet the busy check still refuses this search, because it
    // goes by the flag and not by the current request.
    client.send("searching", {std::string("b"), std::string("Semua"), std::int32_t{1}});
    EXPECT_EQ(client.dialogs.texts(),
              std::vector<std::string>{std::string(SearchFlows::kSearchBusyText)});
    ASSERT_TRUE(
        waitUntil([&] { return search->isFinished() && !client.main().isSearching(); }, kPatience));
    // Its completion came after the detail page: it neither rendered nor took the view.
    waitUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(client.main().frontView(), BrowserViewId::Chromium3);
    EXPECT_FALSE(client.url(BrowserViewId::Chromium7).ends_with("/search_result.html"));
}

// A service that fails the detail and sentence requests.
TEST(FailingService, FailuresLeaveTheDetailAndSearchViewsInFrontWithTheirText) {
    // Declared before the client, so it is destroyed after it and the service outlives the run
    // that uses it.
    ServiceProcess service({"--fault", "/api/wl/detailKonten:status:503", "--fault",
                            "/api/wl/searchingKalimat:not-json"});
    LoggedInClient client(service.baseUrl());
    ASSERT_TRUE(client.startAndLogIn());
    const std::string book = firstHomeBook(client.service());

    client.send("detailFromChart", {book}, BrowserViewId::Chromium6);
    ASSERT_TRUE(waitUntil([&] { return !client.dialogs.texts().empty(); }, kPatience));
    ASSERT_EQ(client.dialogs.shown().size(), 1u);
    EXPECT_EQ(client.dialogs.shown().front().kind, DialogKind::Error);
    // The dialog shows the message from the stored answer, so a failed request also leaves a
    // `DetailContentJson` with a "msg" behind.
    EXPECT_EQ(client.dialogs.texts().front(),
              answerText(*client.service().DetailContentJson, "msg"));
    EXPECT_NE(client.dialogs.texts().front().find("503"), std::string::npos)
        << client.dialogs.texts().front();
    EXPECT_EQ(client.main().frontView(), BrowserViewId::Chromium3);
    // No detail page replaces the loading page after a failure, and the view stays in front with
    // it.
    EXPECT_TRUE(waitUntil([&] {
        return client.url(BrowserViewId::Chromium3).ends_with("/loading.html");
    })) << client.url(BrowserViewId::Chromium3);

    // Needed for the next wait, which ends on the first recorded dialog and would otherwise be met
    // by the one of the detail request.
    client.dialogs.clear();
    client.send("searching", {std::string("dan"), std::string("Kalimat"), std::int32_t{1}});
    ASSERT_TRUE(waitUntil([&] { return !client.dialogs.texts().empty(); }, kPatience));
    EXPECT_EQ(client.dialogs.shown().front().kind, DialogKind::Error);
    EXPECT_FALSE(client.dialogs.texts().front().empty());
    EXPECT_EQ(client.main().frontView(), BrowserViewId::Chromium7);
    EXPECT_TRUE(waitUntil([&] {
        return client.url(BrowserViewId::Chromium7).ends_with("/loading.html");
    })) << client.url(BrowserViewId::Chromium7);
    // A failed search must lower the flag as well, or each later search would be refused as busy.
    EXPECT_FALSE(client.main().isSearching());
    EXPECT_TRUE(client.idle());
}

// Another device logs in with the member's account: both requests send the member to the login
// page with the text of their row.
TEST(AccountInUseElsewhere, DetailAndSearchReturnToTheLoginPage) {
    ServiceProcess service;
    LoggedInClient client(service.baseUrl());
    ASSERT_TRUE(client.startAndLogIn());
    const std::string book = firstHomeBook(client.service());
    httplib::Client other = service.client();
    // Same account but another device name: this login is what makes the service turn down the
    // client's next requests.
    reference_service::testing::login(other, DemoEmail, DemoPassword, "DEVICE-OTHER");

    const std::vector<std::pair<std::string, std::vector<TaskValue>>> requests = {
        {"detailFromCategory", {book}},
        {"searching", {std::string("a"), std::string("Penerbit"), std::int32_t{1}}},
    };
    // The client does not log in again between the rounds, so the search is sent in the same
    // displaced state as the detail request.
    for (const auto& [name, arguments] : requests) {
        client.dialogs.clear();
        // Puts another view in front first, so that finding the login view in front afterwards is
        // the effect of this request and not left over from the round before.
        client.main().ShowBrowserView(BrowserViewId::Chromium5);
        client.send(name, arguments, BrowserViewId::Chromium5);
        ASSERT_TRUE(waitUntil([&] { return !client.dialogs.texts().empty(); }, kPatience)) << name;
        EXPECT_EQ(client.dialogs.texts(), std::vector<std::string>{std::string(kAuthTextDi)})
            << name;
        EXPECT_EQ(client.dialogs.shown().front().kind, DialogKind::Error);
        EXPECT_EQ(client.main().frontView(), BrowserViewId::Chromium1) << name;
        EXPECT_TRUE(waitUntil([&] {
            return client.url(BrowserViewId::Chromium1).ends_with("/login.html");
        })) << name;
    }
    // The search was the last request, so this shows that being sent to the login page also ends
    // the busy state.
    EXPECT_FALSE(client.main().isSearching());
}

}  // namespace
}  // namespace library
