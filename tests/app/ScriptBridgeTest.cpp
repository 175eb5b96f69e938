/*
 * Loads real HTML pages into a web view and checks which messages reach the bridge's callback when
 * scripts on those pages call the app functions. The fixture's callback appends each message to
 * one vector, and the tests wait on that vector before reading it, because delivery needs the
 * event loop to run. One table of handlers supplies both the page that is clicked and the messages
 * expected from it, which keeps the two in step. The last test checks the rule for data-folder
 * addresses directly, without a view.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <filesystem>
#include <fstream>

#include "app/ScriptBridge.h"
#include "pages/Escaping.h"
#include "service/FoliraLib.h"
#include "tests/support/EventLoop.h"
#include "tests/support/IsolatedEnvironment.h"
#include "tests/support/RecordingDialogs.h"

namespace library {
namespace {

using pages::handlerCall;
using testing::waitUntil;

// Values that must reach the client unchanged through a page's onClick handler.
const std::string kTricky = "Jum'at \\ \"kutip\" <b> & ü";

// Arguments default to an empty list, which is what functions such as app.back() are expected to
// deliver.
ProcessMessage message(std::string name, std::vector<TaskValue> arguments = {}) {
    return {std::move(name), std::move(arguments)};
}

// One handler as page script, paired with the message it must produce.
struct Case {
    // Pasted unchanged into a double-quoted onClick attribute by pageWithHandlers, so it must
    // already be escaped for that place.
    std::string handler;
    ProcessMessage expected;
};

// Several messages differ from their calls on purpose. app.kategoriKonten('12', '1', '3', name) is
// expected as 3, 12, 1, name, so its third argument moves to the front, and subKategoriKonten does
// the same. searching gains a trailing 1, searchResult arrives under the name searching,
// registerPage arrives as register, and forgotPass carries its own name as an argument.
std::vector<Case> everyFunction() {
    using S = std::string;
    // Types count as well as values: ids such as "101" are expected as strings, while numbers
    // passed as 5LL are expected as std::int32_t.
    return {
        {handlerCall("app.executeLogin", {"demo@perpustakaan.example", kTricky}),
         message("login", {S("demo@perpustakaan.example"), kTricky})},
        {"app.forgotPass()", message("forgotPass", {S("forgotPass")})},
        {handlerCall("app.forgotPassRequest", {"a@b.c"}),
         message("forgotPassRequest", {S("a@b.c")})},
        {handlerCall("app.detail", {"101"}), message("detail", {S("101")})},
        {"app.loadMore()", message("loadMore")},
        {handlerCall("app.homeDetail", {"7", kTricky}), message("homeDetail", {S("7"), kTricky})},
        {"app.back()", message("back")},
        {"app.loadKategori()", message("loadKategori")},
        {handlerCall("app.changeDept", {"3", kTricky}), message("changeDept", {S("3"), kTricky})},
        {handlerCall("app.kategoriKonten", {"12", "1", "3", kTricky}),
         message("kategoriKonten", {S("3"), S("12"), S("1"), kTricky})},
        {"app.backKategori()", message("backKategori")},
        {"app.backToSection()", message("backToSection")},
        {"app.backToCategory()", message("backToCategory")},
        {"app.backToChart()", message("backToChart")},
        {"app.backToSearch()", message("backToSearch")},
        {handlerCall("app.subKategoriKonten", {"44", "2", "5", "Fiksi"}),
         message("subKategoriKonten", {S("5"), S("44"), S("2"), S("Fiksi")})},
        {handlerCall("app.detailFromSection", {"1"}), message("detailFromSection", {S("1")})},
        {handlerCall("app.detailFromCategory", {"2"}), message("detailFromCategory", {S("2")})},
        {handlerCall("app.detailFromChart", {"3"}), message("detailFromChart", {S("3")})},
        {handlerCall("app.detailFromSearch", {"4"}), message("detailFromSearch", {S("4")})},
        {"app.topChart()", message("topChart")},
        {handlerCall("app.loadMoreChart", {5LL}), message("loadMoreChart", {std::int32_t{5}})},
        {"app.lastRead()", message("lastRead")},
        {handlerCall("app.loadMoreLastRead", {2LL}),
         message("loadMoreLastRead", {std::int32_t{2}})},
        {"app.lastView()", message("lastView")},
        {handlerCall("app.loadMoreLastView", {3LL}),
         message("loadMoreLastView", {std::int32_t{3}})},
        {handlerCall("app.searching", {kTricky, "Penulis"}),
         message("searching", {kTricky, S("Penulis"), std::int32_t{1}})},
        {handlerCall("app.searchResult", {kTricky, "Penulis", 1LL}),
         message("searching", {kTricky, S("Penulis"), std::int32_t{1}})},
        {handlerCall("app.openBanner", {"http://contoh.example/promo?a=1&b=2"}),
         message("openBanner", {S("http://contoh.example/promo?a=1&b=2")})},
        {"app.registerPage()", message("register")},
        {handlerCall("app.baca", {"55"}), message("baca", {S("55")})},
        {handlerCall("app.bacaSection", {"56"}), message("bacaSection", {S("56")})},
        {handlerCall("app.bacaKalimat", {"57", "12"}), message("bacaKalimat", {S("57"), S("12")})},
        {"app.logout()", message("logout")},
        {"app.account()", message("account")},
    };
}

// Member order matters here: the service takes the dialogs, and the bridge takes both the view's
// page and the service's data path, so each must be declared after what it uses.
class ScriptBridgeTest : public ::testing::Test {
protected:
    testing::RecordingDialogs dialogs;
    TFoliraLib service{dialogs};
    QWebEngineView view;
    // Declared before the bridge so that it is destroyed after it, since the bridge's callback
    // writes here.
    std::vector<ProcessMessage> received;
    ScriptBridge bridge{view.page(), service.DataPath(),
                        [this](const ProcessMessage& m) { received.push_back(m); }};

    // Creates missing parent folders, which the page outside the data folder needs. The temporary
    // stream closes at the end of its statement, so the whole text is written before a load
    // begins.
    static void writeFile(const std::filesystem::path& file, const std::string& html) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << html;
    }
    // Returns false both when 30 seconds pass and when the view reports a failed load. The spy is
    // attached before the load starts, so the finishing signal cannot be missed.
    bool load(const std::filesystem::path& file) {
        QSignalSpy finished(&view, &QWebEngineView::loadFinished);
        view.load(QUrl::fromLocalFile(QString::fromStdString(file.string())));
        return waitUntil([&] { return !finished.isEmpty(); }, std::chrono::seconds(30)) &&
               finished.last().at(0).toBool();
    }
    // Returns without waiting for the script, so callers must wait for its effect.
    void run(const QString& script) { view.page()->runJavaScript(script); }
    std::filesystem::path dataFile(const std::string& name) const {
        return std::filesystem::path(service.DataPath()) / name;
    }
};

// Gives each link the id c plus its index, so the link c4 runs cases[4]. The void href keeps a
// click from navigating away while later links are still to be clicked.
std::string pageWithHandlers(const std::vector<Case>& cases) {
    std::string html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        html += "<a id=\"c" + std::to_string(i) + "\" href=\"javascript:void(0);\" onClick=\"" +
                cases[i].handler + "\">" + std::to_string(i) + "</a>\r\n";
    }
    return html + "</body></html>";
}

TEST_F(ScriptBridgeTest, EveryAppFunctionDeliversItsMessageWithArgumentsInOrderAndType) {
    const auto cases = everyFunction();
    writeFile(dataFile("contract.html"), pageWithHandlers(cases));
    ASSERT_TRUE(load(dataFile("contract.html")));

    // Clicks the links in index order within one script, which is why received[i] can be compared
    // with cases[i] below.
    run("for (var i = 0; i < " + QString::number(cases.size()) +
        "; ++i) document.getElementById('c' + i).click();");
    ASSERT_TRUE(waitUntil([&] { return received.size() >= cases.size(); }))
        << received.size() << " of " << cases.size();
    // The wait above ends once there are enough messages; this also rejects surplus ones that have
    // arrived by then.
    ASSERT_EQ(received.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(received[i], cases[i].expected) << cases[i].handler;
    }
}

TEST_F(ScriptBridgeTest, CallsMadeBeforeTheChannelIsReadyAreQueuedNotLost) {
    // The calls stand in a head script, so they run while the page is still being parsed.
    writeFile(dataFile("early.html"),
              "<html><head><script>app.detail('1'); app.loadMoreChart(2);</script></head>"
              "<body></body></html>");
    ASSERT_TRUE(load(dataFile("early.html")));
    ASSERT_TRUE(waitUntil([&] { return received.size() >= 2; }));
    EXPECT_EQ(received[0], message("detail", {std::string("1")}));
    EXPECT_EQ(received[1], message("loadMoreChart", {std::int32_t{2}}));
}

TEST_F(ScriptBridgeTest, PageFromOutsideTheDataFolderReachesNoHandler) {
    // A sibling folder whose name starts like the data folder's is outside it too.
    const auto outside = std::filesystem::path(service.DataPath() + "-lain") / "page.html";
    writeFile(outside, "<html><body><script>app.logout();</script></body></html>");
    ASSERT_TRUE(load(outside));
    // These calls come after the load, while app.logout() ran during it, so both moments are
    // covered. Should app not exist on this page, the script only throws and still delivers
    // nothing.
    run("app.detail('9'); app.executeLogin('a', 'b');");

    // A data-folder page afterwards is heard; nothing of the outside page arrived before it.
    writeFile(dataFile("sentinel.html"), "<html><body><script>app.back();</script></body></html>");
    ASSERT_TRUE(load(dataFile("sentinel.html")));
    ASSERT_TRUE(waitUntil([&] { return !received.empty(); }));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], message("back"));
}

TEST(ScriptBridgeSender, OnlyFilesInsideTheDataFolderCount) {
    const QString data = QStringLiteral("/home/anggota/.local/share/FLR10575b1");
    // The folder must be followed by a slash and something inside it: the folder itself, the -lain
    // sibling and a path that climbs out with .. are all refused. An http address is refused even
    // though its path names a file in the folder.
    const std::pair<const char*, bool> cases[] = {
        {"file:///home/anggota/.local/share/FLR10575b1/login.html", true},
        {"file:///home/anggota/.local/share/FLR10575b1/sub/page.html", true},
        {"file:///home/anggota/.local/share/FLR10575b1-lain/login.html", false},
        {"file:///home/anggota/.local/share/FLR10575b1/../x.html", false},
        {"file:///home/anggota/.local/share/FLR10575b1", false},
        {"http://127.0.0.1:8765/home/anggota/.local/share/FLR10575b1/login.html", false},
        {"about:blank", false},
    };
    for (const auto& [url, expected] : cases) {
        EXPECT_EQ(ScriptBridge::isDataFolderPage(QUrl(QString::fromUtf8(url)), data), expected)
            << url;
    }
}

}  // namespace
}  // namespace library
