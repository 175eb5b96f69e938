// "Selebihnya" walked many times against the real reference service in real views: whatever the
// timing of the reload and of the show or hide script, the page the member ends up with offers
// the button exactly when there is more to load.
#include <gtest/gtest.h>

#include <QMetaObject>
#include <QVariant>
#include <memory>
#include <string>

#include "app/FormMain.h"
#include "flows/HomeFlows.h"
#include "pages/LoadMorePatch.h"
#include "service/FoliraLib.h"
#include "tests/app/ClientRun.h"
#include "tests/server/ServiceProcess.h"
#include "tests/support/EventLoop.h"

namespace library {
namespace {

using reference_service::testing::DemoEmail;
using reference_service::testing::DemoPassword;
using reference_service::testing::ServiceProcess;
using testing::runPostedEvents;
using testing::waitUntil;

constexpr auto kPatience = std::chrono::seconds(30);
constexpr int kWalks = 20;

class WalkRun : public testing::ClientRun {
public:
    explicit WalkRun(const std::string& baseUrl) : ClientRun(baseUrl, "walk") {}

    // Marks the document the view shows, so the one a reload brings can be told from it.
    void markDocument(BrowserViewId id) const { evaluate(id, "window.walkedFrom = true; 0"); }
    // The value of the expression once a document without the mark is complete and jQuery is
    // there; null before.
    QVariant whenComplete(BrowserViewId id, const QString& expression) const {
        return evaluate(id, QStringLiteral("(document.readyState === 'complete' && typeof $ === "
                                           "'function' && !window.walkedFrom) ? (") +
                                expression + QStringLiteral(") : null"));
    }
    bool buttonVisible(BrowserViewId id) const {
        return evaluate(id, "$('#btnMore').is(':visible')").toBool();
    }
};

std::size_t requestsLogged(const ServiceProcess& service) {
    const std::string log = service.errorLog();
    std::size_t count = 0;
    for (auto at = log.find(" /api/wl/"); at != std::string::npos;
         at = log.find(" /api/wl/", at + 1)) {
        ++count;
    }
    return count;
}

const std::string kHiddenBlock = pages::loadMoreBlockLine(pages::LoadMoreButton::Hidden);

// The member's walk from a fresh start: log in, then click "Selebihnya" as soon as the page
// offers it, whether or not the page has finished loading. Once the merged page has been
// reloaded, all fourteen sections are there and the button is not.
TEST(LoadMoreWalk, EveryFreshStartEndsWithEverySectionAndNoButton) {
    ServiceProcess service;
    for (int walk = 1; walk <= kWalks; ++walk) {
        SCOPED_TRACE("walk " + std::to_string(walk));
        WalkRun run(service.baseUrl());
        ASSERT_TRUE(run.startAndShowLogin());
        run.send("login", {std::string(DemoEmail), std::string(DemoPassword)});
        ASSERT_TRUE(waitUntil(
            [&] {
                return run.url().ends_with("/index.html") &&
                       run.evaluate(BrowserViewId::Chromium1,
                                    "typeof $ === 'function' && $('#loadMore').is(':visible')")
                           .toBool();
            },
            kPatience));
        run.markDocument(BrowserViewId::Chromium1);
        run.evaluate(BrowserViewId::Chromium1, "$('#loadMore')[0].click(); 0");
        // The reloaded document, complete: any script on its way agrees with it or ran before.
        ASSERT_TRUE(waitUntil(
            [&] {
                return run.main().homeFlows().HomeLoadedTotal() == 14 &&
                       run.main().currentRequestTask() == nullptr &&
                       run.whenComplete(BrowserViewId::Chromium1, "$('.section-item').length")
                               .toInt() == 14;
            },
            kPatience));
        EXPECT_FALSE(run.buttonVisible(BrowserViewId::Chromium1));
        EXPECT_NE(run.dataFileText("index.html").find(kHiddenBlock), std::string::npos);
        EXPECT_TRUE(run.dialogs.texts().empty());
    }
}

// The three charts, "Selebihnya" clicked as soon as it shows until the service has nothing more:
// after every reload the button is there, after the last page it is gone, in the view and in the
// file a later reload would bring.
TEST(LoadMoreWalk, EveryChartWalkOffersTheButtonExactlyWhileThereIsMore) {
    ServiceProcess service;
    WalkRun run(service.baseUrl());
    ASSERT_TRUE(run.startAndShowLogin());
    ASSERT_TRUE(run.logInToHomePage(DemoEmail, DemoPassword));
    constexpr BrowserViewId kChart = BrowserViewId::Chromium6;
    const QString rows = QStringLiteral("$('.list-chart-row').length");
    int appendedPages = 0;
    for (int walk = 1; walk <= kWalks; ++walk) {
        // The most-read list has a page of rows after the first; the others end sooner.
        for (const char* const chart : {"topChart", walk % 2 == 0 ? "lastRead" : "lastView"}) {
            SCOPED_TRACE("walk " + std::to_string(walk) + " " + chart);
            run.send(chart);
            ASSERT_TRUE(waitUntil(
                [&] {
                    return run.main().currentRequestTask() == nullptr &&
                           run.url(kChart).ends_with("/topChart.html") &&
                           run.whenComplete(kChart, "$('#btnMore').is(':visible')").toBool();
                },
                kPatience));
            int shown = run.whenComplete(kChart, rows).toInt();
            ASSERT_EQ(shown, static_cast<int>(run.service().ChartContentJson->at("data").size()));
            for (int page = 2;; ++page) {
                ASSERT_LT(page, 30);
                run.markDocument(kChart);
                const std::size_t before = requestsLogged(service);
                run.evaluate(kChart, "$('#loadMore')[0].click(); 0");
                // Logged, so started; the reference emptied again, so completed.
                ASSERT_TRUE(waitUntil(
                    [&] {
                        return requestsLogged(service) > before &&
                               run.main().currentRequestTask() == nullptr;
                    },
                    kPatience));
                const Json& answer = *run.service().ChartContentJson;
                if (answerText(answer, "total") == "0") {
                    runPostedEvents();
                    EXPECT_FALSE(run.buttonVisible(kChart)) << "page " << page;
                    EXPECT_EQ(run.evaluate(kChart, rows).toInt(), shown);
                    EXPECT_NE(run.dataFileText("topChart.html").find(kHiddenBlock),
                              std::string::npos);
                    break;
                }
                shown += static_cast<int>(answer.at("data").size());
                ++appendedPages;
                ASSERT_TRUE(waitUntil(
                    [&] { return run.whenComplete(kChart, rows).toInt() == shown; }, kPatience));
                EXPECT_TRUE(run.buttonVisible(kChart)) << "page " << page;
                EXPECT_NE(
                    run.dataFileText("topChart.html").find("(" + std::to_string(page + 1) + ")\""),
                    std::string::npos);
                EXPECT_EQ(run.dataFileText("topChart.html").find(kHiddenBlock), std::string::npos);
            }
        }
    }
    // The walks reloaded pages with rows, not only reached the end.
    EXPECT_GE(appendedPages, kWalks);
    EXPECT_TRUE(run.dialogs.texts().empty());
}

}  // namespace
}  // namespace library
