/*
 * Opens a book's detail page in Chromium3: the loading page comes to the front, a task fetches the
 * book, and its completion renders the page once the answer passes the check. The origin of the
 * click travels with the task, so the completion needs no state of its own.
 */
#include "flows/DetailFlows.h"

#include "service/BrowserView.h"
#include "service/FoliraLib.h"

namespace library {

// Only "id_konten" reaches the service call; "from" is carried along for the completion. The
// predecessor is set afterwards because the constructor does not take it.
CatalogueRequest detailContentRequest(const std::string& id_konten, std::string_view from,
                                      Predecessor predecessor) {
    CatalogueRequest request{"detail",
                             &TFoliraLib::DetailContentJson,
                             [](const TFoliraLib& service, const TaskParameters& parameters) {
                                 return service.DetailContentRequest(parameters.text("id_konten"));
                             },
                             {{"id_konten", id_konten}, {"from", std::string(from)}}};
    request.predecessor = predecessor;
    return request;
}

void DetailFlows::open(const DetailMessage& message, const std::string& id_konten) {
    window_.ShowBrowserView(BrowserViewId::Chromium3);
    window_.browser(BrowserViewId::Chromium3).load(window_.loadingPageUrl());
    // After a failure the detail view stays in front with the loading page.
    startPageRequest(window_, detailContentRequest(id_konten, message.from, message.predecessor),
                     page_answer_rows::kBookDetail,
                     [this](const BackgroundTask& task) { RequestDetailContentTerminated(task); });
}

// Runs after the answer is stored, so just the view and the origin are passed on.
void DetailFlows::RequestDetailContentTerminated(const BackgroundTask& task) {
    window_.service().renderDetailContent(window_.browser(BrowserViewId::Chromium3),
                                          task.parameters().text("from"));
}

}  // namespace library
