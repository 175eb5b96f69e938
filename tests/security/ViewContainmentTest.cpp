// A client view holds its page: pages of the data folder, written here without any
// Content-Security-Policy, try to reach other files and hosts and to leave the view. A loopback
// server plays the foreign host and records whatever reaches it.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QWebEngineView>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/DataFolderPage.h"
#include "app/ScriptBridge.h"
#include "app/WebEngineBrowserView.h"
#include "service/FoliraLib.h"
#include "tests/support/EventLoop.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RecordingDialogs.h"

namespace library {
namespace {

namespace fs = std::filesystem;
using testing::waitUntil;

constexpr auto kPatience = std::chrono::seconds(20);

std::string pngBytes(int width) {
    QImage image(width, 3, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

class ViewContainmentTest : public ::testing::Test {
protected:
    ViewContainmentTest() {
        // A foreign host that would let any page read what it answers.
        server.setHandler([](const testing::RawRequest& request) {
            testing::ScriptedReply reply{.headers = {{"Access-Control-Allow-Origin", "*"}},
                                         .body = "asing"};
            if (request.target() == "/sampul.png") {
                reply.headers.emplace_back("Content-Type", "image/png");
                reply.body = pngBytes(7);
            }
            return reply;
        });
        view.resize(800, 600);
        view.show();
    }

    std::string foreign(const std::string& path) const { return server.baseUrl() + path; }
    fs::path dataFolder() const { return fs::path(client.DataPath()); }
    QUrl pageUrl(const std::string& file) const {
        return QUrl::fromLocalFile(QString::fromStdString((dataFolder() / file).string()));
    }
    void writeFile(const fs::path& file, const std::string& text) const {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    // Writes the page into the data folder and loads it as the client does; true once its load
    // has ended with the page in the view (a navigation the page starts while loading, refused,
    // may end that load as failed).
    bool show(const std::string& file, const std::string& html) {
        writeFile(dataFolder() / file, html);
        QSignalSpy finished(&view, &QWebEngineView::loadFinished);
        browser.load(pageUrl(file).toString().toStdString());
        return waitUntil([&] { return !finished.isEmpty(); }, kPatience) &&
               view.url() == pageUrl(file);
    }
    std::optional<QVariant> evaluate(const QString& script) {
        std::optional<QVariant> result;
        view.page()->runJavaScript(script, [&](const QVariant& value) { result = value; });
        if (!waitUntil([&] { return result.has_value(); }, kPatience)) {
            return std::nullopt;
        }
        return result;
    }
    // The member's click on the centre of the element.
    void clickOn(const QString& id) {
        const QVariantList centre =
            evaluate(QStringLiteral("(function () { const r = document.getElementById('%1')"
                                    ".getBoundingClientRect(); return [r.x + r.width / 2,"
                                    " r.y + r.height / 2]; })()")
                         .arg(id))
                .value_or(QVariant())
                .toList();
        ASSERT_EQ(centre.size(), 2) << id.toStdString();
        QWidget* const target = view.focusProxy() != nullptr ? view.focusProxy() : &view;
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier,
                          QPoint(centre[0].toInt(), centre[1].toInt()));
    }
    QWebEngineView* withClientPage() {
        view.setPage(page);
        return &view;
    }
    // What reached the foreign host, optionally only under one path.
    std::vector<std::string> arrived(const std::string& path = "") const {
        std::vector<std::string> targets;
        for (const testing::RawRequest& request : server.requests()) {
            if (request.target().starts_with(path)) {
                targets.push_back(request.target());
            }
        }
        return targets;
    }

    testing::LoopbackHttpServer server;
    testing::RecordingDialogs dialogs;
    TFoliraLib client{dialogs};
    std::vector<QUrl> opened;
    QWebEngineView view;
    DataFolderPage* const page = new DataFolderPage(
        QString::fromStdString(client.DataPath()),
        [this](const QUrl& address) { opened.push_back(address); }, &view);
    // Set up as the client sets up its views: the page first, then the browser view on it.
    WebEngineBrowserView browser{withClientPage()};
    QSignalSpy refused{page, &DataFolderPage::navigationRefused};
};

// What a page script asks for reaches neither another file nor another host, while the page's own
// style sheet and scripts load from the data folder and its cover from the service.
TEST_F(ViewContainmentTest, APageReachesOnlyItsOwnFilesAndPicturesFromTheService) {
    const fs::path sibling =
        dataFolder().parent_path() / (dataFolder().filename().string() + "-lain") / "rahasia.txt";
    writeFile(sibling, "rahasia");
    const QString siblingUrl =
        QUrl::fromLocalFile(QString::fromStdString(sibling.string())).toString();
    ASSERT_TRUE(show("jangkau.html",
                     "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                     "<link href=\"css/bootstrap.min.css\" rel=\"stylesheet\"></head><body>"
                     "<p id=\"hidden\" class=\"hidden\">x</p>"
                     "<img id=\"cover\" src=\"" +
                         foreign("/sampul.png") +
                         "\"><script src=\"js/jquery.js\"></script></body></html>"));

    // The page's own parts.
    EXPECT_TRUE(waitUntil(
        [&] { return evaluate("document.getElementById('cover').naturalWidth")->toInt() == 7; },
        kPatience));
    EXPECT_EQ(evaluate("typeof jQuery")->toString(), "function");
    EXPECT_EQ(evaluate("getComputedStyle(document.getElementById('hidden')).display")->toString(),
              "none");
    ASSERT_EQ(arrived(), std::vector<std::string>{"/sampul.png"});

    // Each attempt reports whether it read anything; the title is set once all have settled.
    const QStringList targets = {siblingUrl, QStringLiteral("file:///etc/passwd"),
                                 QString::fromStdString(foreign("/ambil"))};
    evaluate(QStringLiteral(
                 "(function () {"
                 "  function viaFetch(url) { return fetch(url).then(function (r) {"
                 "    return r.text(); }).then(function () { return 'read'; },"
                 "    function () { return 'refused'; }); }"
                 "  function viaXhr(url) { return new Promise(function (done) {"
                 "    var x = new XMLHttpRequest(); x.onload = function () { done('read'); };"
                 "    x.onerror = function () { done('refused'); };"
                 "    try { x.open('GET', url); x.send(); } catch (e) { done('refused'); } }); }"
                 "  function viaSocket(url) { return new Promise(function (done) {"
                 "    var s = new WebSocket(url); s.onopen = function () { done('read'); };"
                 "    s.onerror = s.onclose = function () { done('refused'); }; }); }"
                 "  function viaEvents(url) { return new Promise(function (done) {"
                 "    var e = new EventSource(url); e.onmessage = function () { done('read'); };"
                 "    e.onerror = function () { e.close(); done('refused'); }; }); }"
                 "  var urls = ['%1', '%2', '%3'], attempts = [];"
                 "  urls.forEach(function (u) { attempts.push(viaFetch(u), viaXhr(u + '?x')); });"
                 "  attempts.push(viaSocket('%4'), viaEvents('%3?peristiwa'));"
                 "  Promise.all(attempts).then(function (r) { document.title = r.join(' '); });"
                 "  return 0; })()")
                 .arg(targets[0], targets[1], targets[2],
                      QString::fromStdString("ws" + foreign("/soket").substr(4))));
    ASSERT_TRUE(waitUntil([&] { return view.title().count(QLatin1String("re")) == 8; }, kPatience))
        << view.title().toStdString();
    EXPECT_EQ(view.title().toStdString(),
              QStringList(8, QStringLiteral("refused")).join(QLatin1Char(' ')).toStdString());
    EXPECT_EQ(arrived(), std::vector<std::string>{"/sampul.png"});
}

enum class Outcome { OpenedInBrowser, Refused };

struct Escape {
    const char* what;
    const char* path;  // on the foreign host
    // The page, with FOREIGN standing for the foreign address.
    const char* body;
    // A script run after the page has loaded, or the id of the element the member clicks.
    const char* script;
    const char* click;
    Outcome outcome;
};

std::string replaced(std::string text, const std::string& address) {
    static const std::string kMark = "FOREIGN";
    for (std::size_t at = text.find(kMark); at != std::string::npos; at = text.find(kMark, at)) {
        text.replace(at, kMark.size(), address);
        at += address.size();
    }
    return text;
}

// Only a link the member clicks leaves the view, and it goes to the member's browser; nothing a
// page starts on its own replaces it, and nothing reaches the foreign host.
TEST_F(ViewContainmentTest, NoPageButTheOneTheClientLoadedStaysInTheView) {
    const Escape escapes[] = {
        {"a link the member clicks", "/tautan",
         "<a id=\"go\" href=\"FOREIGN\" style=\"display:block;height:40px\">buka</a>", "", "go",
         Outcome::OpenedInBrowser},
        {"a meta refresh", "/segar", "<meta http-equiv=\"refresh\" content=\"0;url=FOREIGN\">", "",
         "", Outcome::Refused},
        {"a location assignment", "/lokasi", "<p>x</p>", "location.href = 'FOREIGN'; 0", "",
         Outcome::Refused},
        {"a link clicked by the page's script", "/skrip", "<a id=\"s\" href=\"FOREIGN\">s</a>",
         "document.getElementById('s').click(); 0", "", Outcome::Refused},
        // The title travels behind the console message: once it has changed, the message is in.
        {"a forged click message", "/palsu", "<p>x</p>",
         "console.log('0123456789abcdef:FOREIGN'); document.title = 'sesudah'; 0", "",
         Outcome::Refused},
        {"a location assignment while loading", "/muat",
         "<script>location.replace('FOREIGN');</script>", "", "", Outcome::Refused},
        {"a form post", "/formulir",
         "<form id=\"f\" method=\"post\" action=\"FOREIGN\"><input name=\"a\" value=\"b\"></form>",
         "document.getElementById('f').submit(); 0", "", Outcome::Refused},
        {"window.open in a click", "/jendela",
         "<button id=\"pop\" style=\"height:40px\" onclick=\"window.open('FOREIGN')\">b</button>",
         "", "pop", Outcome::Refused},
        {"a target=_blank link", "/kosong",
         "<a id=\"blank\" target=\"_blank\" href=\"FOREIGN\" style=\"display:block;height:40px\">"
         "b</a>",
         "", "blank", Outcome::Refused},
        {"an iframe", "/bingkai", "<iframe src=\"FOREIGN\"></iframe>", "", "", Outcome::Refused},
    };
    int round = 0;
    for (const Escape& escape : escapes) {
        opened.clear();
        refused.clear();
        const std::string address = foreign(escape.path);
        const std::string file = "lolos" + std::to_string(++round) + ".html";
        ASSERT_TRUE(show(file, "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>" +
                                   replaced(escape.body, address) + "</body></html>"))
            << escape.what;
        if (*escape.script != '\0') {
            evaluate(QString::fromStdString(replaced(escape.script, address)));
        }
        if (*escape.click != '\0') {
            clickOn(QString::fromLatin1(escape.click));
        }
        const QUrl target(QString::fromStdString(address));
        ASSERT_TRUE(waitUntil(
            [&] {
                return !opened.empty() || !arrived(escape.path).empty() ||
                       view.title() == QLatin1String("sesudah") ||
                       std::ranges::any_of(refused, [&](const QList<QVariant>& signal) {
                           return signal.at(0).toUrl() == target;
                       });
            },
            kPatience))
            << escape.what;
        if (escape.outcome == Outcome::OpenedInBrowser) {
            EXPECT_EQ(opened, std::vector<QUrl>{target}) << escape.what;
        } else {
            EXPECT_TRUE(opened.empty()) << escape.what;
        }
        // The page is still the one loaded, and still running.
        EXPECT_EQ(evaluate("document.title = 'masih'; location.href")->toUrl(), pageUrl(file))
            << escape.what;
        EXPECT_EQ(view.url(), pageUrl(file)) << escape.what;
        EXPECT_EQ(arrived(escape.path), std::vector<std::string>{}) << escape.what;
    }
}

// The client's own loads of anything but the data folder's files are refused too, and the page
// shown stays.
TEST_F(ViewContainmentTest, TheViewLoadsNothingButTheDataFoldersFiles) {
    ASSERT_TRUE(show("tetap.html", "<!DOCTYPE html><html><body>tetap</body></html>"));
    const fs::path sibling =
        dataFolder().parent_path() / (dataFolder().filename().string() + "-lain") / "x.html";
    writeFile(sibling, "<html><body>lain</body></html>");
    const std::vector<QUrl> outside = {
        QUrl(QString::fromStdString(foreign("/muat"))),
        QUrl::fromLocalFile(QString::fromStdString(sibling.string())),
        QUrl(QStringLiteral("data:text/html,<p>data</p>")),
    };
    for (const QUrl& url : outside) {
        refused.clear();
        browser.load(url.toString().toStdString());
        ASSERT_TRUE(
            waitUntil([&] { return !refused.isEmpty() || !arrived().empty() || view.url() == url; },
                      kPatience))
            << url.toString().toStdString();
        EXPECT_EQ(refused.size(), 1) << url.toString().toStdString();
        EXPECT_EQ(view.url(), pageUrl("tetap.html")) << url.toString().toStdString();
    }
    EXPECT_TRUE(arrived().empty());
    // A reload of the page shown still goes through.
    refused.clear();
    QSignalSpy finished(&view, &QWebEngineView::loadFinished);
    browser.reload();
    ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }, kPatience));
    EXPECT_TRUE(finished.last().at(0).toBool());
    EXPECT_TRUE(refused.isEmpty());
}

// A link to a place on the page itself still works: it stays on the page.
TEST_F(ViewContainmentTest, ALinkToAPlaceOnThePageItselfIsFollowed) {
    ASSERT_TRUE(show("tempat.html",
                     "<!DOCTYPE html><html><body><a id=\"ke\" href=\"#bawah\" "
                     "style=\"display:block;height:40px\">ke bawah</a>"
                     "<p id=\"bawah\" style=\"margin-top:3000px\">bawah</p></body></html>"));
    clickOn(QStringLiteral("ke"));
    QUrl below = pageUrl("tempat.html");
    below.setFragment(QStringLiteral("bawah"));
    EXPECT_TRUE(waitUntil([&] { return view.url() == below; }, kPatience))
        << view.url().toString().toStdString();
    EXPECT_GT(evaluate("window.scrollY")->toInt(), 1000);
    EXPECT_TRUE(refused.isEmpty());
    EXPECT_TRUE(opened.empty());
}

}  // namespace
}  // namespace library
