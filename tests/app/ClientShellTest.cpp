// The client's start-up, main window and shutdown against the real reference service.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWebEngineView>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "account/FormForgotPass.h"
#include "account/FormRegistrasi.h"
#include "app/ClientShell.h"
#include "app/FormAbout.h"
#include "app/FormMain.h"
#include "app/FormSplash.h"
#include "app/HeaderBar.h"
#include "app/QtDialogs.h"
#include "service/BrowserView.h"
#include "service/FoliraLib.h"
#include "tests/server/ServiceProcess.h"
#include "tests/support/EventLoop.h"
#include "tests/support/IsolatedEnvironment.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RecordingDialogs.h"
#include "tests/support/RefusedThreads.h"

namespace library {
namespace {

namespace fs = std::filesystem;
using reference_service::testing::ServiceProcess;
using testing::runPostedEvents;
using testing::waitUntil;

// The rows below give this address to the service as its version URL and expect it back unchanged.
// Its https scheme matters: the row with a file address ends with nothing handed over.
constexpr const char* kUpdateUrl = "https://update.example/client/setup.exe";

// One run of the client: its shell, the boxes it showed and what it handed to other programs.
class ClientRun {
public:
    // Builds the shell without starting it. An empty `folderName` gives the run a parent folder of
    // its own; a given name lets two runs share one, which the second-instance test depends on.
    explicit ClientRun(const std::string& baseUrl, const std::string& folderName = "") {
        // The counter lives as long as the process, so successive unnamed runs get run-1, run-2
        // and so on. A named run leaves it alone, because the conditional below evaluates just one
        // of its branches.
        static int runs = 0;
        const fs::path parent = testing::IsolatedEnvironment::current().root() /
                                (folderName.empty() ? "run-" + std::to_string(++runs) : folderName);
        ServiceOptions options;
        options.baseUrl = baseUrl;
        options.dataFolderParent = parent.string();
        // Both hooks record what they receive and start no other program. They capture `this`, so
        // the run has to stay at its address for as long as the shell may call them.
        ShellHooks hooks{[this](const std::string& url) {
                             updaterUrls.push_back(url);
                             return true;
                         },
                         [this](const QUrl& url) {
                             openedUrls.push_back(url.toString().toStdString());
                             return true;
                         }};
        shell = std::make_unique<ClientShell>(dialogs, options, hooks);
    }

    // Starts the shell and then watches for the main window's `closed` signal. The connection has
    // to wait for the start because the window may not exist: a refused second instance leaves it
    // null.
    ClientShell::Start start() {
        const auto started = shell->start();
        if (shell->mainWindow() != nullptr) {
            QObject::connect(shell->mainWindow(), &TFormMain::closed, [this] { closed = true; });
        }
        return started;
    }
    // Dereferences without a check, so call it only after a start that left a main window behind.
    TFormMain& main() const { return *shell->mainWindow(); }
    fs::path dataFolder() const { return fs::path(shell->dataPath()); }
    std::string chromium1Url() const {
        return main().Chromium(BrowserViewId::Chromium1)->url().toString().toStdString();
    }
    // Compares just the end of the URL, because the folder in front of it differs from run to run.
    // A timeout returns false after 20 seconds, so the caller decides whether that stops the test.
    bool waitForLoginPage() const {
        return waitUntil([this] { return chromium1Url().ends_with("/login.html"); },
                         std::chrono::seconds(20));
    }

    testing::RecordingDialogs dialogs;
    std::vector<std::string> updaterUrls;
    std::vector<std::string> openedUrls;
    // Set by the connection made in `start()` and not reset by later code here, so a test that
    // needs a fresh value needs a fresh run.
    bool closed = false;
    // A pointer, so that a test can end the client early with `reset()` and then inspect the disk.
    // It is declared last and so destroyed first, while the dialogs and the lists the hooks write
    // to still exist.
    std::unique_ptr<ClientShell> shell;
};

// One version answer with its consequences: how the service is started, what the member replies,
// and then the start result, the boxes, the page and the updater calls that must follow.
struct VersionCase {
    std::string name;
    std::vector<std::string> serviceArguments;
    std::optional<bool> updateAnswer;  // the member's answer to the update question
    ClientShell::Start expectedStart;
    // Full texts in the order shown, with the update question counted as a box too.
    std::vector<std::string> expectedBoxes;
    bool loginPageShown;
    std::vector<std::string> expectedUpdater;
};

class VersionAnswerTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionAnswerTest, StartFollowsTheVersionAnswer) {
    const VersionCase& c = GetParam();
    // Declared before the run, so the service is still there while the client shuts down.
    ServiceProcess service(c.serviceArguments);
    ClientRun run(service.baseUrl());
    // The reply is queued before `start()`, so it is ready whenever the question comes. Rows
    // without a reply expect no question among their boxes.
    if (c.updateAnswer) {
        run.dialogs.scriptConfirmation(*c.updateAnswer);
    }

    ASSERT_EQ(run.start(), c.expectedStart);
    // A copy of the path, taken now because the checks below still need it after the window has
    // closed and the shell is gone.
    const fs::path folder = run.dataFolder();
    ASSERT_FALSE(folder.empty());
    // A row that must end shows no window, so it goes straight to the boxes and the clean-up
    // check.
    if (c.expectedStart == ClientShell::Start::Ready) {
        EXPECT_FALSE(run.shell->splash()->isVisible());
        run.shell->showMainWindow();
        if (c.loginPageShown) {
            EXPECT_TRUE(run.waitForLoginPage()) << run.chromium1Url();
            EXPECT_TRUE(run.main().isVisible());
            EXPECT_FALSE(run.main().header().PanelHeader->isVisible());
        } else {
            // The member accepted the update: the client closes at once, removing its folder.
            EXPECT_TRUE(waitUntil([&] { return run.closed; }));
            EXPECT_FALSE(fs::exists(folder));
        }
    }
    EXPECT_EQ(run.dialogs.texts(), c.expectedBoxes);
    EXPECT_EQ(run.updaterUrls, c.expectedUpdater);
    // Fails when login.html exists although no login page was due. For "Refused", `loginPageShown`
    // is false, so the file must be absent; for "UpdateDeclined" the right side is false and the
    // file may exist.
    EXPECT_FALSE(fs::exists(folder / "login.html") && !c.loginPageShown);

    // Destroying the shell must leave no data folder behind, even after a start that ended the
    // program.
    run.shell.reset();
    EXPECT_FALSE(fs::exists(folder)) << "the data folder outlives the run";
}

// Answer 300 asks the update question, and 500 ends the start with the service's own message. An
// answer that is not JSON does not hold the client up: it goes on to the login page without a box.
// The last argument turns the row's name into the test's suffix, so names must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    ClientShell, VersionAnswerTest,
    ::testing::Values(
        VersionCase{"Current", {}, std::nullopt, ClientShell::Start::Ready, {}, true, {}},
        VersionCase{"UpdateDeclined",
                    {"--version-answer", "300", "--version-url", kUpdateUrl},
                    false,
                    ClientShell::Start::Ready,
                    {TFormSplash::kUpdateQuestion},
                    true,
                    {}},
        VersionCase{"UpdateAccepted",
                    {"--version-answer", "300", "--version-url", kUpdateUrl},
                    true,
                    ClientShell::Start::Ready,
                    {TFormSplash::kUpdateQuestion},
                    false,
                    {kUpdateUrl}},
        // Only a web address reaches the updater; anything else could start a program.
        VersionCase{"UpdateAtAFileAddress",
                    {"--version-answer", "300", "--version-url", "file:///bin/sh"},
                    true,
                    ClientShell::Start::Ready,
                    {TFormSplash::kUpdateQuestion, "Alamat update tidak valid: file:///bin/sh"},
                    false,
                    {}},
        VersionCase{"Refused",
                    {"--version-answer", "500", "--version-msg", "Versi ini tidak didukung lagi"},
                    std::nullopt,
                    ClientShell::Start::MustEnd,
                    {"Versi ini tidak didukung lagi"},
                    false,
                    {}},
        VersionCase{"NotJson",
                    {"--fault", "/api/wl/checkAppVersion:not-json"},
                    std::nullopt,
                    ClientShell::Start::Ready,
                    {},
                    true,
                    {}}),
    [](const auto& param) { return param.param.name; });

TEST(ClientShell, WithoutTheServiceTheStartEndsWithTheTransportFailure) {
    // The test relies on nothing listening on port 1 of the loopback address, so the connection
    // fails at once instead of running into a timeout.
    ClientRun run("http://127.0.0.1:1");
    ASSERT_EQ(run.start(), ClientShell::Start::MustEnd);
    const fs::path folder = run.dataFolder();
    const auto boxes = run.dialogs.texts();
    ASSERT_EQ(boxes.size(), 1u);
    // Only the number at the front is fixed here; the rest of the text may depend on the system,
    // and the failure output prints it.
    EXPECT_TRUE(boxes.front().starts_with("#301 ")) << boxes.front();
    EXPECT_FALSE(fs::exists(folder / "login.html"));
    run.shell.reset();
    EXPECT_FALSE(fs::exists(folder));
}

// No thread for the version check: the start ends as when the check's request fails.
TEST(ClientShell, AVersionCheckWhoseThreadCannotStartEndsTheStartWithItsFailure) {
    ClientRun run("http://127.0.0.1:1");
    // Initialised to the value the test does not expect, so the assertion below passes only if
    // `start()` really returned `MustEnd`.
    ClientShell::Start start = ClientShell::Start::Ready;
    {
        // The refusal lasts for this block alone, so reading the boxes and taking the run down
        // happen with threads available again.
        const testing::RefusedThreads refused;
        start = run.start();
    }
    ASSERT_EQ(start, ClientShell::Start::MustEnd);
    const auto boxes = run.dialogs.texts();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes.front().starts_with(std::string(kTaskNotStartedText))) << boxes.front();
}

TEST(ClientShell, FailingPartnerSettingsLeaveTheLoadingPageWithTheirError) {
    // The version check still succeeds and the start is `Ready`; the failure comes after the main
    // window is shown, when the partner settings are fetched.
    ServiceProcess service({"--fault", "/api/wl/mitra:status:503"});
    ClientRun run(service.baseUrl());
    ASSERT_EQ(run.start(), ClientShell::Start::Ready);
    run.shell->showMainWindow();

    // Showing the window does not wait for the settings, so the box has to be waited for before it
    // is counted.
    ASSERT_TRUE(waitUntil([&] { return !run.dialogs.texts().empty(); }));
    const auto boxes = run.dialogs.texts();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes.front().starts_with("Error : #355 ")) << boxes.front();
    // The loading page must remain in the view, and the check below confirms that no login page
    // was written for it to move on to.
    EXPECT_TRUE(waitUntil([&] { return run.chromium1Url().ends_with("/loading.html"); }))
        << run.chromium1Url();
    EXPECT_FALSE(fs::exists(run.dataFolder() / "login.html"));
}

TEST(ClientShell, ASecondInstanceIsRefusedAndLeavesTheFirstOnesFolderAlone) {
    ServiceProcess service;
    // Both runs name the same parent folder, which is what makes the second one find the first.
    // Unnamed runs would get separate folders and both would start.
    ClientRun first(service.baseUrl(), "shared-home");
    ASSERT_EQ(first.start(), ClientShell::Start::Ready);
    {
        // The inner block destroys the refused run before the first one's folder is examined, so
        // the second run's clean-up is tested along with its start.
        ClientRun second(service.baseUrl(), "shared-home");
        EXPECT_EQ(second.start(), ClientShell::Start::MustEnd);
        EXPECT_EQ(second.dialogs.texts(), std::vector<std::string>{kAnotherInstanceText});
        EXPECT_EQ(second.shell->mainWindow(), nullptr);
    }
    EXPECT_TRUE(fs::exists(first.dataFolder() / "loading.html"));
    // Reaching the login page shows that the first client still works, not merely that its files
    // survived.
    first.shell->showMainWindow();
    EXPECT_TRUE(first.waitForLoginPage());
}

// Shares one service and one started client; the tests leave the window as they found it.
class MainWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The service comes first because the run needs its address. Starting once for the suite
        // saves each test a start-up, at the price of state that carries over from test to test.
        service_ = std::make_unique<ServiceProcess>();
        run_ = std::make_unique<ClientRun>(service_->baseUrl());
        ASSERT_EQ(run_->start(), ClientShell::Start::Ready);
        run_->shell->showMainWindow();
        ASSERT_TRUE(run_->waitForLoginPage());
    }
    static void TearDownTestSuite() {
        // The client goes first, so that it does not lose its service while it is still closing.
        run_.reset();
        service_.reset();
    }
    void SetUp() override {
        // Resets what most tests disturb: the recorded boxes and the view in front. `openedUrls`
        // is not cleared here, so the tests that compare it clear it themselves.
        run().dialogs.clear();
        main().ShowBrowserView(BrowserViewId::Chromium1);
    }

    static ClientRun& run() { return *run_; }
    static TFormMain& main() { return run_->main(); }
    // Calls the dispatcher directly, with Chromium3 as the sender, so neither a page nor the
    // script bridge takes part. The test that loads contract.html covers that longer path.
    static void send(std::string name, std::vector<TaskValue> arguments = {}) {
        main().ProcessMessageReceived(BrowserViewId::Chromium3,
                                      ProcessMessage{std::move(name), std::move(arguments)});
    }

private:
    static inline std::unique_ptr<ServiceProcess> service_;
    static inline std::unique_ptr<ClientRun> run_;
};

TEST_F(MainWindowTest, AllNineWindowsExistInTheirOrderAndOnlyTheMainWindowShows) {
    std::vector<std::string> classes;
    for (QWidget* const window : run().shell->windows()) {
        ASSERT_NE(window, nullptr);
        // The meta-object gives the class name with its namespace. A window class without its own
        // Q_OBJECT would report its base class here and break the comparison.
        classes.emplace_back(window->metaObject()->className());
        EXPECT_EQ(window->isVisible(), window == &main()) << classes.back();
    }
    // The positions matter beyond this test: the close test with requests in flight picks the
    // registration window at index 1 and the password window at index 7.
    EXPECT_EQ(classes,
              (std::vector<std::string>{
                  "library::TFormMain", "library::TFormRegistrasi", "library::TFormSticky",
                  "library::TFormNotes", "library::TFormInfoBuku", "library::TFormAnnotSettings",
                  "library::TFormBookmark", "library::TFormForgotPass", "library::TFormAbout"}));
    EXPECT_EQ(main().windowTitle(), "e-Ravona Library");
    EXPECT_FALSE(run().shell->splash()->isVisible());
}

TEST_F(MainWindowTest, BackMessagesOnlyMoveViews) {
    // Neighbouring cases expect different views, and the first differs from the Chromium1 that
    // `SetUp` puts in front. A message that did nothing would therefore leave the wrong view in
    // front and fail.
    const struct {
        const char* message;
        BrowserViewId front;
    } cases[] = {
        {"backToSection", BrowserViewId::Chromium2}, {"backToCategory", BrowserViewId::Chromium5},
        {"backKategori", BrowserViewId::Chromium4},  {"backToChart", BrowserViewId::Chromium6},
        {"backToSearch", BrowserViewId::Chromium7},  {"back", BrowserViewId::Chromium1}};
    // Compared again after the loop: moving between views must not reload or replace the page in
    // Chromium1.
    const std::string loginUrl = run().chromium1Url();
    for (const auto& c : cases) {
        // Puts the browser panel behind the reader before each message; otherwise the panel would
        // still be in front from the case before and the check after the message would prove
        // nothing.
        QTest::mouseClick(main().header().btnReader, Qt::LeftButton);
        ASSERT_FALSE(main().isBrowserPanelInFront());
        send(c.message);
        EXPECT_TRUE(main().isBrowserPanelInFront()) << c.message;
        EXPECT_EQ(main().frontView(), c.front) << c.message;
    }
    EXPECT_EQ(run().chromium1Url(), loginUrl);
    EXPECT_TRUE(run().dialogs.texts().empty());
}

TEST_F(MainWindowTest, AccountSaysUnderConstructionAndUnknownNamesChangeNothing) {
    // Moves away from Chromium1 first, so that an unknown name treated like "back" would be
    // noticed. "Back" with a capital also checks that names are matched by case.
    send("backToChart");
    for (const char* name : {"forgotPassRequest", "Back", "noSuchMessage"}) {
        send(name, {std::string("x")});
    }
    EXPECT_EQ(main().frontView(), BrowserViewId::Chromium6);
    EXPECT_TRUE(run().dialogs.texts().empty());

    send("account");
    EXPECT_EQ(run().dialogs.texts(), std::vector<std::string>{"Under Construction"});
    EXPECT_EQ(run().dialogs.shown().front().kind, DialogKind::Information);
}

TEST_F(MainWindowTest, BannersOpenOnlyWebAddresses) {
    // The run is shared, so addresses recorded by an earlier test would otherwise appear in the
    // comparison.
    run().openedUrls.clear();
    for (const char* address : {"http://contoh.example/promo?a=1&b=2", "file:///bin/sh",
                                "javascript:alert(1)", "", "https://contoh.example/b"}) {
        send("openBanner", {std::string(address)});
    }
    // The two web addresses arrive in the order sent, the first with its query intact; the file
    // and script addresses leave no trace.
    EXPECT_EQ(run().openedUrls, (std::vector<std::string>{"http://contoh.example/promo?a=1&b=2",
                                                          "https://contoh.example/b"}));
    EXPECT_EQ(main().frontView(), BrowserViewId::Chromium1);
}

// A web link the member clicks in any view opens in the member's browser, and the view keeps its
// page.
TEST_F(MainWindowTest, EveryViewHandsWebLinksToTheBrowserAndKeepsItsPage) {
    const fs::path page = run().dataFolder() / "tautan.html";
    // The temporary stream is closed at the end of this statement, so the page is complete on disk
    // before a view loads it. With no body margin the link covers x 0 to 200 and y 0 to 60.
    std::ofstream(page) << "<!DOCTYPE html><html><body style='margin:0'>"
                           "<a href='https://contoh.example/tautan' "
                           "style='display:block;width:200px;height:60px'>x</a></body></html>";
    const QUrl pageUrl = QUrl::fromLocalFile(QString::fromStdString(page.string()));
    for (const BrowserViewId id : kAllBrowserViews) {
        run().openedUrls.clear();
        main().ShowBrowserView(id);
        QWebEngineView* const view = main().Chromium(id);
        bool loaded = false;
        // The handler writes to a variable of this loop round, so it is disconnected below before
        // that variable goes out of scope. A failed load leaves `loaded` false and the wait times
        // out.
        const QMetaObject::Connection watch =
            QObject::connect(view, &QWebEngineView::loadFinished, [&](bool ok) { loaded = ok; });
        main().browser(id).load(pageUrl.toString().toStdString());
        // Web content takes its mouse input through the view's focus proxy, a child widget, so the
        // click needs that widget to exist as well as a loaded page.
        ASSERT_TRUE(waitUntil([&] { return loaded && view->focusProxy() != nullptr; }));
        QObject::disconnect(watch);
        // The point (100, 30) is the middle of the 200 by 60 link, so small differences in layout
        // do not make the click miss.
        QTest::mouseClick(view->focusProxy(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 30));
        // Waits for either outcome, the link handed over or the view leaving its page. A wrong
        // navigation thus ends the wait early, and the two checks below tell which one happened.
        ASSERT_TRUE(waitUntil([&] { return !run().openedUrls.empty() || view->url() != pageUrl; }))
            << view->objectName().toStdString();
        EXPECT_EQ(run().openedUrls, std::vector<std::string>{"https://contoh.example/tautan"})
            << view->objectName().toStdString();
        EXPECT_EQ(view->url(), pageUrl) << view->objectName().toStdString();
    }
    EXPECT_TRUE(run().dialogs.texts().empty());
}

TEST_F(MainWindowTest, APageOfTheDataFolderReachesTheDispatcherThroughItsView) {
    const fs::path page = run().dataFolder() / "contract.html";
    // The button calls the `app` object as a real page does, so the click goes through the script
    // bridge and the view before it reaches the dispatcher.
    std::ofstream(page) << "<!DOCTYPE html><html><body>"
                           "<button id='b' onclick='app.backToSearch()'>x</button></body></html>";
    QWebEngineView* const view = main().Chromium(BrowserViewId::Chromium3);
    main().ShowBrowserView(BrowserViewId::Chromium3);
    bool loaded = false;
    QObject::connect(view, &QWebEngineView::loadFinished, [&](bool ok) { loaded = ok; });
    view->load(QUrl::fromLocalFile(QString::fromStdString(page.string())));
    ASSERT_TRUE(waitUntil([&] { return loaded; }));

    main().browser(BrowserViewId::Chromium3).executeScript("document.getElementById('b').click()");
    // The message crosses from the page to the client asynchronously, so the view change is waited
    // for. `SetUp` and the lines above leave other views in front, so Chromium7 can come only from
    // the message.
    EXPECT_TRUE(waitUntil([&] { return main().frontView() == BrowserViewId::Chromium7; }));
    EXPECT_EQ(view->contextMenuPolicy(), Qt::NoContextMenu);
}

TEST_F(MainWindowTest, HeaderButtonsAndTheAboutWindow) {
    const HeaderBar& header = main().header();
    const std::vector<std::pair<QPushButton*, std::string>> hints = {
        {header.btnLibrary, "Daftar Buku"},
        {header.btnReader, "Reader Buku"},
        {header.btnHelp, "Bantuan"},
        {header.btnAbout, "Tentang Aplikasi"}};
    for (const auto& [button, hint] : hints) {
        EXPECT_EQ(button->toolTip().toStdString(), hint);
        EXPECT_EQ(button->size(), QSize(32, 32));
    }
    // The label is one character from Unicode's private use area, which has a picture only in the
    // icon font; hence the check of the font family that follows.
    EXPECT_EQ(header.btnLibrary->text(), QString(QChar(0xF00A)));
    EXPECT_TRUE(header.btnLibrary->font().family().contains("Font Awesome 5 Free"))
        << header.btnLibrary->font().family().toStdString();

    // The library button brings back the view that was last in front.
    send("backToChart");
    QTest::mouseClick(header.btnReader, Qt::LeftButton);
    EXPECT_FALSE(main().isBrowserPanelInFront());
    // The help button is pressed while the reader is in front and must not bring the browser panel
    // back, so the library button's effect can be seen separately.
    QTest::mouseClick(header.btnHelp, Qt::LeftButton);
    EXPECT_FALSE(main().isBrowserPanelInFront());
    QTest::mouseClick(header.btnLibrary, Qt::LeftButton);
    EXPECT_TRUE(main().isBrowserPanelInFront());
    EXPECT_EQ(main().frontView(), BrowserViewId::Chromium6);

    TFormAbout* const about = run().shell->aboutWindow();
    // The second round shows that a click on the picture merely hides the window and that the same
    // object can be opened again.
    for (int round = 0; round < 2; ++round) {
        QTest::mouseClick(header.btnAbout, Qt::LeftButton);
        ASSERT_TRUE(about->isVisible());
        EXPECT_EQ(about->size(), QSize(385, 407));
        QTest::mouseClick(about, Qt::LeftButton, {}, QPoint(100, 100));  // on the picture
        EXPECT_FALSE(about->isVisible());
    }
    EXPECT_TRUE(run().dialogs.texts().empty());
}

TEST_F(MainWindowTest, TheReaderPanelHoldsTheToolbarAndThreeHiddenTabs) {
    EXPECT_EQ(main().toolbar().PanelToolbar->height(), 71);
    // The bookmark group is shown, with the button of the bookmark window.
    EXPECT_TRUE(main().toolbar().GroupBookmark->isVisibleTo(main().toolbar().PanelToolbar));
    EXPECT_EQ(main().toolbar().btnBookmark->parentWidget(), main().toolbar().GroupBookmark);
    // Tabs are counted from 0 in code but named from 1, so index 0 is "TabSheet1" and index 2 is
    // "TabSheet3".
    for (int tab = 0; tab < 3; ++tab) {
        EXPECT_EQ(main().TabSheet(tab)->objectName().toStdString(),
                  "TabSheet" + std::to_string(tab + 1));
        EXPECT_FALSE(main().TabSheet(tab)->isVisible());
    }
}

// Last: the window closes and the run ends.
TEST_F(MainWindowTest, ZClosingIsRefusedWhileABookTabIsOccupiedThenRemovesTheDataFolder) {
    const fs::path folder = run().dataFolder();
    {
        // A child widget in the second tab is enough to count as a borrowed book. The label's
        // destructor at the end of the block takes it out of the tab again, which lets the second
        // `close()` succeed.
        const auto book = std::make_unique<QLabel>("buku", main().TabSheet(1));
        EXPECT_FALSE(main().close());
        EXPECT_EQ(run().dialogs.texts(), std::vector<std::string>{TFormMain::kReturnBooksFirst});
        EXPECT_TRUE(main().isVisible());
        EXPECT_FALSE(run().closed);
        // A refused close must leave the data folder untouched, since the client goes on using its
        // pages.
        EXPECT_TRUE(fs::exists(folder / "login.html"));
    }
    EXPECT_TRUE(main().close());
    EXPECT_TRUE(run().closed);
    EXPECT_EQ(run().shell->splash(), nullptr);
    EXPECT_FALSE(fs::exists(folder));
    // Messages after the close reach nothing.
    send("account");
    // The one box is the refusal from the first `close()`. Had "account" still been handled, its
    // "Under Construction" box would make two.
    EXPECT_EQ(run().dialogs.texts().size(), 1u);
}

TEST(ClientShell, WithoutTheLoadingPageTheMemberIsAskedToRestart) {
    ServiceProcess service;
    for (const bool restart : {false, true}) {
        ClientRun run(service.baseUrl());
        ASSERT_EQ(run.start(), ClientShell::Start::Ready);
        // Removed between the two steps on purpose: the page must be missing by the time
        // `showMainWindow()` wants to load it, but the start itself must succeed.
        fs::remove(run.dataFolder() / "loading.html");
        run.dialogs.scriptConfirmation(restart);
        run.shell->showMainWindow();
        ASSERT_TRUE(waitUntil([&] { return !run.dialogs.texts().empty(); }));
        EXPECT_EQ(run.dialogs.texts(), std::vector<std::string>{TFormMain::kRestartApplication});
        // Agreeing to the restart closes the client; declining leaves the window open without a
        // page. `closed` therefore equals the answer, and visibility is its opposite.
        EXPECT_EQ(run.closed, restart);
        EXPECT_EQ(run.main().isVisible(), !restart);
        EXPECT_FALSE(run.chromium1Url().ends_with(".html")) << run.chromium1Url();
    }
}

// A service for the start-up that keeps the region lists and the password reset waiting for as
// long as it runs, and tells which requests it received.
class AccountRequestsOnHold {
public:
    // With "200" the partner settings are complete and the client reaches its login page. Another
    // code sends the same data with an error message, which the worker-box test uses to provoke an
    // error box.
    explicit AccountRequestsOnHold(std::string partnerCode = "200") {
        // The code is captured by value because the server keeps the handler after the constructor
        // has returned and its parameter is gone.
        server_.setHandler([partnerCode](const testing::RawRequest& request) {
            testing::ScriptedReply reply;
            const std::string target = request.target();
            if (target.starts_with("/api/wl/mitra")) {
                reply.body = Json{{"code", partnerCode},
                                  {"msg", partnerCode == "200" ? "OK" : "Mitra tidak dikenal"},
                                  {"data",
                                   {{"warna_header", "#111"},
                                    {"warna_button_login", "#222"},
                                    {"warna_hover_button_login", "#333"},
                                    {"warna_hover_baca", "#444"},
                                    {"logo", "l.png"},
                                    {"logo_login", "ll.png"},
                                    {"nama", "Perpustakaan Uji"},
                                    {"keterangan_intro", nullptr},
                                    {"foto_intro", ""},
                                    {"daftar_pekerjaan", "Guru;Pelajar"}}}}
                                 .dump();
            } else if (target.starts_with("/api/generic/") ||
                       target.starts_with("/api/wl/forgotPassword")) {
                // The request is accepted but left without an answer, which keeps it in flight
                // until the client gives it up. Targets that match neither branch, the version
                // check among them, get the default reply.
                reply.stall = true;
            }
            return reply;
        });
    }
    std::string baseUrl() const { return server_.baseUrl(); }
    // Counts by prefix, so a query string after the path does not matter:
    // "/api/generic/provinsi?x=1" would count for "/api/generic/provinsi".
    std::size_t received(const std::string& path) const {
        std::size_t count = 0;
        for (const testing::RawRequest& request : server_.requests()) {
            count += request.target().starts_with(path) ? 1 : 0;
        }
        return count;
    }
    // Requests to the service's interface, pictures aside.
    std::size_t serviceRequests() const { return received("/api/"); }

private:
    testing::LoopbackHttpServer server_;
};

TEST(ClientShell, ClosingWithARegionListAndAResetInFlightShowsAndStartsNothing) {
    // Outlives the run declared after it, so the number of requests can still be read once the
    // shell is gone.
    const AccountRequestsOnHold service;
    ClientRun run(service.baseUrl());
    ASSERT_EQ(run.start(), ClientShell::Start::Ready);
    run.shell->showMainWindow();
    ASSERT_TRUE(run.waitForLoginPage());
    // The cast gives null if the window order ever changes, and the assertion below then stops the
    // test before either pointer is used.
    auto* const registration = dynamic_cast<TFormRegistrasi*>(run.shell->windows().at(1));
    auto* const reset = dynamic_cast<TFormForgotPass*>(run.shell->windows().at(7));
    ASSERT_TRUE(registration != nullptr && reset != nullptr);

    // The member opens both windows from the login page: the province list is requested, then
    // a reset link.
    run.main().ProcessMessageReceived(BrowserViewId::Chromium1, ProcessMessage{"register", {}});
    run.main().ProcessMessageReceived(BrowserViewId::Chromium1, ProcessMessage{"forgotPass", {}});
    ASSERT_TRUE(registration->isVisible() && reset->isVisible());
    reset->findChild<QLineEdit*>("Edit1")->setText("demo@perpustakaan.example");
    QTest::mouseClick(reset->findChild<QPushButton*>("Button1"), Qt::LeftButton);
    EXPECT_EQ(registration->runningTaskName(), "provinsiRequest");
    EXPECT_FALSE(reset->findChild<QPushButton*>("Button1")->isEnabled());
    // Both wait at the service.
    ASSERT_TRUE(waitUntil([&] {
        // Both requests must have arrived before the close. Closing earlier could cancel one that
        // was not yet sent, and the test would no longer cover requests in flight.
        return service.received("/api/generic/provinsi") == 1 &&
               service.received("/api/wl/forgotPassword") == 1;
    }));
    // The baseline for the last check: after the close and the end of the shell the number must be
    // the same, so nothing new was requested. Pictures are left out because they are not part of
    // this claim.
    const std::size_t requests = service.serviceRequests();
    run.dialogs.clear();

    const fs::path folder = run.dataFolder();
    EXPECT_TRUE(run.main().close());
    EXPECT_TRUE(run.closed);
    EXPECT_FALSE(fs::exists(folder));
    // The cancelled requests have completed by now; their answers reach no window.
    runPostedEvents();
    EXPECT_TRUE(run.dialogs.texts().empty()) << run.dialogs.texts().front();
    // The task name and the disabled button are what the windows showed while waiting. Still
    // finding them proves that no completion was handled. Both windows belong to the shell, so
    // this has to be read before the reset below.
    EXPECT_EQ(registration->runningTaskName(), "provinsiRequest");
    EXPECT_FALSE(reset->findChild<QPushButton*>("Button1")->isEnabled());
    run.shell.reset();
    EXPECT_EQ(service.serviceRequests(), requests);
}

// Ends the process with a message if the test has not finished in time: a deadlock fails loudly
// instead of hanging until the test runner gives up.
class Watchdog {
public:
    // The thread begins inside the initialiser list and uses the mutex, the condition and the flag
    // at once. It works because `thread_` is declared after them and is therefore constructed
    // last.
    explicit Watchdog(std::chrono::seconds limit)
        : thread_([this, limit] {
              std::unique_lock lock(mutex_);
              // The wait returns the value of `done_`, so early or spurious wake-ups do not count;
              // the result is false only when the limit passes with the flag still unset.
              if (!finished_.wait_for(lock, limit, [this] { return done_; })) {
                  std::fputs("Watchdog: the test is stuck (a deadlock?)\n", stderr);
                  // Aborts instead of reporting a test failure, because the main thread may be the
                  // one that is blocked and could not finish the test.
                  std::abort();
              }
          }) {}
    ~Watchdog() {
        {
            // The flag changes under the mutex so that the thread cannot test it, miss the
            // notification and then sleep on. The lock is released before notifying, and the join
            // keeps the members alive until the thread has ended.
            const std::lock_guard lock(mutex_);
            done_ = true;
        }
        finished_.notify_all();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable finished_;
    bool done_ = false;
    std::thread thread_;
};

// Closes the main window at the moment a worker's box request reaches the main thread: the
// worker is then waiting for the main thread, which begins the close first.
class CloseWhenAWorkerAsksForABox final : public QObject {
public:
    explicit CloseWhenAWorkerAsksForABox(ClientShell& shell) : shell_(shell) {}
    bool closed = false;
    bool accepted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A call queued from another thread reaches its receiver as a MetaCall event. As the
        // filter sits on the dialogs object, it sees the worker's request before the dialogs do.
        if (event->type() == QEvent::MetaCall && !closed) {
            // Set before `close()`, because closing may deliver further events to this filter and
            // a second request must not start a second close.
            closed = true;
            accepted = shell_.mainWindow()->close();
        }
        // The base class returns false, so the event still goes on to the dialogs after the close.
        // The test then checks that it opens no box.
        return QObject::eventFilter(watched, event);
    }

private:
    ClientShell& shell_;
};

TEST(ClientShell, AWorkerWaitingForABoxDoesNotHoldUpTheClose) {
    // The partner settings fail, so the login page's worker asks for its error box.
    const AccountRequestsOnHold service("500");
    // Real dialogs rather than the recording ones, since the subject is a worker whose box has to
    // be shown by the main thread.
    QtDialogs dialogs;
    ServiceOptions options;
    options.baseUrl = service.baseUrl();
    options.dataFolderParent =
        (testing::IsolatedEnvironment::current().root() / "worker-box").string();
    ClientShell shell(
        dialogs, options,
        ShellHooks{[](const std::string&) { return true; }, [](const QUrl&) { return true; }});
    // A real box must never stay open in a test: any that opens is counted and closed.
    int boxesOpened = 0;
    QTimer boxCloser;
    QObject::connect(&boxCloser, &QTimer::timeout, [&] {
        // The timer also fires inside a message box's own event loop, so it can count and dismiss
        // a box that would otherwise block the test.
        if (auto* const box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            ++boxesOpened;
            box->done(QMessageBox::Ok);
        }
    });
    boxCloser.start(10);
    CloseWhenAWorkerAsksForABox closer(shell);
    dialogs.installEventFilter(&closer);

    ASSERT_EQ(shell.start(), ClientShell::Start::Ready);
    const fs::path folder = shell.dataPath();
    // Created after the start, so its 60 seconds cover showing, closing and the checks. They
    // exceed the 20 seconds of the wait below, so an ordinary timeout is reported as a failure
    // before the process is aborted.
    const Watchdog watchdog(std::chrono::seconds(60));
    shell.showMainWindow();
    ASSERT_TRUE(waitUntil([&] { return closer.closed; }, std::chrono::seconds(20)));
    EXPECT_TRUE(closer.accepted);
    // Delivers what is still queued, the worker's request included, before the boxes are counted;
    // a box opened late would otherwise be missed.
    runPostedEvents();
    EXPECT_EQ(boxesOpened, 0);
    EXPECT_EQ(shell.splash(), nullptr);
    EXPECT_FALSE(fs::exists(folder));
}

}  // namespace
}  // namespace library
