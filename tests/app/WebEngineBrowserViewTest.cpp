#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QSignalSpy>
#include <QUrl>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "app/WebEngineBrowserView.h"
#include "pages/DownloadProgress.h"
#include "service/FoliraLib.h"
#include "tests/support/EventLoop.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RecordingDialogs.h"

namespace library {
namespace {

using testing::waitUntil;

std::optional<QVariant> evaluate(QWebEngineView& view, const QString& script) {
    std::optional<QVariant> result;
    view.page()->runJavaScript(script, [&](const QVariant& value) { result = value; });
    if (!waitUntil([&] { return result.has_value(); })) {
        return std::nullopt;
    }
    return result;
}

class WebEngineBrowserViewTest : public ::testing::Test {
protected:
    testing::RecordingDialogs dialogs;
    TFoliraLib service{dialogs};
    QWebEngineView widget;
    WebEngineBrowserView view{&widget};

    std::string pageUrl(const std::string& file) const {
        return QUrl::fromLocalFile(QString::fromStdString(service.DataPath() + "/" + file))
            .toString()
            .toStdString();
    }
    void writePage(const std::string& file, const std::string& html) const {
        std::ofstream(std::filesystem::path(service.DataPath()) / file, std::ios::binary) << html;
    }
    bool loadAndWait(const std::function<void()>& start) {
        QSignalSpy finished(&widget, &QWebEngineView::loadFinished);
        start();
        return waitUntil([&] { return !finished.isEmpty(); }, std::chrono::seconds(30)) &&
               finished.last().at(0).toBool();
    }
};

// A page of the data folder loaded from a worker thread finds its style sheets and scripts by
// relative paths: jQuery and Bootstrap from the archive run, and the style sheet applies.
TEST_F(WebEngineBrowserViewTest, PageLoadedFromAWorkerThreadFindsTheArchivesFiles) {
    ASSERT_TRUE(dialogs.shown().empty());
    writePage("probe.html",
              "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
              "<link href=\"css/bootstrap.min.css\" rel=\"stylesheet\"></head>"
              "<body><p id=\"probe\" class=\"hidden\">Ä</p>"
              "<script src=\"js/jquery.js\"></script><script src=\"js/bootstrap.min.js\"></script>"
              "</body></html>");
    ASSERT_TRUE(loadAndWait([&] {
        std::thread worker([&] { view.load(pageUrl("probe.html")); });
        worker.join();
    }));

    EXPECT_EQ(evaluate(widget, "typeof jQuery + ' ' + typeof jQuery.fn.modal")->toString(),
              "function function");
    EXPECT_EQ(
        evaluate(widget, "getComputedStyle(document.getElementById('probe')).display")->toString(),
        "none");
}

// A script asked for right after a load or a reload runs on the page that comes, not on the one
// being replaced (the home flows hide or show "Selebihnya" right after a merged page reloads).
TEST_F(WebEngineBrowserViewTest, AScriptAskedForAfterALoadOrReloadRunsOnTheNewPage) {
    writePage("gate.html", "<!DOCTYPE html><html><body><p id=\"v\">1</p></body></html>");
    ASSERT_TRUE(loadAndWait([&] { view.load(pageUrl("gate.html")); }));
    for (const char* version : {"2", "3"}) {
        writePage("gate.html", std::string("<!DOCTYPE html><html><body><p id=\"v\">") + version +
                                   "</p></body></html>");
        QSignalSpy finished(&widget, &QWebEngineView::loadFinished);
        std::thread worker([&] {
            view.reload();
            view.executeScript(
                "document.title = 'seen ' + document.getElementById('v').textContent");
        });
        worker.join();
        EXPECT_TRUE(waitUntil(
            [&] {
                return evaluate(widget, "document.title")->toString() ==
                       QStringLiteral("seen %1").arg(version);
            },
            std::chrono::seconds(20)))
            << version;
    }
    // With no navigation on its way a script runs at once.
    view.executeScript("document.title = 'now'");
    EXPECT_TRUE(waitUntil([&] { return evaluate(widget, "document.title")->toString() == "now"; }));
}

// Covers and logos come from the service while the page itself is a file of the data folder.
// The flows show the loading page and then, often at once, the page they were on before (a failed
// login, a detail page asked for again): the page asked for last is the one that stays.
TEST_F(WebEngineBrowserViewTest, ThePageAskedForLastStaysWhenALoadFollowsAnotherAtOnce) {
    writePage("waiting.html", "<!DOCTYPE html><html><body>waiting</body></html>");
    writePage("shown.html", "<!DOCTYPE html><html><body>shown</body></html>");
    ASSERT_TRUE(loadAndWait([&] { view.load(pageUrl("shown.html")); }));
    const QUrl shown(QString::fromStdString(pageUrl("shown.html")));
    for (int round = 0; round < 40; ++round) {
        view.load(pageUrl("waiting.html"));
        // The second load comes at a different stage of the first each round.
        QElapsedTimer gap;
        gap.start();
        while (gap.elapsed() < round % 20) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        view.load(pageUrl("shown.html"));
        ASSERT_TRUE(waitUntil(
            [&] {
                return !widget.page()->isLoading() && widget.url() == shown &&
                       evaluate(widget, "document.body.textContent")->toString() == "shown";
            },
            std::chrono::seconds(20)))
            << "round " << round << " ended on " << widget.url().toString().toStdString();
    }
}

TEST_F(WebEngineBrowserViewTest, DataFolderPageShowsPicturesFromTheService) {
    QImage picture(12, 7, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "PNG"));
    testing::LoopbackHttpServer server;
    server.reply({.headers = {{"Content-Type", "image/png"}}, .body = png.toStdString()});

    writePage("cover.html", "<html><body><img id=\"cover\" src=\"" + server.baseUrl() +
                                "/prod/img/cover/a.png\"></body></html>");
    ASSERT_TRUE(loadAndWait([&] { view.load(pageUrl("cover.html")); }));
    EXPECT_TRUE(waitUntil([&] {
        return evaluate(widget, "document.getElementById('cover').naturalWidth")->toInt() == 12;
    }));
    EXPECT_EQ(server.requests().at(0).target(), "/prod/img/cover/a.png");
}

TEST_F(WebEngineBrowserViewTest, ScriptRunsInThePageShownAndReloadShowsTheRewrittenFile) {
    writePage("list.html", "<html><body><div id=\"btnMore\">Selebihnya</div></body></html>");
    ASSERT_TRUE(loadAndWait([&] { view.load(pageUrl("list.html")); }));

    std::thread worker(
        [&] { view.executeScript("document.getElementById('btnMore').style.display = 'none';"); });
    worker.join();
    EXPECT_TRUE(waitUntil([&] {
        return evaluate(widget, "document.getElementById('btnMore').style.display")->toString() ==
               "none";
    }));

    writePage("list.html", "<html><body><div id=\"btnMore\">Halaman 2</div></body></html>");
    ASSERT_TRUE(loadAndWait([&] { view.reload(); }));
    EXPECT_EQ(evaluate(widget, "document.getElementById('btnMore').textContent")->toString(),
              "Halaman 2");
}

TEST_F(WebEngineBrowserViewTest, LoadingPageIsSelfContained) {
    ASSERT_TRUE(loadAndWait([&] { view.load(pageUrl("loading.html")); }));
    EXPECT_EQ(evaluate(widget, "document.scripts.length + document.styleSheets.length")->toInt(),
              1);
    EXPECT_EQ(evaluate(widget,
                       "getComputedStyle(document.querySelector('.spinner'))"
                       ".animationName")
                  ->toString(),
              "spin");
}

// The book download writes its progress under the spinner; every other use of the loading page
// shows nothing there, and the script changes nothing on a page that has taken its place.
TEST_F(WebEngineBrowserViewTest, LoadingPageShowsTheDownloadProgressOnlyWhenTold) {
    const QString bodyText = "document.body.innerText.trim()";
    const QString lineHeight = "document.getElementById('downloadProgress').offsetHeight";
    const std::string text = pages::downloadProgressText({3'355'443, 7'444'890});
    const std::string script = pages::loadingProgressScript(text);

    ASSERT_TRUE(loadAndWait([&] { view.load(pageUrl("loading.html")); }));
    EXPECT_EQ(evaluate(widget, bodyText)->toString(), "");
    EXPECT_EQ(evaluate(widget, lineHeight)->toInt(), 0);

    std::thread worker([&] { view.executeScript(script); });
    worker.join();
    EXPECT_TRUE(waitUntil(
        [&] { return evaluate(widget, bodyText)->toString() == QString::fromStdString(text); }));
    EXPECT_GT(evaluate(widget, lineHeight)->toInt(), 0);

    // The next use of the page starts empty again.
    ASSERT_TRUE(loadAndWait([&] { view.load(pageUrl("loading.html")); }));
    EXPECT_EQ(evaluate(widget, bodyText)->toString(), "");

    writePage("after.html", "<html><body><p>Detail</p></body></html>");
    ASSERT_TRUE(loadAndWait([&] { view.load(pageUrl("after.html")); }));
    EXPECT_EQ(evaluate(widget, QString::fromStdString(script) + "'ran'")->toString(), "ran");
    EXPECT_EQ(evaluate(widget, "document.body.innerHTML")->toString(), "<p>Detail</p>");
}

TEST_F(WebEngineBrowserViewTest, CallsAfterTheWidgetIsGoneDoNothing) {
    auto doomed = std::make_unique<QWebEngineView>();
    WebEngineBrowserView orphan(doomed.get());
    doomed.reset();
    std::thread worker([&] {
        orphan.load(pageUrl("loading.html"));
        orphan.reload();
        orphan.executeScript("1");
    });
    worker.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(orphan.widget(), nullptr);
}

}  // namespace
}  // namespace library
