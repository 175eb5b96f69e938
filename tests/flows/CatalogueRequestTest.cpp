// The background request pattern of the main window on a window double: the service
// context talks to the real reference service, the views and boxes record what they were asked.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "flows/CatalogueRequest.h"
#include "flows/ChartFlows.h"
#include "flows/HomeFlows.h"
#include "service/FoliraLib.h"
#include "tests/server/ServiceProcess.h"
#include "tests/support/EventLoop.h"
#include "tests/support/IsolatedEnvironment.h"
#include "tests/support/RecordingBrowserView.h"
#include "tests/support/RecordingDialogs.h"
#include "tests/support/RefusedThreads.h"

namespace library {
namespace {

using reference_service::testing::DemoEmail;
using reference_service::testing::DemoPassword;
using reference_service::testing::ServiceProcess;
using testing::RecordingBrowserView;
using testing::waitUntil;

// Runs page requests, chart and home flows and the answer checks on a window that owns a real
// TFoliraLib but only records boxes, view calls and views brought to the front. The request tests
// log in, start a request, turn the event loop with waitUntil until an effect is seen, and then
// compare the recordings, the stored answer and the current task. That current slot is shared
// between the window and the code under test, which fills it at the start of a request and empties
// or restores it on completion. Tests that need a delay or a failing path start their own
// ServiceProcess; the answer checks are also called directly with ready-made answers.
class WindowDouble final : public CatalogueWindow {
public:
    explicit WindowDouble(const std::string& baseUrl) {
        // Counts across all tests of the process, so the first window gets the folder "window-1",
        // the next "window-2", and no two windows share a data folder.
        static int windows = 0;
        ServiceOptions options;
        options.baseUrl = baseUrl;
        options.dataFolderParent = (testing::IsolatedEnvironment::current().root() /
                                    ("window-" + std::to_string(++windows)))
                                       .string();
        service_ = std::make_unique<TFoliraLib>(dialogs_, options);
    }
    // The body runs before the members are destroyed, so tasks still running, for example after a
    // failed ASSERT, are ended while the service, views and boxes exist.
    ~WindowDouble() override { BackgroundTask::terminateAll(); }

    TFoliraLib& service() override { return *service_; }
    IDialogs& dialogs() override { return dialogs_; }
    // The enum value is the index into the seven views; at() throws for a value outside 0 to 6
    // instead of reading past the array.
    IBrowserView& browser(BrowserViewId view) const override {
        return views_.at(static_cast<std::size_t>(view));
    }
    void ShowBrowserView(BrowserViewId view) override { fronts.push_back(view); }
    BackgroundTask::Pointer& currentRequestTask() override { return current; }
    bool isClosing() const override { return closing; }
    QObject* taskOwner() override { return &owner_; }

    // Gives the same object as browser(), but with its recording type, so that a test can read and
    // clear the calls.
    RecordingBrowserView& view(BrowserViewId id) const {
        return views_.at(static_cast<std::size_t>(id));
    }
    testing::RecordingDialogs& boxes() { return dialogs_; }

    BackgroundTask::Pointer current;
    // A test sets this to play a window that has agreed to close while a request is under way.
    bool closing = false;
    std::vector<BrowserViewId> fronts;

private:
    testing::RecordingDialogs dialogs_;
    // Declared after dialogs_ and so destroyed before it: the boxes handed to the service outlive
    // the service.
    std::unique_ptr<TFoliraLib> service_;
    // Mutable because browser() and view() are const but hand out views that can be changed.
    mutable std::array<RecordingBrowserView, 7> views_;
    QObject owner_;
};

// A section detail request, as the catalogue issue will start it.
CatalogueRequest sectionRequest(const std::string& id) {
    // The call takes the id from the parameters instead of capturing it. It gets the service as
    // const, so the answer reaches HomeDetailJson through the member pointer and not through the
    // call. The completion reads "judul" from the same parameters.
    return {"HomeDetail",
            &TFoliraLib::HomeDetailJson,
            [](const TFoliraLib& service, const TaskParameters& parameters) {
                return service.HomeDetailRequest(parameters.text("id_homepage"));
            },
            {{"judul", std::string("Bagian")}, {"id_homepage", id}}};
}

// Logs in synchronously and stores the identity that later requests need. A failed ASSERT leaves
// only this function, not the calling test, which then goes on without an identity.
void login(TFoliraLib& service) {
    const Json answer = service.LoginRequest(DemoEmail, DemoPassword);
    ASSERT_EQ(answerText(answer, "code"), "200") << answer.dump();
    const Json& data = answer.at("data");
    UserIdentity identity;
    identity.Token = answerText(data, "token");
    identity.UserId = answerText(data, "id_user");
    identity.UserLevel = answerText(data, "level");
    service.user().set(identity);
}

class CatalogueRequestTest : public reference_service::testing::SharedServiceTest {};

TEST_F(CatalogueRequestTest, APageRequestStoresItsAnswerAndRenders) {
    WindowDouble window(service().baseUrl());
    login(window.service());
    bool rendered = false;
    std::string title;
    const auto task =
        startPageRequest(window, sectionRequest("1"), page_answer_rows::kHomeSectionDetail,
                         [&](const BackgroundTask& finished) {
                             rendered = true;
                             title = finished.parameters().text("judul");
                         });
    // The event loop has not turned since the start, so the completion cannot have emptied the
    // slot yet.
    EXPECT_EQ(window.current, task);
    ASSERT_TRUE(waitUntil([&] { return rendered; }));
    EXPECT_EQ(title, "Bagian");
    EXPECT_EQ(window.current, nullptr);
    ASSERT_TRUE(window.service().HomeDetailJson.has_value());
    EXPECT_EQ(answerText(*window.service().HomeDetailJson, "code"), "200");
    EXPECT_TRUE(window.boxes().texts().empty());
}

struct FailureCase {
    const char* name;
    PageAnswerRow row;
    bool authFailed;  // otherwise the service is unreachable
    // The views brought to the front, in order; an empty list means that the failure must leave
    // the front view alone.
    std::vector<BrowserViewId> expectedFronts;
};

class PageAnswerCheckTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(PageAnswerCheckTest, FailuresShowTheirRowsText) {
    const FailureCase& c = GetParam();
    ServiceProcess service;
    // Nothing is expected to listen on port 1, so the request fails at the connection and needs no
    // login.
    WindowDouble window(c.authFailed ? service.baseUrl() : "http://127.0.0.1:1");
    if (c.authFailed) {
        login(window.service());
        // The same member logs in on another device: this token is no longer valid.
        auto other = service.client();
        reference_service::testing::login(other, DemoEmail, DemoPassword, "DEVICE-OTHER");
    }
    bool rendered = false;
    startPageRequest(window, sectionRequest("1"), c.row,
                     [&](const BackgroundTask&) { rendered = true; });
    // The box is the sign that the completion has been handled, because a failed request never
    // calls the render function.
    ASSERT_TRUE(
        waitUntil([&] { return !window.boxes().texts().empty(); }, std::chrono::seconds(20)));
    const auto shown = window.boxes().shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.front().kind, DialogKind::Error);
    if (c.authFailed) {
        EXPECT_EQ(shown.front().text, c.row.authenticationText);
        EXPECT_TRUE(window.view(BrowserViewId::Chromium1).lastLoadedUrl().ends_with("/login.html"));
    } else {
        // The message for a lost connection is made on the client side, so the test compares the
        // box with the stored answer instead of a fixed text. The check for an empty text is
        // needed because two empty strings would also be equal.
        EXPECT_EQ(shown.front().text, answerText(*window.service().HomeDetailJson, "msg"));
        EXPECT_FALSE(shown.front().text.empty());
        // The home view may come to the front, but its page is not loaded anew; only the
        // authentication failure does that.
        EXPECT_TRUE(window.view(BrowserViewId::Chromium1).calls().empty());
    }
    EXPECT_EQ(window.fronts, c.expectedFronts);
    EXPECT_FALSE(rendered);
    // The failure answer stays in the slot until the next request of its kind.
    EXPECT_EQ(answerText(*window.service().HomeDetailJson, "code"), "500");
}

// The two authentication cases differ in their row's text. The two cases without a service differ
// in the front view: a section brings Chromium1 forward, a search brings nothing. The names become
// part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    CatalogueRequest, PageAnswerCheckTest,
    ::testing::Values(FailureCase{"SectionAuthFailed",
                                  page_answer_rows::kHomeSectionDetail,
                                  true,
                                  {BrowserViewId::Chromium1}},
                      FailureCase{"DetailAuthFailed",
                                  page_answer_rows::kBookDetail,
                                  true,
                                  {BrowserViewId::Chromium1}},
                      FailureCase{"SectionServiceDown",
                                  page_answer_rows::kHomeSectionDetail,
                                  false,
                                  {BrowserViewId::Chromium1}},
                      FailureCase{"SearchServiceDown", page_answer_rows::kSearch, false, {}}),
    [](const auto& param) { return std::string(param.param.name); });

// What the member sees when each kind of page request fails: the texts as the member reads them.
TEST(CatalogueRequestRows, EachPageShowsItsOwnTextsAndViews) {
    // Written out here and not taken from the rows, since a comparison of a row with itself would
    // pass whatever text it held. The two differ in one word, "Pada" or "Di".
    const std::string pada = "Authentication Error : Akun Anda Digunakan Pada Perangkat Lain";
    const std::string di = "Authentication Error : Akun Anda Digunakan Di Perangkat Lain";
    const std::vector<BrowserViewId> home = {BrowserViewId::Chromium1};
    const struct {
        const char* page;
        const PageAnswerRow& row;
        std::string authenticationText;
        std::vector<BrowserViewId> frontsOnOtherFailures;
    } rows[] = {
        {"section", page_answer_rows::kHomeSectionDetail, pada, home},
        {"category content", page_answer_rows::kCategoryContent, pada, home},
        {"sub-category content", page_answer_rows::kSubCategoryContent, pada, home},
        {"chart", page_answer_rows::kChart, pada, home},
        {"book detail", page_answer_rows::kBookDetail, di, {}},
        {"search", page_answer_rows::kSearch, di, {}},
    };
    // No request is sent in this test; the answers go straight to checkPageAnswer, so the address
    // need not be reachable.
    WindowDouble window("http://127.0.0.1:1");
    RecordingBrowserView& chromium1 = window.view(BrowserViewId::Chromium1);
    // One window serves all rows, so the recordings must be emptied before each answer; otherwise
    // the check for exactly one box would count the earlier ones.
    const auto reset = [&] {
        window.boxes().clear();
        window.fronts.clear();
        chromium1.clear();
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.page);
        // The token is in use on another device: the row's text, then the login page in front.
        reset();
        // The msg selects this path, not the code: an unreachable service also gives "500", but
        // shows its own text and loads no login page.
        EXPECT_FALSE(checkPageAnswer(window, {{"code", "500"}, {"msg", "Auth Failed"}}, r.row));
        ASSERT_EQ(window.boxes().shown().size(), 1u);
        EXPECT_EQ(window.boxes().shown().front().kind, DialogKind::Error);
        EXPECT_EQ(window.boxes().shown().front().text, r.authenticationText);
        EXPECT_EQ(window.fronts, home);
        EXPECT_TRUE(chromium1.lastLoadedUrl().ends_with("/login.html"))
            << chromium1.lastLoadedUrl();

        // Any other failure: the service's own text; the home view comes forward only where the
        // page says so.
        reset();
        // The code is a number here and a string above; both forms are accepted.
        EXPECT_FALSE(
            checkPageAnswer(window, {{"code", 404}, {"msg", "Buku tidak ditemukan"}}, r.row));
        EXPECT_EQ(window.boxes().texts(), std::vector<std::string>{"Buku tidak ditemukan"});
        EXPECT_EQ(window.boxes().shown().front().kind, DialogKind::Error);
        EXPECT_EQ(window.fronts, r.frontsOnOtherFailures);
        EXPECT_TRUE(chromium1.calls().empty());

        // An answer without a code is a failure even if its msg says "OK", and the box shows a
        // fixed text instead of that msg.
        reset();
        EXPECT_FALSE(checkPageAnswer(window, {{"msg", "OK"}}, r.row));
        EXPECT_EQ(window.boxes().texts(),
                  std::vector<std::string>{"Jawaban layanan tidak valid: tanpa \"code\""});

        // Success, also as a number: nothing shown, nothing moved.
        reset();
        EXPECT_TRUE(checkPageAnswer(window, {{"code", 200}}, r.row));
        EXPECT_TRUE(window.boxes().shown().empty());
        EXPECT_TRUE(window.fronts.empty());
        EXPECT_TRUE(chromium1.calls().empty());
    }
}

TEST_F(CatalogueRequestTest, ASupersededCompletionStoresRendersAndShowsNothing) {
    // The delay of 800 ms keeps the first request under way while the second one is started.
    ServiceProcess slow({"--fault", "/api/wl/listHomepageDetail:latency:800"});
    WindowDouble window(slow.baseUrl());
    login(window.service());
    std::vector<std::string> rendered;
    int bookkeeping = 0;
    CatalogueRequest first = sectionRequest("1");
    // Bookkeeping runs for each completion, also for a superseded one, which makes it the only
    // sign that the first request has ended.
    first.bookkeeping = [&] { ++bookkeeping; };
    startPageRequest(window, std::move(first), page_answer_rows::kHomeSectionDetail,
                     [&](const BackgroundTask&) { rendered.push_back("first"); });
    CatalogueRequest second = sectionRequest("2");
    second.bookkeeping = [&] { ++bookkeeping; };
    const auto newer =
        startPageRequest(window, std::move(second), page_answer_rows::kHomeSectionDetail,
                         [&](const BackgroundTask&) { rendered.push_back("second"); });
    EXPECT_EQ(window.current, newer);
    // Waiting for both completions matters: after the second alone, a missing "first" could just
    // mean that its answer had not arrived yet.
    ASSERT_TRUE(waitUntil([&] { return bookkeeping == 2; }, std::chrono::seconds(20)));
    EXPECT_EQ(rendered, std::vector<std::string>{"second"});
    EXPECT_EQ(window.current, nullptr);
    EXPECT_TRUE(window.boxes().texts().empty());
}

// Runs every event posted so far: a completion queued before this call has run after it.
void runPostedEvents() {
    bool reached = false;
    // The queued connection is essential. From the same thread, the default connection would call
    // the lambda at once, before the events already waiting.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { reached = true; }, Qt::QueuedConnection);
    waitUntil([&] { return reached; });
}

TEST_F(CatalogueRequestTest, AReplacedLoadMoreIsWaitedForAgainAndFailsSilently) {
    // The chart path answers after 1500 ms and then with status 502, while the section path is
    // untouched. So the section, although started later, is expected to finish first.
    ServiceProcess slow({"--fault", "/api/wl/listTopRead:latency:1500", "--fault",
                         "/api/wl/listTopRead:status:502"});
    WindowDouble window(slow.baseUrl());
    login(window.service());
    chart_flows::furtherPage(window, chart_flows::ChartType::TopRead, 2);
    // Kept because the slot is about to be taken by the section request and must later hold this
    // same task again.
    const BackgroundTask::Pointer further = window.current;
    bool sectionRendered = false;
    startPageRequest(window, sectionRequest("1"), page_answer_rows::kHomeSectionDetail,
                     [&](const BackgroundTask&) { sectionRendered = true; });
    // Replacing a further page in the slot leaves it running, unlike a request that is given up.
    EXPECT_FALSE(further->isCancelled());

    // The section completes first; the chart page still on its way is the current request again.
    ASSERT_TRUE(waitUntil([&] { return sectionRendered; }, std::chrono::seconds(20)));
    EXPECT_EQ(window.current, further);
    ASSERT_TRUE(waitUntil([&] { return window.current == nullptr; }, std::chrono::seconds(20)));
    // A box could still be waiting in the event queue when the slot becomes empty, so the queue is
    // run before the test checks that nothing was shown.
    runPostedEvents();
    // Its failure is not brought to the member, who is on the section page now.
    EXPECT_TRUE(window.boxes().texts().empty());
    EXPECT_TRUE(window.fronts.empty());
    // The one call comes from hiding the button when the further page was requested. The failure
    // adds neither a reload nor a script that shows the button again.
    const std::vector<RecordingBrowserView::Call> onlyHidden = {
        {RecordingBrowserView::Operation::ExecuteScript,
         std::string(chart_flows::kHideMoreScript)}};
    EXPECT_EQ(window.view(BrowserViewId::Chromium6).calls(), onlyHidden);
    // The HTTP status 502 is stored as the code "500", and the answer is kept although the member
    // is not told.
    EXPECT_EQ(answerText(*window.service().ChartContentJson, "code"), "500");
}

TEST_F(CatalogueRequestTest, ACompletionAfterTheWindowAgreedToCloseChangesNothing) {
    WindowDouble window(service().baseUrl());
    login(window.service());
    bool rendered = false;
    bool bookkept = false;
    CatalogueRequest request = sectionRequest("1");
    request.bookkeeping = [&] { bookkept = true; };
    startPageRequest(window, std::move(request), page_answer_rows::kHomeSectionDetail,
                     [&](const BackgroundTask&) { rendered = true; });
    // Set after the start but before the event loop turns, so the request is sent normally and its
    // completion meets a closing window.
    window.closing = true;
    // Rendering will not happen, so the test waits for the bookkeeping, which still runs. The slot
    // is emptied too, but the answer is not stored.
    ASSERT_TRUE(waitUntil([&] { return bookkept; }));
    EXPECT_FALSE(rendered);
    EXPECT_FALSE(window.service().HomeDetailJson.has_value());
    EXPECT_EQ(window.current, nullptr);
}

TEST_F(CatalogueRequestTest, ARequestWhoseThreadCannotStartShowsItsFailureBox) {
    WindowDouble window(service().baseUrl());
    login(window.service());
    bool rendered = false;
    {
        const testing::RefusedThreads refused;
        startPageRequest(window, sectionRequest("1"), page_answer_rows::kHomeSectionDetail,
                         [&](const BackgroundTask&) { rendered = true; });
    }
    ASSERT_TRUE(waitUntil([&] { return !window.boxes().texts().empty(); }));
    EXPECT_FALSE(rendered);
    ASSERT_EQ(window.boxes().texts().size(), 1u);
    EXPECT_TRUE(window.boxes().texts().front().starts_with(std::string(kTaskNotStartedText)))
        << window.boxes().texts().front();
    EXPECT_EQ(window.fronts, std::vector<BrowserViewId>{BrowserViewId::Chromium1});
    EXPECT_EQ(window.current, nullptr);
    ASSERT_TRUE(window.service().HomeDetailJson.has_value());
    EXPECT_EQ(answerText(*window.service().HomeDetailJson, "code"), "500");
}

TEST_F(CatalogueRequestTest, TheStartupChainCheckSendsEveryFailureToTheLoginForm) {
    WindowDouble window(service().baseUrl());
    // A null code and an answer that is not even an object count as answers without a code. Only a
    // failure with a code, such as "500" with "Gagal", shows its own msg.
    const struct {
        Json answer;
        bool goesOn;
        std::string text;
    } cases[] = {
        {{{"code", "200"}, {"msg", "OK"}}, true, ""},
        {{{"code", "500"}, {"msg", "Gagal"}}, false, "Gagal"},
        {{{"msg", "OK"}}, false, std::string(kAnswerWithoutCodeText)},
        {{{"code", nullptr}, {"msg", "OK"}}, false, std::string(kAnswerWithoutCodeText)},
        {Json::array(), false, std::string(kAnswerWithoutCodeText)},
    };
    for (const auto& c : cases) {
        window.boxes().clear();
        window.view(BrowserViewId::Chromium1).clear();
        EXPECT_EQ(checkStartupChainAnswer(window, c.answer), c.goesOn) << c.answer.dump();
        if (c.goesOn) {
            EXPECT_TRUE(window.boxes().texts().empty());
            EXPECT_TRUE(window.view(BrowserViewId::Chromium1).calls().empty());
        } else {
            EXPECT_EQ(window.boxes().texts(), std::vector<std::string>{c.text});
            // The startup chain reports with a warning, where the page requests use an error box.
            EXPECT_EQ(window.boxes().shown().front().kind, DialogKind::Warning);
            EXPECT_TRUE(
                window.view(BrowserViewId::Chromium1).lastLoadedUrl().ends_with("/login.html"));
        }
    }
}

// The home flows on the window double: what Chromium1 is asked to do, in order.
class HomeFlowsTest : public reference_service::testing::SharedServiceTest {
protected:
    using Call = RecordingBrowserView::Call;
    using Operation = RecordingBrowserView::Operation;

    static Call script(std::string_view code) {
        return {Operation::ExecuteScript, std::string(code)};
    }
};

TEST_F(HomeFlowsTest, TheChainLoadMoreAndTheEnd) {
    ServiceProcess slow({"--fault", "/api/wl/listHomepage:latency:300"});
    WindowDouble window(slow.baseUrl());
    window.service().getClientJson();
    login(window.service());
    HomeFlows home(window);
    RecordingBrowserView& view = window.view(BrowserViewId::Chromium1);

    home.startChain();
    // The chain begins with the banners; the first home page is requested only after they have
    // succeeded.
    EXPECT_EQ(window.current->name(), "BannerRequest");
    // Two calls are expected: the load of the home page and then the script for the button.
    ASSERT_TRUE(waitUntil([&] { return view.calls().size() == 2; }, std::chrono::seconds(20)));
    const std::string homeUrl = view.calls().front().argument;
    EXPECT_TRUE(homeUrl.ends_with("/index.html")) << homeUrl;
    EXPECT_EQ(view.calls().back(), script(HomeFlows::kShowMoreScript));
    EXPECT_EQ(home.HomePage(), 1);
    // Page 1 brings 10 of the 14 sections, which is why the button for more is shown.
    EXPECT_EQ(home.HomeLoadedTotal(), 10);
    EXPECT_EQ(home.HomeSectionCount(), 14);
    EXPECT_EQ(window.current, nullptr);

    // The button goes at once; the merged page is reloaded, then hidden for good.
    view.clear();
    home.loadMore(BrowserViewId::Chromium1);
    // Checked before the event loop turns: the button is hidden by loadMore itself and not by the
    // answer.
    EXPECT_EQ(view.calls(), std::vector<Call>{script(HomeFlows::kHideMoreScript)});
    EXPECT_EQ(window.current->name(), "HomeContent");
    EXPECT_EQ(window.current->parameters().integer("page"), 2);
    // Page 2 adds the last 4 sections, 10 + 4 = 14. The reload brings the page back with its
    // button, so the button has to be hidden a second time.
    ASSERT_TRUE(waitUntil([&] { return view.calls().size() == 3; }, std::chrono::seconds(20)));
    EXPECT_EQ(view.calls(), (std::vector<Call>{script(HomeFlows::kHideMoreScript),
                                               {Operation::Reload, {}},
                                               script(HomeFlows::kHideMoreScript)}));
    EXPECT_EQ(home.HomeLoadedTotal(), 14);

    // All loaded: only the sending view hides its button, nothing is requested.
    view.clear();
    // The total of 14 equals the section count, so no task is started and the page number stays at
    // 2. The script goes to the view passed in, here Chromium6, and not to the home view.
    home.loadMore(BrowserViewId::Chromium6);
    EXPECT_TRUE(view.calls().empty());
    EXPECT_EQ(window.view(BrowserViewId::Chromium6).calls(),
              std::vector<Call>{script(HomeFlows::kHideMoreInSenderScript)});
    EXPECT_EQ(window.current, nullptr);
    EXPECT_EQ(home.HomePage(), 2);
    EXPECT_TRUE(window.boxes().texts().empty());
}

TEST_F(HomeFlowsTest, AFailedFurtherPageChangesNothingAndAFailedBannerStopsTheChain) {
    WindowDouble window(service().baseUrl());
    window.service().getClientJson();
    login(window.service());
    HomeFlows home(window);
    home.startChain();
    ASSERT_TRUE(waitUntil([&] { return home.HomeSectionCount() == 14; }, std::chrono::seconds(20)));
    RecordingBrowserView& view = window.view(BrowserViewId::Chromium1);
    // The section count can be reached before the view has received its calls. Both must be in
    // before the recordings are cleared, or a late call of the first page would be taken for one
    // of loadMore.
    ASSERT_TRUE(waitUntil([&] { return view.calls().size() == 2; }));

    // The token is taken over by another device: the next page fails.
    auto other = service().client();
    reference_service::testing::login(other, DemoEmail, DemoPassword, "DEVICE-OTHER");
    view.clear();
    home.loadMore(BrowserViewId::Chromium1);
    ASSERT_TRUE(waitUntil([&] { return window.current == nullptr; }, std::chrono::seconds(20)));
    // The button hidden at the start stays hidden after the failure, and the page is not reloaded.
    EXPECT_EQ(view.calls(), std::vector<Call>{script(HomeFlows::kHideMoreScript)});
    // The page number has moved from 1 to 2 although the request failed, while the loaded total
    // stays at 10.
    EXPECT_EQ(home.HomePage(), 2);
    EXPECT_EQ(home.HomeLoadedTotal(), 10);
    EXPECT_TRUE(window.boxes().texts().empty());

    // A new chain now stops at the banners: their text and the login form.
    home.startChain();
    ASSERT_TRUE(
        waitUntil([&] { return !window.boxes().texts().empty(); }, std::chrono::seconds(20)));
    EXPECT_EQ(window.boxes().texts(), std::vector<std::string>{"Auth Failed"});
    EXPECT_EQ(window.boxes().shown().front().kind, DialogKind::Warning);
    EXPECT_TRUE(view.lastLoadedUrl().ends_with("/login.html"));
    // Still the number left by the failed further page: the chain stopped at the banners and did
    // not get as far as the home page.
    EXPECT_EQ(home.HomePage(), 2);
}

TEST_F(HomeFlowsTest, AFailedFirstHomePageShowsItsTextAndTheLoginFormNotTheLoadingPage) {
    // Only the home page path fails, so the banners succeed and the chain stops one step later
    // than in the test above.
    ServiceProcess failing({"--fault", "/api/wl/listHomepage:status:503"});
    WindowDouble window(failing.baseUrl());
    window.service().getClientJson();
    login(window.service());
    HomeFlows home(window);
    home.startChain();
    ASSERT_TRUE(
        waitUntil([&] { return !window.boxes().texts().empty(); }, std::chrono::seconds(20)));
    const auto texts = window.boxes().texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts.front(), answerText(*window.service().HomeContentJson, "msg"));
    // The text carries the HTTP status, although the answer in the slot is one that the client
    // made from the failure.
    EXPECT_NE(texts.front().find("503"), std::string::npos) << texts.front();
    EXPECT_TRUE(window.view(BrowserViewId::Chromium1).lastLoadedUrl().ends_with("/login.html"));
    EXPECT_EQ(home.HomePage(), 1);
    EXPECT_EQ(home.HomeSectionCount(), 0);
}

}  // namespace
}  // namespace library
