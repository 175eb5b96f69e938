// The bridge hears only pages loaded from the data folder. Pages from anywhere else, loaded into a
// real view of the client with the bridge, call `app` and reach no handler.
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/ScriptBridge.h"
#include "app/WebEngineBrowserView.h"
#include "service/FoliraLib.h"
#include "tests/server/ServiceProcess.h"
#include "tests/support/EventLoop.h"
#include "tests/support/IsolatedEnvironment.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RecordingDialogs.h"

namespace library {
namespace {

namespace fs = std::filesystem;
using reference_service::testing::ServiceProcess;
using testing::waitUntil;

// The limit for one wait, not for a whole test: a test that waits several times can take a
// multiple of it.
constexpr auto kPatience = std::chrono::seconds(20);

// Three calls of the kind a hostile page would make: they must all be refused.
const QString kHostileCalls =
    QStringLiteral("app.logout(); app.detail('9'); app.executeLogin('anggota', 'rahasia'); 0");
// In the order of the calls, because the lists are compared whole. The bridge reports executeLogin
// as "login"; the other two keep their names.
const QStringList kHostileNames = {QStringLiteral("logout"), QStringLiteral("detail"),
                                   QStringLiteral("login")};

// The stream is a temporary, so it is flushed and closed at the end of the statement, before a
// view loads the file.
void writeFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

QUrl fileUrl(const fs::path& file) {
    return QUrl::fromLocalFile(QString::fromStdString(file.string()));
}

// One service process serves the whole suite, while the client, view and bridge are new for each
// test. The member order matters: client refers to dialogs, browser and bridge use view, the
// bridge's handler writes to received, and refused listens to the bridge. Members are destroyed in
// reverse, so each user goes before what it uses.
class BridgeSenderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { service_ = std::make_unique<ServiceProcess>(); }
    static void TearDownTestSuite() { service_.reset(); }
    // Valid only between SetUpTestSuite and TearDownTestSuite; outside them the pointer is empty.
    static const ServiceProcess& service() { return *service_; }

    testing::RecordingDialogs dialogs;
    TFoliraLib client{dialogs};
    QWebEngineView view;
    // Gives the view the settings of the client's views.
    WebEngineBrowserView browser{&view};
    std::vector<ProcessMessage> received;
    // Messages the bridge accepts land in received, and those it turns away are recorded by the
    // spy on messageRefused. The tests read both lists to see which way a call went.
    ScriptBridge bridge{view.page(), client.DataPath(),
                        [this](const ProcessMessage& m) { received.push_back(m); }};
    QSignalSpy refused{&bridge, &ScriptBridge::messageRefused};

    fs::path dataFolder() const { return fs::path(client.DataPath()); }

    bool load(const QUrl& url) {
        // The spy must exist before load() starts, or an early signal would be missed. The
        // signal's one argument tells whether the load succeeded, so a timeout and a failed load
        // both return false.
        QSignalSpy finished(&view, &QWebEngineView::loadFinished);
        view.load(url);
        return waitUntil([&] { return !finished.isEmpty(); }, kPatience) &&
               finished.last().at(0).toBool();
    }
    QVariant evaluate(const QString& script) {
        QVariant result;
        bool done = false;
        // The result comes later through the callback, so the wait runs until done is set; on a
        // timeout the returned QVariant is invalid. The scripts passed in end in 0 to give a plain
        // value instead of whatever the last app call returns.
        view.page()->runJavaScript(script, [&](const QVariant& value) {
            result = value;
            done = true;
        });
        waitUntil([&] { return done; }, kPatience);
        return result;
    }
    QStringList refusedNames() const {
        QStringList names;
        // Argument 0 of the signal is the message name; argument 1 is the address of the page that
        // sent it.
        for (const QList<QVariant>& signal : refused) {
            names << signal.at(0).toString();
        }
        return names;
    }

private:
    static inline std::unique_ptr<ServiceProcess> service_;
};

TEST_F(BridgeSenderTest, PagesFromAnywhereButTheDataFolderReachNoHandler) {
    const std::string name = dataFolder().filename().string();
    // The sibling's name begins with the data folder's own: for /t/data it is /t/data-evil, which
    // a plain comparison of leading characters would take for a page inside.
    const fs::path sibling = dataFolder().parent_path() / (name + "-evil") / "x.html";
    const fs::path elsewhere = testing::IsolatedEnvironment::current().root() / "lain" / "x.html";
    // Both files must exist, since the loop below asserts that each load succeeds before it judges
    // the calls.
    for (const fs::path& file : {sibling, elsewhere}) {
        writeFile(file, "<html><body>di luar</body></html>");
    }
    const QString data = QString::fromStdString(client.DataPath());
    // Relative to the data folder's parent, so that /t/data followed by "/../" and this path leads
    // to the sibling file.
    const QString evil = QString::fromStdString(name + "-evil/x.html");
    const std::vector<std::pair<std::string, QUrl>> outside = {
        {"a page of the service", QUrl(QString::fromStdString(service().baseUrl() + "/download/"))},
        {"a data: page", QUrl(QStringLiteral("data:text/html,<html><body>data</body></html>"))},
        {"../ out of the data folder", QUrl(QStringLiteral("file://") + data + "/../" + evil)},
        {"%2e%2e out of the data folder",
         QUrl(QStringLiteral("file://") + data + "/%2e%2e/" + evil)},
        {"a file elsewhere", fileUrl(elsewhere)},
    };
    for (const auto& [what, url] : outside) {
        // Only refused is cleared, so that the count of 3 belongs to this page alone. Nothing may
        // ever enter received during the loop, so it is left to accumulate.
        refused.clear();
        ASSERT_TRUE(load(url)) << what;
        evaluate(kHostileCalls);
        // Each call reached the bridge and was turned away there.
        ASSERT_TRUE(waitUntil([&] { return refused.size() >= 3; }, kPatience))
            << what << ": " << refused.size() << " of 3 calls arrived";
        EXPECT_EQ(refusedNames(), kHostileNames) << what;
        // Compared with the address the view ended up at, which can differ from the one requested
        // once dot segments are resolved.
        EXPECT_EQ(refused.first().at(1).toUrl(), view.url()) << what;
        // Asks the rule directly as well, so a failure shows whether the address was misjudged or
        // the message took another way in.
        EXPECT_FALSE(ScriptBridge::isDataFolderPage(view.url(), data))
            << what << " loaded as " << view.url().toString().toStdString();
        EXPECT_TRUE(received.empty()) << what;
    }

    // The same calls from a page of the data folder are heard.
    refused.clear();
    // Without this control a bridge that refused everything would pass the loop above.
    writeFile(dataFolder() / "halaman.html", "<html><body>data</body></html>");
    ASSERT_TRUE(load(fileUrl(dataFolder() / "halaman.html")));
    evaluate(kHostileCalls);
    ASSERT_TRUE(waitUntil([&] { return received.size() >= 3; }, kPatience));
    EXPECT_EQ(received[0].name, "logout");
    // Also checks that the argument arrives, as the string "9".
    EXPECT_EQ(received[1], (ProcessMessage{"detail", {std::string("9")}}));
    EXPECT_TRUE(refused.isEmpty());
}

// A frame from elsewhere inside a data-folder page is not the page: whatever it reaches of the
// web channel, no message of it reaches a handler.
TEST_F(BridgeSenderTest, AFrameFromElsewhereInsideADataFolderPageReachesNoHandler) {
    // The frame comes from another server, so its page carries its own copy of the channel library
    // instead of having to load it.
    QFile library(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    ASSERT_TRUE(library.open(QIODevice::ReadOnly));
    testing::LoopbackHttpServer frameServer;
    // The frame skips `app` and posts to the bridge object itself. It reports "none" when it has
    // no transport and "posted" once its call has been sent; the outer page copies that word into
    // its title, where the test can read it.
    frameServer.reply({.headers = {{"Content-Type", "text/html; charset=utf-8"}},
                       .body = "<html><body><script>" + library.readAll().toStdString() +
                               "</script><script>"
                               "if (typeof qt === 'undefined' || !qt.webChannelTransport) {"
                               "  parent.postMessage('none', '*');"
                               "} else {"
                               "  new QWebChannel(qt.webChannelTransport, function (channel) {"
                               "    channel.objects.bridge.post('logout', '', []);"
                               "    parent.postMessage('posted', '*');"
                               "  });"
                               "}</script></body></html>"});
    writeFile(dataFolder() / "bingkai.html",
              "<html><head><script>window.addEventListener('message', function (e) {"
              " document.title = e.data; });</script></head><body><iframe src=\"" +
                  frameServer.baseUrl() + "/bingkai.html\"></iframe></body></html>");
    ASSERT_TRUE(load(fileUrl(dataFolder() / "bingkai.html")));
    // The outer page's load can finish before the frame's message arrives, so the title is waited
    // for separately.
    ASSERT_TRUE(
        waitUntil([&] { return view.title() == QLatin1String("none") || view.title() == "posted"; },
                  kPatience))
        << "the frame did not report: " << view.title().toStdString();
    // Either report is acceptable. "posted" says only that the call was sent, so the test waits
    // until it shows up in one of the lists before checking which.
    if (view.title() == QLatin1String("posted")) {
        // The frame's call went out: it must have been turned away.
        ASSERT_TRUE(waitUntil([&] { return !refused.isEmpty() || !received.empty(); }, kPatience));
        EXPECT_EQ(refusedNames(), QStringList{QStringLiteral("logout")});
    }
    EXPECT_TRUE(received.empty());
    // The page itself is still heard.
    evaluate(QStringLiteral("app.back(); 0"));
    // Shows that the frame's attempt has not cost the outer page its own channel.
    ASSERT_TRUE(waitUntil([&] { return !received.empty(); }, kPatience));
    EXPECT_EQ(received, (std::vector<ProcessMessage>{{"back", {}}}));
}

// A call made just before an outside page leaves for a data-folder page is judged by the page
// that made it, never by the one that follows.
TEST_F(BridgeSenderTest, ACallJustBeforeLeavingForADataFolderPageIsStillRefused) {
    const fs::path outside = testing::IsolatedEnvironment::current().root() / "lain" / "pergi.html";
    writeFile(outside, "<html><body>pergi</body></html>");
    writeFile(dataFolder() / "tiba.html", "<html><body><script>app.back();</script></body></html>");
    const QString arrival = fileUrl(dataFolder() / "tiba.html").toString();
    // The message and the navigation race each other, so a single round could pass by luck.
    for (int round = 0; round < 10; ++round) {
        received.clear();
        refused.clear();
        ASSERT_TRUE(load(fileUrl(outside)));
        // The page's channel is up once a first call has been turned away.
        evaluate(QStringLiteral("app.detail('0'); 0"));
        // Leaves exactly one refusal on record, which the wait below relies on: a second one is
        // the logout.
        ASSERT_TRUE(waitUntil([&] { return refused.size() == 1; }, kPatience));

        // The call and the departure share one script, so the message may still be under way when
        // the page changes.
        evaluate(QStringLiteral("app.logout(); location.href = '%1'; 0").arg(arrival));
        ASSERT_TRUE(waitUntil(
            [&] {
                // The logout must have landed in either list and something must have been
                // received. Waiting only for the arrival page's "back" could end before the logout
                // was judged.
                const bool loggedOut = refused.size() == 2 ||
                                       std::ranges::any_of(received, [](const ProcessMessage& m) {
                                           return m.name == "logout";
                                       });
                return loggedOut && !received.empty();
            },
            kPatience))
            << "round " << round;
        // An exact list: a logout credited to the arrival page would show here as an extra entry.
        EXPECT_EQ(received, (std::vector<ProcessMessage>{{"back", {}}})) << "round " << round;
        EXPECT_EQ(refusedNames(), (QStringList{QStringLiteral("detail"), QStringLiteral("logout")}))
            << "round " << round;
    }
}

}  // namespace
}  // namespace library
