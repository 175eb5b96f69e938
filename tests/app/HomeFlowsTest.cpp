// Login, the home chain, load more and logout of the main window against the real reference
// service, in real browser views.
#include <gtest/gtest.h>

#include <QFrame>
#include <QTest>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <httplib.h>

#include "app/ClientShell.h"
#include "app/FormMain.h"
#include "app/HeaderBar.h"
#include "flows/CatalogueRequest.h"
#include "flows/HomeFlows.h"
#include "service/FoliraLib.h"
#include "tests/app/ClientRun.h"
#include "tests/app/ClientSuite.h"
#include "tests/server/ServiceProcess.h"
#include "tests/support/EventLoop.h"
#include "tests/support/IsolatedEnvironment.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RecordingDialogs.h"

namespace library {
namespace {

namespace fs = std::filesystem;
using reference_service::testing::DemoEmail;
using reference_service::testing::DemoPassword;
using reference_service::testing::ServiceProcess;
using testing::runPostedEvents;
using testing::waitUntil;

// Drives the client by sending it the messages its pages send, then reads back dialogs, URLs, page
// state, the saved index.html and the home flow's counters. What the client must do within send is
// checked at once; what depends on the service or the browser is polled with waitUntil, mostly up
// to kPatience. HomeFlowTest shares one client and one service across its tests, and later tests
// start from the login state and counters earlier ones left, so their order matters.
// ReplacedHomeLoadMoreTest also shares a client but logs out after each round, while the HomeChain
// tests build their own service and client.
constexpr auto kPatience = std::chrono::seconds(20);

// One run of the client against a service, started and shown with its login page.
class HomeRun : public testing::ClientRun {
public:
    explicit HomeRun(const std::string& baseUrl) : ClientRun(baseUrl, "home-run") {}

    // Qt reports a widget as visible only when its parents are shown too, so this is also false
    // while the main window itself is hidden.
    bool headerShown() const { return main().header().PanelHeader->isVisible(); }
    // The value of a script expression in the page Chromium1 shows.
    QVariant evaluate(const QString& expression) const {
        // Declaring this overload hides the base class's evaluate, which takes a view id as well,
        // hence the qualified call.
        return ClientRun::evaluate(BrowserViewId::Chromium1, expression);
    }
    // True once the home page shows `sections` sections with the load-more block shown or not.
    bool homePageShows(int sections, bool moreVisible) const {
        // Each poll checks the address first and runs the script only on index.html. The script
        // yields an empty string until jQuery is there and the document is complete, and then
        // count and visibility in one string, so both come from the same moment: homePageShows(10,
        // true) waits for "10:true".
        const bool shows = waitUntil(
            [&] {
                if (!url().ends_with("/index.html")) {
                    return false;
                }
                const QVariant shown = evaluate(QStringLiteral(
                    "(typeof $ === 'function' && document.readyState === 'complete') ? "
                    "$('.section-item').length + ':' + $('#btnMore').is(':visible') : ''"));
                lastShown_ = shown.toString().toStdString();
                return lastShown_ ==
                       std::to_string(sections) + ":" + (moreVisible ? "true" : "false");
            },
            kPatience);
        if (!shows) {
            // ADD_FAILURE records the last value seen without ending the test; the caller decides
            // through the returned bool whether to go on.
            ADD_FAILURE() << "the home page shows " << lastShown_ << " at " << url();
        }
        return shows;
    }
    std::string homeFile() const { return dataFileText("index.html"); }

private:
    // Mutable because the const homePageShows stores each script result here for its failure
    // message.
    mutable std::string lastShown_;
};

// The search resumes one character after each hit, so overlapping matches count as well: "aa" is
// found twice in "aaa". The markers counted here do not overlap themselves, so for them the result
// is the plain number of copies.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// One service and one client for the whole story; the tests run in their order.
class HomeFlowTest : public ClientSuite<HomeRun> {
protected:
    static void SetUpTestSuite() {
        startService();
        ASSERT_TRUE(makeClient(service().baseUrl()).startAndShowLogin());
    }
    void SetUp() override {
        ASSERT_TRUE(client_);
        // The client outlives each test, so its recorded dialogs are dropped here; the exact
        // comparisons of dialog texts below then see only what the running test caused.
        run().dialogs.clear();
    }
    static HomeRun& run() { return client(); }
    static const HomeFlows& home() { return client_->main().homeFlows(); }
};

// The checks follow send without a wait, so the refusal has to happen inside the call. The last
// one, that no login answer is stored, holds only before the first real login attempt, so this
// test has to stay ahead of the wrong-password one.
TEST_F(HomeFlowTest, A_EmptyFieldsStartNothing) {
    run().send("login", {std::string(DemoEmail), std::string()});
    EXPECT_EQ(run().dialogs.texts(), std::vector<std::string>{TFormMain::kEmptyLoginFields});
    EXPECT_EQ(run().dialogs.shown().front().kind, DialogKind::Error);
    EXPECT_EQ(run().main().frontView(), BrowserViewId::Chromium1);
    EXPECT_TRUE(run().url().ends_with("/login.html"));
    EXPECT_FALSE(run().service().UserJson.has_value());
}

TEST_F(HomeFlowTest, B_AWrongPasswordShowsTheServiceTextAndTheEmptyForm) {
    run().send("login", {std::string(DemoEmail), std::string("salah-sekali")});
    ASSERT_TRUE(waitUntil([] { return !run().dialogs.texts().empty(); }, kPatience));
    const auto shown = run().dialogs.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.front().kind, DialogKind::Warning);
    // The expected text is taken from the service's stored answer instead of being spelled out;
    // the check after it keeps two empty strings from passing as a match.
    EXPECT_EQ(shown.front().text, answerText(*run().service().UserJson, "msg"));
    EXPECT_FALSE(shown.front().text.empty());
    // The dialog can be recorded before the browser has finished going back to the form, so the
    // address is polled and not read once.
    EXPECT_TRUE(waitUntil([] { return run().url().ends_with("/login.html"); }));
    EXPECT_FALSE(run().headerShown());
    EXPECT_TRUE(run().service().user().get().Token.empty());
}

TEST_F(HomeFlowTest, C_ALoginShowsTheHeaderThenBannersMenuAndHomePageOne) {
    // Every page Chromium1 is sent to, so a short-lived loading page is seen too.
    std::vector<std::string> visited;
    const auto recording = QObject::connect(
        run().main().Chromium(BrowserViewId::Chromium1), &QWebEngineView::urlChanged,
        [&](const QUrl& url) { visited.push_back(url.toString().toStdString()); });
    run().send("login", {std::string(DemoEmail), std::string(DemoPassword)});
    ASSERT_TRUE(run().homePageShows(10, true));
    QObject::disconnect(recording);
    // The loading page while the chain runs, then the home page.
    ASSERT_GE(visited.size(), 2u);
    // size() is unsigned, so with a single visit the subtraction would wrap round to a huge index;
    // the fatal size check above ends the test before that. Only the last two visits are judged,
    // so earlier ones do no harm.
    EXPECT_TRUE(visited[visited.size() - 2].ends_with("/loading.html")) << visited.front();
    EXPECT_TRUE(visited.back().ends_with("/index.html")) << visited.back();
    EXPECT_TRUE(run().dialogs.texts().empty());
    EXPECT_TRUE(run().headerShown());
    EXPECT_EQ(run().main().frontView(), BrowserViewId::Chromium1);

    const TFoliraLib& service = run().service();
    // The identity is compared field by field with the raw login answer, which keeps the test
    // independent of the demo member's actual data. The Token check at the end rules out a match
    // of two empty values.
    const UserIdentity user = service.user().get();
    const Json& data = service.UserJson->at("data");
    EXPECT_EQ(user.Name, answerText(data, "nama"));
    EXPECT_EQ(user.Username, answerText(data, "username"));
    EXPECT_EQ(user.UserLevel, answerText(data, "level"));
    EXPECT_EQ(user.LastDate, answerText(data, "tgl_berakhir"));
    EXPECT_EQ(user.Token, answerText(data, "token"));
    EXPECT_EQ(user.ProfilePict, answerText(data, "photo"));
    EXPECT_EQ(user.UserId, answerText(data, "id_user"));
    EXPECT_FALSE(user.Token.empty());
    // The three chained answers, each kept in its slot.
    for (const auto* slot :
         {&service.BannerJson, &service.CategoryJson, &service.HomeContentJson}) {
        ASSERT_TRUE(slot->has_value());
        EXPECT_EQ(answerText(**slot, "code"), "200");
    }
    EXPECT_FALSE(service.CategoryJson->at("data_departemen").empty());
    EXPECT_EQ(home().HomePage(), 1);
    // Ten of fourteen sections are loaded, so four remain and the load-more block must show; load
    // more brings the total to 14 and the block goes.
    EXPECT_EQ(home().HomeLoadedTotal(), 10);
    EXPECT_EQ(home().HomeSectionCount(), 14);
    const std::string file = run().homeFile();
    EXPECT_EQ(occurrences(file, "alt=\"banner\""), service.BannerJson->at("data").size());
    // The argument 1 appears only in the first home page after the client starts. After a load
    // more or a second login it must be gone, and the tests there also check that #myModal stays
    // hidden.
    EXPECT_EQ(occurrences(file, "$(document).ready(readyFunctionScript(1));"), 1u);
    EXPECT_EQ(occurrences(file, "<!--KONTEN-->"), 1u);
}

// Needs the state the login test left: page 1 with 10 of 14 sections. The second page adds the
// missing 4, and the saved file must hold the merged 14, not just the new ones.
TEST_F(HomeFlowTest, D_LoadMoreMergesThePageAndHidesTheButtonAtTheEnd) {
    run().send("loadMore");
    ASSERT_TRUE(run().homePageShows(14, false));
    EXPECT_EQ(home().HomePage(), 2);
    EXPECT_EQ(home().HomeLoadedTotal(), 14);
    EXPECT_EQ(home().HomeSectionCount(), 14);
    const std::string file = run().homeFile();
    // Still exactly one marker, as before the merge, so merging has neither lost nor doubled it.
    EXPECT_EQ(occurrences(file, "<!--KONTEN-->"), 1u);
    EXPECT_EQ(occurrences(file, "readyFunctionScript(1)"), 0u);
    EXPECT_EQ(occurrences(file, "class=\"col-sm-12 section-item\""), 14u);
    // The reloaded page does not open the introduction dialog again.
    EXPECT_FALSE(run().evaluate("$('#myModal').is(':visible')").toBool());

    // Everything is loaded: only the sending view hides its button; nothing is requested.
    run().main().ShowBrowserView(BrowserViewId::Chromium1);
    // The button is already hidden, so it is forced visible first; otherwise the wait below would
    // pass even if the message did nothing. The trailing 0 makes the script's value a plain number
    // instead of a jQuery object.
    run().evaluate("$('#btnMore').show(); 0");
    run().send("loadMore");
    EXPECT_TRUE(waitUntil([] { return !run().evaluate("$('#btnMore').is(':visible')").toBool(); }));
    EXPECT_EQ(home().HomePage(), 2);
    EXPECT_EQ(occurrences(run().homeFile(), "section-item\""), 14u);
    EXPECT_TRUE(run().dialogs.texts().empty());
}

// The view and address are checked without waiting, and the page number is still 2 from the
// load-more test: a home page fetched afresh would have put it back to 1.
TEST_F(HomeFlowTest, E_BackBringsTheHomeViewWithoutARequest) {
    run().send("backToChart");
    run().send("back", {}, BrowserViewId::Chromium6);
    EXPECT_EQ(run().main().frontView(), BrowserViewId::Chromium1);
    EXPECT_TRUE(run().url().ends_with("/index.html"));
    EXPECT_EQ(home().HomePage(), 2);
}

TEST_F(HomeFlowTest, F_LogoutCancelledChangesNothing) {
    // The answer has to be scripted before the message goes out, because the question is asked and
    // answered within send.
    run().dialogs.scriptConfirmation(false);
    run().send("logout");
    EXPECT_EQ(run().dialogs.texts(), std::vector<std::string>{TFormMain::kLogoutQuestion});
    EXPECT_EQ(run().dialogs.shown().front().buttons, ConfirmButtons::OkCancel);
    // Give a wrongly started logout the time to show.
    waitUntil([] { return false; }, std::chrono::milliseconds(500));
    EXPECT_TRUE(run().url().ends_with("/index.html"));
    EXPECT_TRUE(run().headerShown());
}

TEST_F(HomeFlowTest, G_LogoutAcceptedShowsTheLoginPageAndHidesTheHeader) {
    run().dialogs.scriptConfirmation(true);
    run().send("backToSearch");
    // Sent from Chromium7 and not from the home view, so the logout must also bring Chromium1 back
    // to the front.
    run().send("logout", {}, BrowserViewId::Chromium7);
    ASSERT_TRUE(waitUntil([] { return !run().headerShown(); }, kPatience));
    EXPECT_EQ(run().main().frontView(), BrowserViewId::Chromium1);
    EXPECT_TRUE(waitUntil([] { return run().url().ends_with("/login.html"); }));
    EXPECT_EQ(run().dialogs.texts(), std::vector<std::string>{TFormMain::kLogoutQuestion});
}

// The first login ended at page 2 with 14 sections loaded. Counters carried over from it would
// show here as a page other than 1 or a total other than 10.
TEST_F(HomeFlowTest, H_ASecondLoginRestartsAtPageOneWithoutTheIntroduction) {
    run().send("login", {std::string(DemoEmail), std::string(DemoPassword)});
    ASSERT_TRUE(run().homePageShows(10, true));
    EXPECT_EQ(home().HomePage(), 1);
    EXPECT_EQ(home().HomeLoadedTotal(), 10);
    const std::string file = run().homeFile();
    EXPECT_EQ(occurrences(file, "$(document).ready(readyFunctionScript(2));"), 1u);
    EXPECT_EQ(occurrences(file, "readyFunctionScript(1)"), 0u);
    EXPECT_FALSE(run().evaluate("$('#myModal').is(':visible')").toBool());
    // Load more works again in the new login.
    run().send("loadMore");
    ASSERT_TRUE(run().homePageShows(14, false));
    EXPECT_TRUE(run().dialogs.texts().empty());
}

TEST_F(HomeFlowTest, I_LogoutWithTheServiceDownStillLogsOutHere) {
    // The service shared by the suite stays down from here on, so this test has to remain the last
    // one of HomeFlowTest.
    service().stop();
    run().dialogs.scriptConfirmation(true);
    run().send("logout");
    ASSERT_TRUE(waitUntil([] { return !run().headerShown(); }, kPatience));
    EXPECT_TRUE(waitUntil([] { return run().url().ends_with("/login.html"); }));
    // The question is the only dialog: a logout request that cannot reach the service must not
    // produce a message of its own.
    EXPECT_EQ(run().dialogs.texts(), std::vector<std::string>{TFormMain::kLogoutQuestion});

    // A login now fails in transport: its text, and the form again.
    run().dialogs.clear();
    run().send("login", {std::string(DemoEmail), std::string(DemoPassword)});
    // The logout question was cleared just before, so the first text to arrive belongs to this
    // login.
    ASSERT_TRUE(waitUntil([] { return !run().dialogs.texts().empty(); }, kPatience));
    EXPECT_TRUE(run().dialogs.texts().front().starts_with(" #387 "))
        << run().dialogs.texts().front();
    EXPECT_TRUE(waitUntil([] { return run().url().ends_with("/login.html"); }));
}

// A slow home page: the member asks for more and moves on before it arrives.
class ReplacedHomeLoadMoreTest : public ClientSuite<HomeRun> {
protected:
    static void SetUpTestSuite() {
        // The delay applies to each listHomepage request, the first page included. It keeps the
        // load-more request open long enough for a test to send another message meanwhile.
        startService({"--fault", "/api/wl/listHomepage:latency:1500"});
        ASSERT_TRUE(makeClient(service().baseUrl()).startAndShowLogin());
    }
    static HomeRun& run() { return client(); }

    // Logs in to home page 1 and asks for the next page; returns that request.
    static BackgroundTask::Pointer logInAndAskForMore() {
        // ASSERT macros need a void function, so failure is reported by a null pointer that
        // callers must check. The caller keeps the returned task to ask whether it finished or was
        // cancelled after the client has moved on to another request.
        run().dialogs.clear();
        run().send("login", {std::string(DemoEmail), std::string(DemoPassword)});
        if (!run().homePageShows(10, true)) {
            return nullptr;
        }
        run().send("loadMore");
        // Taken straight after send, since a later request takes its place as the current one.
        BackgroundTask::Pointer further = run().main().currentRequestTask();
        EXPECT_EQ(further->name(), "HomeContent");
        return further;
    }
    // A failed ASSERT leaves only this helper; the calling test carries on with its next
    // statement.
    static void logOut() {
        run().dialogs.scriptConfirmation(true);
        run().send("logout");
        ASSERT_TRUE(waitUntil([] { return !run().headerShown(); }, kPatience));
        ASSERT_TRUE(waitUntil([] { return run().url().ends_with("/login.html"); }));
    }
};

TEST_F(ReplacedHomeLoadMoreTest, ARequestForAnotherViewStillLetsTheFurtherPageIn) {
    struct Case {
        std::string message;
        BrowserViewId view;
        std::string file;
    };
    const Case cases[] = {
        {"homeDetail", BrowserViewId::Chromium2, "index_detail.html"},
        {"topChart", BrowserViewId::Chromium6, "topChart.html"},
        {"lastView", BrowserViewId::Chromium6, "topChart.html"},
    };
    // Each round ends with a logout, so the next login starts again at page 1 with 10 sections.
    for (const Case& c : cases) {
        const BackgroundTask::Pointer further = logInAndAskForMore();
        ASSERT_TRUE(further) << c.message;
        const Json& section = run().service().HomeContentJson->at("data").at(0);
        std::vector<TaskValue> arguments;
        if (c.message == "homeDetail") {
            arguments = {answerText(section, "id"), answerText(section, "judul_section")};
        }
        run().send(c.message, arguments);
        // Proves that the two requests really overlap; had the further page already arrived, the
        // round would show nothing about one replacing the other.
        EXPECT_FALSE(further->isFinished()) << c.message;
        // The most-read list no longer stops it: it writes only the home view.
        EXPECT_FALSE(further->isCancelled()) << c.message;

        EXPECT_TRUE(run().homePageShows(14, false)) << c.message;
        EXPECT_EQ(run().main().homeFlows().HomeLoadedTotal(), 14) << c.message;
        EXPECT_TRUE(waitUntil([&] { return run().url(c.view).ends_with("/" + c.file); }, kPatience))
            << c.message;
        // The further page was merged into Chromium1 in the background; its arrival must not pull
        // that view in front of the one the member opened.
        EXPECT_EQ(run().main().frontView(), c.view) << c.message;
        EXPECT_TRUE(waitUntil([] { return run().main().currentRequestTask() == nullptr; }));
        EXPECT_TRUE(run().dialogs.texts().empty()) << c.message;
        logOut();
    }
}

TEST_F(ReplacedHomeLoadMoreTest, ALogoutAfterwardsStillDropsIt) {
    const BackgroundTask::Pointer further = logInAndAskForMore();
    ASSERT_TRUE(further);
    const Json& section = run().service().HomeContentJson->at("data").at(0);
    run().send("homeDetail", {answerText(section, "id"), answerText(section, "judul_section")});
    ASSERT_TRUE(waitUntil(
        [] { return run().url(BrowserViewId::Chromium2).ends_with("/index_detail.html"); },
        kPatience));
    logOut();
    // Completion is awaited first and the posted events are run next, so a result handler already
    // queued has had its turn before the checks. A page let in by mistake would then show as 14
    // sections instead of 10.
    ASSERT_TRUE(waitUntil([&] { return further->isFinished(); }, kPatience));
    runPostedEvents();
    EXPECT_TRUE(run().url().ends_with("/login.html")) << run().url();
    EXPECT_EQ(run().main().homeFlows().HomeLoadedTotal(), 10);
    EXPECT_EQ(occurrences(run().homeFile(), "class=\"col-sm-12 section-item\""), 10u);
    EXPECT_EQ(run().main().currentRequestTask(), nullptr);
}

// Forwards every request to the reference service, except the banner list, which it answers
// with an object that has no "code".
class BannerWithoutCode {
public:
    explicit BannerWithoutCode(const ServiceProcess& service) : target_(service.baseUrl()) {
        // The handler captures this, so the object must stay where it was built for as long as the
        // server can call it.
        proxy_.setHandler([this](const testing::RawRequest& request) { return forward(request); });
    }
    std::string baseUrl() const { return proxy_.baseUrl(); }

private:
    testing::ScriptedReply forward(const testing::RawRequest& request) {
        // Compared by prefix, so a query string after the path still matches. The substitute body
        // has an OK message and an empty list, leaving the absent "code" as the reason for the
        // failure.
        if (request.target().starts_with("/api/wl/listBanner")) {
            testing::ScriptedReply noCode;
            noCode.body = R"({"msg":"OK","data":[]})";
            return noCode;
        }
        httplib::Client client(target_);
        httplib::Headers headers;
        std::string contentType;
        for (const std::string& line : request.headerLines) {
            // Split at the first colon only, so colons inside a value survive: "Accept: text/html"
            // becomes the name "Accept" and, once the leading blanks are cut, the value
            // "text/html".
            const auto colon = line.find(':');
            std::string name = line.substr(0, colon);
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            // Both describe the client's connection to the proxy; httplib sets its own for the
            // forwarded request.
            if (name == "Host" || name == "Content-Length") {
                continue;
            }
            // Kept apart because Post takes the content type as its own argument; passing it among
            // the headers too would send it twice.
            if (name == "Content-Type") {
                contentType = value;
                continue;
            }
            headers.emplace(name, value);
        }
        const httplib::Result result =
            request.method() == "POST"
                ? client.Post(request.target(), headers, request.body, contentType)
                : client.Get(request.target(), headers);
        testing::ScriptedReply reply;
        // An empty result means no HTTP response came back, so there is nothing to dereference;
        // the client gets a 502 instead.
        if (!result) {
            reply.status = 502;
            reply.reason = "Bad Gateway";
            reply.body.clear();
            return reply;
        }
        reply.status = result->status;
        reply.body = result->body;
        if (result->has_header("Content-Type")) {
            reply.headers.emplace_back("Content-Type", result->get_header_value("Content-Type"));
        }
        return reply;
    }

    // Declared before proxy_, so it is built first and destroyed last: the address is there for as
    // long as the server that forwards to it.
    std::string target_;
    testing::LoopbackHttpServer proxy_;
};

TEST(HomeChain, ABannerAnswerWithoutCodeIsAFailureWithTheLoginFormAgain) {
    // Service, proxy and client are built in the order they depend on each other and destroyed in
    // reverse, so the client goes first.
    ServiceProcess service;
    BannerWithoutCode proxy(service);
    HomeRun run(proxy.baseUrl());
    ASSERT_TRUE(run.startAndShowLogin());
    run.send("login", {std::string(DemoEmail), std::string(DemoPassword)});
    ASSERT_TRUE(waitUntil([&] { return !run.dialogs.texts().empty(); }, kPatience));
    const auto shown = run.dialogs.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.front().kind, DialogKind::Warning);
    EXPECT_EQ(shown.front().text, "#410 " + std::string(kNoCodeText));
    EXPECT_TRUE(waitUntil([&] { return run.url().ends_with("/login.html"); }, kPatience));
    // The chain stopped: no menu, no home page.
    EXPECT_FALSE(run.service().CategoryJson.has_value());
    // Banners come first in the chain, so a failure there must leave the later slots empty, no
    // index.html on disk and the page number at 0.
    EXPECT_FALSE(run.service().HomeContentJson.has_value());
    EXPECT_FALSE(fs::exists(run.dataFolder() / "index.html"));
    EXPECT_EQ(run.main().homeFlows().HomePage(), 0);
}

TEST(HomeChain, ALogoutWhileTheChainRunsLeavesTheLoginPageInFront) {
    ServiceProcess service({"--fault", "/api/wl/listHomepage:latency:1500"});
    HomeRun run(service.baseUrl());
    ASSERT_TRUE(run.startAndShowLogin());
    run.send("login", {std::string(DemoEmail), std::string(DemoPassword)});
    // A stored category answer means the chain has reached its last step, the delayed home page,
    // so the logout below falls into that gap.
    ASSERT_TRUE(waitUntil([&] { return run.service().CategoryJson.has_value(); }, kPatience));

    run.dialogs.scriptConfirmation(true);
    run.send("logout");
    ASSERT_TRUE(waitUntil([&] { return run.url().ends_with("/login.html"); }, kPatience));
    // The slow first home page arrives after the logout and is dropped.
    QTest::qWait(2500);
    // The wait above is longer than the delay set for the service, so the late answer has had time
    // to arrive. Neither the page in view, the answer slot nor the data folder may show a trace of
    // it.
    EXPECT_TRUE(run.url().ends_with("/login.html")) << run.url();
    EXPECT_FALSE(run.headerShown());
    EXPECT_FALSE(run.service().HomeContentJson.has_value());
    EXPECT_FALSE(fs::exists(run.dataFolder() / "index.html"));
}

}  // namespace
}  // namespace library
