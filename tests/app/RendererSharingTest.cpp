// The client's views under its process model: pages of the data folder share one renderer
// process, each view keeps its page and its place while hidden, the bridge answers each view's own
// messages only, and a renderer that dies takes its views' pages with it only until they reload.
#include <gtest/gtest.h>

#include <sys/types.h>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QUrl>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <array>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/DataFolderPage.h"
#include "app/ScriptBridge.h"
#include "app/WebEngineBrowserView.h"
#include "service/FoliraLib.h"
#include "tests/support/EventLoop.h"
#include "tests/support/RecordingDialogs.h"

namespace library {
namespace {

using testing::waitUntil;
constexpr auto kLoadTime = std::chrono::seconds(30);

std::optional<QVariant> evaluate(QWebEngineView& view, const QString& script) {
    std::optional<QVariant> result;
    view.page()->runJavaScript(script, [&](const QVariant& value) { result = value; });
    if (!waitUntil([&] { return result.has_value(); }, kLoadTime)) {
        return std::nullopt;
    }
    return result;
}

// A tall page of the data folder that marks the moment it was loaded, so a reload shows.
std::string tallPage(const std::string& title) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
           "</title></head><body style=\"margin:0\"><div style=\"height:20000px\">" + title +
           "</div><script>window.loadedAt = performance.timeOrigin + performance.now();"
           "</script></body></html>";
}

// One view set up as the client sets up its views: the client's page, the browser view and a
// bridge whose handler records what reached it.
struct ClientView {
    QWebEngineView* widget;
    std::unique_ptr<WebEngineBrowserView> browser;
    std::vector<ProcessMessage> received;
};

class RendererSharingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Before any view of this process, as the client does.
        WebEngineBrowserView::shareRendererProcesses();
    }

    void SetUp() override {
        stack.resize(800, 600);
        for (std::size_t i = 0; i < views.size(); ++i) {
            auto* const widget = new QWebEngineView(&stack);
            widget->setPage(new DataFolderPage(
                QString::fromStdString(service.DataPath()), [](const QUrl&) {}, widget));
            views[i].widget = widget;
            views[i].browser = std::make_unique<WebEngineBrowserView>(widget);
            new ScriptBridge(
                widget->page(), service.DataPath(),
                [this, i](const ProcessMessage& message) { views[i].received.push_back(message); },
                widget);
            stack.addWidget(widget);
        }
        stack.show();
    }

    std::string pageUrl(const std::string& file) const {
        return QUrl::fromLocalFile(QString::fromStdString(service.DataPath() + "/" + file))
            .toString()
            .toStdString();
    }

    // Each view loads a page of its own; true once all have loaded.
    bool loadPages() {
        std::vector<std::unique_ptr<QSignalSpy>> loads;
        for (std::size_t i = 0; i < views.size(); ++i) {
            const std::string file = "view" + std::to_string(i) + ".html";
            std::ofstream(std::filesystem::path(service.DataPath()) / file, std::ios::binary)
                << tallPage("view " + std::to_string(i));
            loads.push_back(
                std::make_unique<QSignalSpy>(views[i].widget, &QWebEngineView::loadFinished));
            views[i].browser->load(pageUrl(file));
        }
        return waitUntil(
            [&] {
                for (const auto& spy : loads) {
                    if (spy->isEmpty() || !spy->last().at(0).toBool()) {
                        return false;
                    }
                }
                return true;
            },
            kLoadTime);
    }

    qint64 rendererOf(std::size_t view) const {
        return views[view].widget->page()->renderProcessPid();
    }

    testing::RecordingDialogs dialogs;
    TFoliraLib service{dialogs};
    QStackedWidget stack;
    std::array<ClientView, 3> views;
};

// All pages of the data folder live in one renderer process, not one per view.
TEST_F(RendererSharingTest, PagesOfTheDataFolderShareOneRenderer) {
    ASSERT_TRUE(loadPages());

    ASSERT_GT(rendererOf(0), 0);
    for (std::size_t i = 1; i < views.size(); ++i) {
        EXPECT_EQ(rendererOf(i), rendererOf(0)) << "view " << i;
    }
}

// A view hidden behind another and shown again still has the page it had, not a reloaded one, and
// the place the member had scrolled to.
TEST_F(RendererSharingTest, HiddenViewKeepsItsPageAndPlace) {
    ASSERT_TRUE(loadPages());
    QWebEngineView& first = *views[0].widget;
    const QVariant loadedAt = evaluate(first, "window.loadedAt").value_or(QVariant());
    ASSERT_TRUE(loadedAt.isValid());
    ASSERT_TRUE(evaluate(first, "window.scrollTo(0, 5432); window.scrollY").has_value());
    ASSERT_TRUE(waitUntil([&] { return first.page()->scrollPosition().y() > 5000; }));
    const QPointF place = first.page()->scrollPosition();

    for (std::size_t shown = 1; shown < views.size(); ++shown) {
        stack.setCurrentWidget(views[shown].widget);
        ASSERT_FALSE(first.isVisible());
        // A round trip through the shared renderer while the first view is hidden.
        ASSERT_TRUE(evaluate(*views[shown].widget, "document.title").has_value());
    }
    stack.setCurrentWidget(&first);
    ASSERT_TRUE(waitUntil([&] { return first.isVisible(); }));

    EXPECT_EQ(first.url().toString().toStdString(), pageUrl("view0.html"));
    EXPECT_EQ(evaluate(first, "window.loadedAt").value_or(QVariant()), loadedAt);
    EXPECT_EQ(evaluate(first, "window.scrollY").value_or(QVariant()).toInt(),
              static_cast<int>(place.y()));
    EXPECT_EQ(first.page()->scrollPosition(), place);
}

// Pages in one renderer calling the bridge at once: each message reaches the handler of the view
// whose page sent it, and only that one.
TEST_F(RendererSharingTest, BridgeAnswersEachViewsOwnMessagesOnly) {
    ASSERT_TRUE(loadPages());
    ASSERT_EQ(rendererOf(1), rendererOf(0));
    constexpr int kMessagesEach = 20;
    // Every page sends all of its messages at once; the pages' calls cross over the bridges
    // together.
    for (std::size_t i = 0; i < views.size(); ++i) {
        views[i].widget->page()->runJavaScript(
            QStringLiteral("for (var n = 0; n < %2; ++n) app.detail('from %1 #' + n);")
                .arg(i)
                .arg(kMessagesEach));
    }
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const ClientView& view : views) {
                if (view.received.size() < kMessagesEach) {
                    return false;
                }
            }
            return true;
        },
        kLoadTime));

    for (std::size_t i = 0; i < views.size(); ++i) {
        const std::vector<ProcessMessage>& received = views[i].received;
        ASSERT_EQ(received.size(), static_cast<std::size_t>(kMessagesEach)) << "view " << i;
        for (int n = 0; n < kMessagesEach; ++n) {
            const ProcessMessage& message = received[static_cast<std::size_t>(n)];
            EXPECT_EQ(message.name, "detail");
            ASSERT_EQ(message.arguments.size(), 1U);
            EXPECT_EQ(std::get<std::string>(message.arguments[0]),
                      "from " + std::to_string(i) + " #" + std::to_string(n))
                << "view " << i;
        }
    }
}

// The shared renderer killed: every view it showed reloads its page in a new renderer, and the
// pages answer and reach their own handlers again.
TEST_F(RendererSharingTest, ViewsReloadTheirPagesAfterTheirRendererIsKilled) {
    ASSERT_TRUE(loadPages());
    const qint64 renderer = rendererOf(0);
    ASSERT_GT(renderer, 0);
    std::vector<std::unique_ptr<QSignalSpy>> ended;
    std::vector<std::unique_ptr<QSignalSpy>> reloaded;
    std::vector<QVariant> loadedAt;
    for (const ClientView& view : views) {
        ended.push_back(std::make_unique<QSignalSpy>(view.widget->page(),
                                                     &QWebEnginePage::renderProcessTerminated));
        reloaded.push_back(
            std::make_unique<QSignalSpy>(view.widget, &QWebEngineView::loadFinished));
        loadedAt.push_back(evaluate(*view.widget, "window.loadedAt").value_or(QVariant()));
        ASSERT_TRUE(loadedAt.back().isValid());
    }

    ASSERT_EQ(::kill(static_cast<pid_t>(renderer), SIGKILL), 0);

    for (std::size_t i = 0; i < views.size(); ++i) {
        ASSERT_TRUE(waitUntil([&] { return !ended[i]->isEmpty(); }, kLoadTime)) << "view " << i;
        EXPECT_NE(ended[i]->first().at(0).value<QWebEnginePage::RenderProcessTerminationStatus>(),
                  QWebEnginePage::NormalTerminationStatus);
        ASSERT_TRUE(
            waitUntil([&] { return !reloaded[i]->isEmpty() && reloaded[i]->last().at(0).toBool(); },
                      kLoadTime))
            << "view " << i;
    }
    for (std::size_t i = 0; i < views.size(); ++i) {
        QWebEngineView& widget = *views[i].widget;
        EXPECT_EQ(widget.url().toString().toStdString(),
                  pageUrl("view" + std::to_string(i) + ".html"));
        const QVariant now = evaluate(widget, "window.loadedAt").value_or(QVariant());
        ASSERT_TRUE(now.isValid()) << "view " << i;
        EXPECT_NE(now, loadedAt[i]) << "view " << i;
        EXPECT_GT(rendererOf(i), 0);
        EXPECT_NE(rendererOf(i), renderer);
    }
}

// After the shared renderer is killed and the views have reloaded, each page's bridge reaches its
// own view again; several times over, since the new renderer misses a page's scripts only now and
// then.
TEST_F(RendererSharingTest, BridgeAnswersEachViewAgainAfterTheirRendererIsKilled) {
    ASSERT_TRUE(loadPages());
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const qint64 renderer = rendererOf(0);
        ASSERT_GT(renderer, 0);
        std::vector<std::unique_ptr<QSignalSpy>> reloaded;
        for (const ClientView& view : views) {
            reloaded.push_back(
                std::make_unique<QSignalSpy>(view.widget, &QWebEngineView::loadFinished));
        }
        ASSERT_EQ(::kill(static_cast<pid_t>(renderer), SIGKILL), 0);
        for (std::size_t i = 0; i < views.size(); ++i) {
            ASSERT_TRUE(waitUntil(
                [&] { return !reloaded[i]->isEmpty() && reloaded[i]->last().at(0).toBool(); },
                kLoadTime))
                << "view " << i;
            // The reload the view asked for, not the blank page the crash left, shows the bridge.
            ASSERT_TRUE(waitUntil(
                [&] {
                    return evaluate(*views[i].widget, "typeof app")
                               .value_or(QVariant())
                               .toString() == "object";
                },
                kLoadTime))
                << "view " << i;
            // So does the watcher of the member's link clicks, in its own world.
            ASSERT_TRUE(waitUntil(
                [&] {
                    std::optional<bool> watched;
                    views[i].widget->page()->runJavaScript(
                        QStringLiteral("window.memberLinksWatched === true"),
                        QWebEngineScript::ApplicationWorld,
                        [&](const QVariant& value) { watched = value.toBool(); });
                    return waitUntil([&] { return watched.has_value(); }, kLoadTime) && *watched;
                },
                kLoadTime))
                << "view " << i;
            views[i].received.clear();
            views[i].widget->page()->runJavaScript(QStringLiteral("app.detail('again %1')").arg(i));
        }
        ASSERT_TRUE(waitUntil(
            [&] {
                for (const ClientView& view : views) {
                    if (view.received.empty()) {
                        return false;
                    }
                }
                return true;
            },
            kLoadTime));
        for (std::size_t i = 0; i < views.size(); ++i) {
            ASSERT_EQ(views[i].received.size(), 1U);
            EXPECT_EQ(std::get<std::string>(views[i].received[0].arguments[0]),
                      "again " + std::to_string(i));
        }
    }
}

}  // namespace
}  // namespace library
