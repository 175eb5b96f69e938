// The catalogue's page generators on the service context: section detail, categories, category
// contents, charts, book detail and search results. Each builds its page from the cached
// answers, writes it into the data folder and loads it into the view; a failure ends in the
// page's own error box and leaves the view as it was.
#include <exception>
#include <functional>
#include <stdexcept>

#include "pages/BookListPages.h"
#include "pages/CategoryPage.h"
#include "pages/ChartPage.h"
#include "pages/DetailPage.h"
#include "pages/SearchPages.h"
#include "service/BrowserView.h"
#include "service/Dialogs.h"
#include "service/FoliraLib.h"
#include "service/PageFiles.h"

namespace library {

namespace {

// Turns a missing answer into an exception, so a generator stops before it writes or loads
// anything. An empty slot with "chart answer" makes the box show the tag followed by "no chart
// answer". The result refers to what the slot holds, so it must not be used after the slot
// changes.
const Json& answerIn(const JsonSlot& slot, const char* what) {
    if (!slot) {
        throw std::runtime_error(std::string("no ") + what);
    }
    return *slot;
}

// Runs `build` and reports a failure in an error box that starts with the page's tag.
void withErrorBox(IDialogs& dialogs, std::string_view tag, const std::function<void()>& build) {
    // build has finished by the time this function returns, which is what lets the callers'
    // lambdas capture their parameters by reference.
    try {
        build();
    } catch (const std::exception& failure) {
        dialogs.error(std::string(tag) + failure.what());
    }
}

// Both scripts need a page that defines $ and has an element with the id btnMore.
constexpr std::string_view kShowMoreScript = "$(\"#btnMore\").show()";
constexpr std::string_view kHideMoreScript = "$(\"#btnMore\").hide()";

// Holds references and a view, no copies. The callers build it inside the call from their own
// members, so it must not be kept after renderChart() returns.
struct ChartContext {
    const JsonSlot& client;
    const JsonSlot& chart;
    const std::string& dataPath;
    std::string_view baseUrl;
};

void renderChart(IBrowserView& view, int page, pages::ChartKind kind, const ChartContext& context) {
    const Json& chart = answerIn(context.chart, "chart answer");
    if (page == 1) {
        const std::string text = pages::renderChartFirstPage(
            kind, answerIn(context.client, "partner settings"), chart, context.baseUrl);
        page_files::writePage(context.dataPath, pages::kChartPageFile, text);
        view.load(page_files::url(context.dataPath, pages::kChartPageFile));
        return;
    }
    if (pages::fieldCount(chart, "total") == 0) {
        // Also in the file: a reload still under way then brings the page without the link.
        // Nothing is added, so the page keeps its policy.
        page_files::write(
            context.dataPath, pages::kChartPageFile,
            pages::closeChartPage(page_files::read(context.dataPath, pages::kChartPageFile)));
        view.executeScript(std::string(kHideMoreScript));
        return;
    }
    const std::string patched =
        pages::patchChartPage(page_files::read(context.dataPath, pages::kChartPageFile), kind,
                              chart, page, context.baseUrl);
    page_files::writePage(context.dataPath, pages::kChartPageFile, patched);
    view.reload();
    view.executeScript(std::string(kShowMoreScript));
}

}  // namespace

void TFoliraLib::renderHomeDetailHtmlFile(IBrowserView& Chr, const std::string& Judul) {
    withErrorBox(dialogs_, pages::kSectionDetailErrorTag, [&] {
        const std::string page = pages::renderSectionDetailPage(
            answerIn(HomeDetailJson, "section answer"), Judul, options_.baseUrl);
        page_files::writePage(DataPath_, pages::kSectionDetailFile, page);
        Chr.load(page_files::url(DataPath_, pages::kSectionDetailFile));
    });
}

void TFoliraLib::renderCategoryHtmlFile(IBrowserView& Chr) {
    withErrorBox(dialogs_, pages::kCategoryPageErrorTag, [&] {
        const Json& menu = answerIn(CategoryJson, "category answer");
        page_files::writePage(DataPath_, pages::kCategoryPageFile, pages::renderCategoryPage(menu),
                              pages::departmentFragments(menu));
        Chr.load(page_files::url(DataPath_, pages::kCategoryPageFile));
    });
}

// Writes no file and loads nothing: the script acts on the page already shown, which must
// therefore be the category page. It reads the same CategoryJson that page was built from. When no
// script comes back for the id, nothing happens and no box opens.
void TFoliraLib::renderDept(IBrowserView& Chr, const std::string& id_dept) {
    withErrorBox(dialogs_, pages::kDepartmentSwitchErrorTag, [&] {
        if (const auto script =
                pages::departmentSwitchScript(answerIn(CategoryJson, "category answer"), id_dept)) {
            Chr.executeScript(*script);
        }
    });
}

void TFoliraLib::renderCategoryContent(IBrowserView& Chr, const std::string& Nama) {
    withErrorBox(dialogs_, pages::kCategoryContentErrorTag, [&] {
        const std::string page = pages::renderCategoryContentPage(
            answerIn(CategoryContentJson, "category content answer"), Nama, "Kategori",
            options_.baseUrl);
        page_files::writePage(DataPath_, pages::kCategoryContentFile, page);
        Chr.load(page_files::url(DataPath_, pages::kCategoryContentFile));
    });
}

void TFoliraLib::renderSubCategoryContent(IBrowserView& Chr, const std::string& Nama) {
    withErrorBox(dialogs_, pages::kSubCategoryContentErrorTag, [&] {
        const std::string page = pages::renderCategoryContentPage(
            answerIn(SubCategoryContentJson, "sub-category content answer"), Nama, "Sub Kategori",
            options_.baseUrl);
        page_files::writePage(DataPath_, pages::kSubCategoryContentFile, page);
        Chr.load(page_files::url(DataPath_, pages::kSubCategoryContentFile));
    });
}

// The three chart methods share ChartContentJson and kChartPageFile. A later page is patched into
// whichever chart was rendered last, so a caller switching charts must start again with page 1.
void TFoliraLib::renderTopChart(IBrowserView& Chr, int Page) {
    const auto kind = pages::ChartKind::TopRead;
    withErrorBox(dialogs_, pages::chartKindTexts(kind).errorTag, [&] {
        renderChart(Chr, Page, kind, {ClientJson, ChartContentJson, DataPath_, options_.baseUrl});
    });
}

// Differs from renderTopChart() only in the kind, which picks the error tag and is passed on to
// the page functions.
void TFoliraLib::renderLastRead(IBrowserView& Chr, int Page) {
    const auto kind = pages::ChartKind::LastRead;
    withErrorBox(dialogs_, pages::chartKindTexts(kind).errorTag, [&] {
        renderChart(Chr, Page, kind, {ClientJson, ChartContentJson, DataPath_, options_.baseUrl});
    });
}

// The shared slot does not record its kind, so it must hold the last-view answer before this call.
void TFoliraLib::renderLastView(IBrowserView& Chr, int Page) {
    const auto kind = pages::ChartKind::LastView;
    withErrorBox(dialogs_, pages::chartKindTexts(kind).errorTag, [&] {
        renderChart(Chr, Page, kind, {ClientJson, ChartContentJson, DataPath_, options_.baseUrl});
    });
}

void TFoliraLib::renderDetailContent(IBrowserView& Chr, const std::string& From) {
    withErrorBox(dialogs_, pages::kDetailPageErrorTag, [&] {
        const std::string page =
            pages::renderDetailPage(answerIn(ClientJson, "partner settings"),
                                    answerIn(DetailContentJson, "detail answer"), From);
        page_files::writePage(DataPath_, pages::kDetailPageFile, page);
        Chr.load(page_files::url(DataPath_, pages::kDetailPageFile));
    });
}

void TFoliraLib::renderSearchResult(IBrowserView& Chr, int Page, const std::string& Keyword,
                                    const std::string& Field) {
    withErrorBox(dialogs_, pages::kSearchResultErrorTag, [&] {
        const std::string page = pages::renderSearchResultPage(
            answerIn(ClientJson, "partner settings"), answerIn(SearchContentJson, "search answer"),
            Page, Keyword, Field, options_.baseUrl);
        page_files::writePage(DataPath_, pages::kSearchResultFile, page);
        Chr.load(page_files::url(DataPath_, pages::kSearchResultFile));
    });
}

void TFoliraLib::renderSearchKalimatResult(IBrowserView& Chr, int page,
                                           const std::string& keyword) {
    withErrorBox(dialogs_, pages::kSentenceResultErrorTag, [&] {
        const std::string text = pages::renderSentenceResultPage(
            answerIn(ClientJson, "partner settings"), answerIn(SearchContentJson, "search answer"),
            page, keyword, options_.baseUrl);
        page_files::writePage(DataPath_, pages::kSentenceResultFile, text);
        Chr.load(page_files::url(DataPath_, pages::kSentenceResultFile));
    });
}

}  // namespace library
