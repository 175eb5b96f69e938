/*
 * Puts the category page into Chromium4 and the books of a chosen category or sub-category into
 * Chromium5. The category page is rendered at once, with no task involved. The book lists go
 * through startPageRequest: the call runs on the worker thread, and once the answer has passed the
 * page check a completion renders it. Nothing is remembered here between calls, so what a
 * completion needs later has to travel in the task's parameters.
 */
#include "flows/CategoryFlows.h"

#include "flows/CatalogueRequest.h"
#include "service/BrowserView.h"
#include "service/FoliraLib.h"

namespace library::category_flows {

namespace {

// Shared by the category and the sub-category request. Neither sets a view of its own, so the view
// is looked up by this name and is the same for both.
constexpr const char* kContentTaskName = "CategoryContentRequest";

// The answer is not handed over as an argument: it is already in its slot when this runs. The name
// comes from the task, so it belongs to the request that was answered, even if the member has
// chosen something else since.
void RequestCategoryContentTerminated(CatalogueWindow& window, const BackgroundTask& task) {
    window.service().renderCategoryContent(window.browser(BrowserViewId::Chromium5),
                                           task.parameters().text("nama_kategori"));
}

void RequestSubCategoryContentTerminated(CatalogueWindow& window, const BackgroundTask& task) {
    window.service().renderSubCategoryContent(window.browser(BrowserViewId::Chromium5),
                                              task.parameters().text("nama_sub_kategori"));
}

}  // namespace

// The loading page goes in first and the generated page last; in the reverse order the loading
// page would replace the categories.
void loadKategori(CatalogueWindow& window) {
    IBrowserView& categories = window.browser(BrowserViewId::Chromium4);
    categories.load(window.loadingPageUrl());
    window.ShowBrowserView(BrowserViewId::Chromium4);
    window.service().renderCategoryHtmlFile(categories);
}

void changeDept(CatalogueWindow& window, const std::string& id_dept) {
    window.service().renderDept(window.browser(BrowserViewId::Chromium4), id_dept);
}

void kategoriKonten(CatalogueWindow& window, const ContentChoice& category) {
    window.ShowBrowserView(BrowserViewId::Chromium5);
    // Must come before the request starts, so that the loading page cannot replace a rendered
    // answer.
    window.browser(BrowserViewId::Chromium5).load(window.loadingPageUrl());
    // RequestCategoryContent
    startPageRequest(window,
                     {kContentTaskName,
                      &TFoliraLib::CategoryContentJson,
                      [](const TFoliraLib& service, const TaskParameters& parameters) {
                          return service.CategoryContentRequest(parameters.text("id_dept"),
                                                                parameters.text("id_kategori"));
                      },
                      {{"id_dept", category.id_dept},
                       {"id_kategori", category.id},
                       {"page", category.page},
                       {"nama_kategori", category.nama}}},
                     page_answer_rows::kCategoryContent, [&window](const BackgroundTask& task) {
                         RequestCategoryContentTerminated(window, task);
                     });
}

// Works like kategoriKonten but with its own answer slot, service call and name key. The key
// "nama_sub_kategori" must be spelled the same here and in the completion that reads it.
void subKategoriKonten(CatalogueWindow& window, const ContentChoice& subCategory) {
    window.browser(BrowserViewId::Chromium5).load(window.loadingPageUrl());
    window.ShowBrowserView(BrowserViewId::Chromium5);
    // RequestSubCategoryContent
    startPageRequest(window,
                     {kContentTaskName,
                      &TFoliraLib::SubCategoryContentJson,
                      [](const TFoliraLib& service, const TaskParameters& parameters) {
                          return service.SubCategoryContentRequest(
                              parameters.text("id_dept"), parameters.text("id_sub_kategori"));
                      },
                      {{"id_dept", subCategory.id_dept},
                       {"id_sub_kategori", subCategory.id},
                       {"page", subCategory.page},
                       {"nama_sub_kategori", subCategory.nama}}},
                     page_answer_rows::kSubCategoryContent, [&window](const BackgroundTask& task) {
                         RequestSubCategoryContentTerminated(window, task);
                     });
}

}  // namespace library::category_flows
