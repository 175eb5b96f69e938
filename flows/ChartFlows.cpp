/*
 * Fills the chart view Chromium6 with one of three book lists, page by page. A first page replaces
 * the view with the loading page, while a further page leaves the list standing; both then run the
 * same task. The list type and page number travel as task parameters: the worker reads them to
 * make the call and the completion reads them again to pick the renderer.
 */
#include "flows/ChartFlows.h"

#include <string>

#include "flows/CatalogueRequest.h"
#include "service/BrowserView.h"
#include "service/FoliraLib.h"

namespace library::chart_flows {

namespace {

// These texts are used in both directions: chartTypeText writes one into the task and the
// completion compares against it, so both sides must keep using the same constants.
constexpr std::string_view kTopRead = "topRead";
constexpr std::string_view kLastRead = "lastRead";
constexpr std::string_view kLastView = "lastView";

// On "200": the generator of the task's type, with the task's page.
void RequestChartContentTerminated(CatalogueWindow& window, const BackgroundTask& task) {
    const std::string& type = task.parameters().text("type");
    const std::int32_t page = task.parameters().integer("page");
    IBrowserView& chart = window.browser(BrowserViewId::Chromium6);
    TFoliraLib& service = window.service();
    // Compares the text content. A type that matches none of the three renders nothing.
    if (type == kTopRead) {
        service.renderTopChart(chart, page);
    } else if (type == kLastRead) {
        service.renderLastRead(chart, page);
    } else if (type == kLastView) {
        service.renderLastView(chart, page);
    }
}

void startChartRequest(CatalogueWindow& window, ChartType type, std::int32_t page,
                       Predecessor predecessor) {
    // RequestChartContent
    CatalogueRequest request{"chartContentRequest",
                             &TFoliraLib::ChartContentJson,
                             [](const TFoliraLib& service, const TaskParameters& parameters) {
                                 return service.ChartContentRequest(parameters.text("type"),
                                                                    parameters.integer("page"));
                             },
                             {{"type", std::string(chartTypeText(type))}, {"page", page}}};
    request.predecessor = predecessor;
    // Page 1 is an ordinary request that a newer one supersedes. Page 2 and up append to the list,
    // so they may still deliver after a request for another view has replaced them.
    request.loadsMore = page > 1;
    startPageRequest(
        window, std::move(request), page_answer_rows::kChart,
        [&window](const BackgroundTask& task) { RequestChartContentTerminated(window, task); });
}

}  // namespace

std::string_view chartTypeText(ChartType type) {
    switch (type) {
        case ChartType::TopRead:
            return kTopRead;
        case ChartType::LastRead:
            return kLastRead;
        case ChartType::LastView:
            // Leaves the switch for the return below, which also gives every path a value.
            break;
    }
    return kLastView;
}

void firstPage(CatalogueWindow& window, ChartType type) {
    window.ShowBrowserView(BrowserViewId::Chromium6);
    window.browser(BrowserViewId::Chromium6).load(window.loadingPageUrl());
    startChartRequest(window, type, 1,
                      type == ChartType::TopRead ? Predecessor::Stop : Predecessor::Release);
}

// Expects a page above 1; page 1 would be started as a fresh list, without the loading page.
void furtherPage(CatalogueWindow& window, ChartType type, std::int32_t page) {
    window.browser(BrowserViewId::Chromium6).executeScript(std::string(kHideMoreScript));
    startChartRequest(window, type, page, Predecessor::Release);
}

}  // namespace library::chart_flows
