/*
 * Shows the books of one home section by sending a page request and rendering its answer in the
 * same view. The request body and the completion both read their values back from the task's
 * parameters, so the names set in homeDetail must match the names they read; a mismatch throws
 * there.
 */
#include "flows/SectionFlows.h"

#include "flows/CatalogueRequest.h"
#include "service/BrowserView.h"
#include "service/FoliraLib.h"

namespace library::section_flows {

namespace {

// On "200": the section page in Chromium2, which is in front since the message.
void RequestHomeDetailTerminated(CatalogueWindow& window, const BackgroundTask& task) {
    window.service().renderHomeDetailHtmlFile(window.browser(BrowserViewId::Chromium2),
                                              task.parameters().text("judul"));
}

}  // namespace

void homeDetail(CatalogueWindow& window, const std::string& id_homepage, const std::string& judul) {
    window.ShowBrowserView(BrowserViewId::Chromium2);
    window.browser(BrowserViewId::Chromium2).load(window.loadingPageUrl());
    // RequestHomeDetail
    startPageRequest(window,
                     {"HomeDetail",
                      &TFoliraLib::HomeDetailJson,
                      [](const TFoliraLib& service, const TaskParameters& parameters) {
                          return service.HomeDetailRequest(parameters.text("id_homepage"));
                      },
                      {{"judul", judul}, {"id_homepage", id_homepage}}},
                     page_answer_rows::kHomeSectionDetail, [&window](const BackgroundTask& task) {
                         // The lambda holds the window by reference, so the window must still
                         // exist when the task completes.
                         RequestHomeDetailTerminated(window, task);
                     });
}

}  // namespace library::section_flows
