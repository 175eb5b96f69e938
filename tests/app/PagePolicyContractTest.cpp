// The content policy alone, on a page file written directly into the data folder: only the
// script it names runs, and nothing it refuses reaches another address.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <QWebEngineSettings>

#include "pages/ContentPolicy.h"
#include "service/PageFiles.h"
#include "tests/app/PageContract.h"
#include "tests/support/ClientContextAnswer.h"
#include "tests/support/EventLoop.h"
#include "tests/support/HostileAnswers.h"
#include "tests/support/LoopbackHttpServer.h"

namespace library {
namespace {

using testing::message;
using testing::waitUntil;

class PagePolicyContract : public testing::PageContractTest {
protected:
    // The view lets a local page reach the network: here only the policy stands in the way.
    PagePolicyContract() {
        view.settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    }
    bool show(const std::string& page) {
        page_files::write(service.DataPath(), "policy.html", page);
        return load(
            QUrl(QString::fromStdString(page_files::url(service.DataPath(), "policy.html"))));
    }
    std::vector<std::string> targets() const {
        std::vector<std::string> seen;
        for (const auto& request : foreign.requests()) {
            seen.push_back(request.target());
        }
        return seen;
    }
    testing::LoopbackHttpServer foreign;
};

TEST_F(PagePolicyContract, RunsOnlyItsOwnScriptAndLoadsNoFrameObjectOrForm) {
    foreign.reply({.headers = {{"Content-Type", "image/gif"}}, .body = "GIF89a"});
    const std::string base = foreign.baseUrl();
    const std::string nonce = page_files::freshNonce();
    const std::vector<std::string> handlers = {"app.back()", "javascript:void(0);"};
    const std::string page =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\">\r\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
        pages::contentPolicy(nonce, handlers) +
        "\">\r\n"
        "</head><body>\r\n"
        "<a id=\"foreign\" href=\"#\" onclick=\"app.logout()\">foreign</a>\r\n"
        "<a id=\"own\" href=\"javascript:void(0);\" onclick=\"app.back()\">own</a>\r\n"
        "<a id=\"address\" href=\"javascript:app.logout()\">address</a>\r\n"
        "<script>app.detail('injected');</script>\r\n"
        "<script src=\"foreign.js\"></script>\r\n"
        "<script nonce=\"" +
        nonce +
        "\">app.account();</script>\r\n"
        "<img src=\"" +
        base +
        "/picture.gif\">\r\n"
        "<iframe src=\"" +
        base +
        "/frame\"></iframe>\r\n"
        "<object data=\"" +
        base +
        "/object\"></object>\r\n"
        "<embed src=\"" +
        base +
        "/embed\">\r\n"
        "<form id=\"form\" action=\"" +
        base +
        "/form\" method=\"post\"></form>\r\n"
        "</body></html>\r\n";
    // A script file of the data folder that the page does not name by its nonce.
    page_files::write(service.DataPath(), "foreign.js", "app.logout();\n");
    ASSERT_TRUE(show(page));
    // The page's own script block ran and reached the bridge; the injected one did not.
    ASSERT_TRUE(waitUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received, std::vector{message("account")});

    // The handler it names runs; another does not. The bridge keeps the order of calls, so a
    // call from the foreign handler would have come first.
    received.clear();
    evaluate(
        "document.getElementById('foreign').click(); document.getElementById('own').click();"
        "document.getElementById('address').click(); 0");
    ASSERT_TRUE(waitUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received, std::vector{message("back")});
    // Script addresses run in the order clicked: once the foreign one is refused, the page's own
    // has run (or been refused) before it.
    ASSERT_TRUE(waitUntil([&] {
        return evaluate(
                   "window.policyViolations.filter(function (v) {"
                   " return v.startsWith('script-src-elem'); }).length")
                   .toInt() == 3;
    }));

    evaluate("document.getElementById('form').submit(); 0");
    // A last picture, after everything the page tried: the address heard only the pictures.
    evaluate("var last = new Image(); last.src = '" + QString::fromStdString(base) +
             "/last.gif'; 0");
    EXPECT_TRUE(foreign.waitForRequests(2, std::chrono::seconds(10)));
    EXPECT_EQ(targets(), (std::vector<std::string>{"/picture.gif", "/last.gif"}));

    keepViolations();
    // Refused: the injected block, the script file, the foreign script address (not the page's
    // own address), the foreign handler, the frame, object and embed, the form.
    const auto count = [&](std::string_view refused) {
        std::size_t n = 0;
        for (auto at = violations.find(refused); at != std::string::npos;
             at = violations.find(refused, at + 1)) {
            ++n;
        }
        return n;
    };
    EXPECT_EQ(count("script-src-elem inline"), 2u) << violations;
    EXPECT_EQ(count("script-src-elem file"), 1u) << violations;
    EXPECT_EQ(count("script-src-attr inline"), 1u) << violations;
    EXPECT_EQ(count("frame-src " + base), 1u) << violations;
    EXPECT_EQ(count("object-src " + base), 2u) << violations;
    EXPECT_EQ(count("form-action " + base + "/form"), 1u) << violations;
    expectedViolations = violations;
}

// The hostile value in every field of every answer, through the service context's generators
// into the view: no script of it runs, nothing reaches its address, and nothing is refused, since
// nothing of it is left for the policy to refuse.
TEST_F(PagePolicyContract, AHostileAnswerInEveryPageRunsAndFetchesNothing) {
    foreign.reply({.headers = {{"Content-Type", "image/gif"}}, .body = "GIF89a"});
    std::string value = testing::kHostileValue;
    const std::string hostileAddress = "http://127.0.0.2:9";
    for (auto at = value.find(hostileAddress); at != std::string::npos;
         at = value.find(hostileAddress, at)) {
        value.replace(at, hostileAddress.size(), foreign.baseUrl());
    }
    const testing::HostileAnswers answers(value);
    service.ClientJson = answers.client;
    service.BannerJson = answers.banners;
    service.HomeContentJson = answers.home;
    service.HomeDetailJson = answers.books;
    service.CategoryJson = answers.menu;
    service.CategoryContentJson = answers.books;
    service.SubCategoryContentJson = answers.books;
    service.ChartContentJson = answers.books;
    service.DetailContentJson = answers.detail;
    service.SearchContentJson = answers.books;
    const std::vector<std::function<void()>> renders = {
        [&] { service.renderLoginHtmlFile(recorder); },
        [&] { service.renderHomeHtmlFile(recorder, 1); },
        [&] { service.renderHomeDetailHtmlFile(recorder, value); },
        [&] { service.renderCategoryHtmlFile(recorder); },
        [&] { service.renderCategoryContent(recorder, value); },
        [&] { service.renderSubCategoryContent(recorder, value); },
        [&] { service.renderTopChart(recorder, 1); },
        [&] { service.renderLastRead(recorder, 1); },
        [&] { service.renderLastView(recorder, 1); },
        [&] { service.renderDetailContent(recorder, "search"); },
        [&] { service.renderSearchResult(recorder, 1, value, value); },
        [&] { service.renderSearchKalimatResult(recorder, 1, value); },
    };
    for (const auto& render : renders) {
        render();
        ASSERT_TRUE(loadGenerated()) << recorder.lastLoadedUrl();
        ASSERT_TRUE(
            waitUntil([&] { return evaluate("document.readyState === 'complete'").toBool(); }));
    }
    // The department switch puts the hostile boxes into the category page.
    service.renderCategoryHtmlFile(recorder);
    ASSERT_TRUE(loadGenerated());
    recorder.clear();
    service.renderDept(recorder, value);
    ASSERT_EQ(recorder.calls().size(), 1u);
    evaluate(QString::fromStdString(recorder.calls().front().argument) + " 0");
    EXPECT_EQ(evaluate("document.querySelectorAll('#categoryContainer [onclick]').length").toInt(),
              2);

    EXPECT_TRUE(received.empty()) << ::testing::PrintToString(received);
    EXPECT_TRUE(dialogs.texts().empty());
    // A last picture, after everything: the address heard only that.
    evaluate("var last = new Image(); last.src = '" + QString::fromStdString(foreign.baseUrl()) +
             "/last.gif'; 0");
    ASSERT_TRUE(foreign.waitForRequests(1, std::chrono::seconds(10)));
    EXPECT_EQ(targets(), std::vector<std::string>{"/last.gif"});
}

// A search of 100,000 hits: ten thousand page links, each its own handler, all in one policy.
TEST_F(PagePolicyContract, EveryPageLinkOfALongSearchRuns) {
    service.ClientJson = testing::clientContextAnswer();
    service.SearchContentJson =
        Json{{"code", "200"}, {"total_rows", 100000}, {"data", Json::array()}};
    service.renderSearchResult(recorder, 1, "kopi", "Semua");
    ASSERT_TRUE(loadGenerated());
    const int links =
        evaluate("document.querySelectorAll('.pagination a[onclick]').length").toInt();
    ASSERT_EQ(links, 9999);
    for (const std::int32_t page : {2, 5000, 10000}) {
        received.clear();
        evaluate(
            QStringLiteral("document.querySelectorAll('.pagination a[onclick]')[%1].click(); 0")
                .arg(page - 2));
        ASSERT_TRUE(waitUntil([&] { return !received.empty(); })) << page;
        EXPECT_EQ(received.front(),
                  message("searching", {std::string("kopi"), std::string("Semua"), page}));
    }
}

}  // namespace
}  // namespace library
