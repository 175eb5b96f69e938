// The three book lists of the chart view: most read, last read, last viewed.
#include "pages/ChartPage.h"

#include "pages/Escaping.h"
#include "pages/LoadMorePatch.h"
#include "pages/PageText.h"
#include "pages/PartnerSettings.h"
#include "pages/SharedBlocks.h"

namespace library::pages {

namespace {

// The whole link is one line of text, because patchChartPage later replaces that line with a new
// link. The class btn-more is added just on the first most-read page, which is where topReadRules
// defines it. For LastRead and page 3 the handler reads app.loadMoreLastRead(3).
std::string loadMoreLink(ChartKind kind, int nextPage, bool firstTopReadPage) {
    return std::string("<a id=\"loadMore\" href=\"javascript:void(0);\" class=\"") +
           (firstTopReadPage ? "btn btn-primary btn-block btn-more" : "btn btn-primary btn-block") +
           "\" onClick=\"" + handlerCall(chartKindTexts(kind).loadMoreFunction, {nextPage}) +
           "\">Selebihnya</a>";
}

// Styles the btn-more class that loadMoreLink sets on the first most-read page. Both hover rules
// keep the normal colour and halve the opacity instead.
std::string topReadRules(const PartnerSettings& partner) {
    const std::string& read = partner.warnaHoverBaca;
    const std::string& button = partner.warnaButtonLogin;
    return ".btn-baca { background-color: " + read + "; }\r\n" +
           ".btn-baca:hover { opacity: 0.5; background-color: " + read + "; }\r\n" +
           ".btn-more { margin-bottom: 30px; background-color: " + button +
           "; border-color: " + button + "; }\r\n" +
           ".btn-more:hover { background-color: " + button +
           "; opacity: 0.5; border-color: " + button + "; }\r\n";
}

// One flag sets both options of chartRow. patchChartPage passes false for every kind, so rows
// added later to the most-read list are rendered with these options off.
std::string rows(const Json& chartJson, bool topReadFirstPage, std::string_view baseUrl) {
    std::string text;
    for (const Json& book : fieldArray(chartJson, "data")) {
        text += chartRow(book, {topReadFirstPage, topReadFirstPage}, baseUrl);
    }
    return text;
}

}  // namespace

// loadMoreFunction serves twice: as the handler in the link, and as the text by which
// patchChartPage finds that link's line again. LastView leaves the switch by break, so the
// function ends in a return on every path.
ChartKindTexts chartKindTexts(ChartKind kind) {
    switch (kind) {
        case ChartKind::TopRead:
            return {"Banyak Dibaca", "app.loadMoreChart", "Error Exception #1951 : "};
        case ChartKind::LastRead:
            return {"Terakhir Dibaca", "app.loadMoreLastRead", "Error Exception #2289 : "};
        case ChartKind::LastView:
            break;
    }
    return {"Terakhir Dilihat", "app.loadMoreLastView", "Error Exception #2280: "};
}

std::string renderChartFirstPage(ChartKind kind, const Json& clientJson, const Json& chartJson,
                                 std::string_view baseUrl) {
    const PartnerSettings partner = PartnerSettings::fromClientJson(clientJson);
    const bool topRead = kind == ChartKind::TopRead;
    std::string rules = partnerColourRules(partner) + chartRowRules();
    if (topRead) {
        rules += topReadRules(partner);
    }

    PageText page;
    page.append(pageHead(SheetSet::F, "Index", rules));
    page.line("<body>");
    CatalogueHeader header{};
    header.variant = CatalogueHeader::Variant::Lists;
    header.logoFile = partner.logo;
    // The last-viewed list alone passes a logout handler; the other two kinds leave the field at
    // its default.
    if (kind == ChartKind::LastView) {
        header.logoutHandler = "app.logout();";
    }
    page.append(catalogueHeader(header, baseUrl));
    page.line("<div class=\"section-wrapper\">");
    page.line("<div class=\"container\">");
    page.line("<div class=\"row\">");
    page.line("<ol class=\"breadcrumb\">");
    page.line("<li class=\"breadcrumb-item\"><a href=\"#\" onClick=\"app.back()\">Home</a></li>");
    page.line("<li class=\"breadcrumb-item active\">" + std::string(chartKindTexts(kind).label) +
              "</li>");
    page.line("</ol>");
    page.line("</div>");
    page.line("<div class=\"row\">");
    page.line("<div id=\"listChart\" class=\"col-sm-10 col-sm-offset-1 list-chart\">");
    page.append(rows(chartJson, topRead, baseUrl));
    // The marker needs a line of its own after the rows: applyLoadMorePatch compares whole lines
    // with it and puts the next rows in front of it, still inside listChart.
    page.line(kChartMarker);
    page.line("</div>");
    page.line("</div>");
    // withLoadMoreButton finds this line by its id and replaces it whole, so nothing else may
    // share it.
    page.line(loadMoreBlockLine(LoadMoreButton::Shown));
    page.line("<div class=\"col-sm-4 col-sm-offset-4 mt30\">");
    page.line(loadMoreLink(kind, 2, topRead));
    page.line("</div>");
    page.line("</div>");
    page.line("</div>");
    page.line("</div>");
    page.append(footerScripts(ScriptSet::Catalogue));
    page.line("<script>");
    page.line("$(document).ready(function () {");
    page.line("});");
    page.append(searchSubmitScript());
    page.line("</script>");
    page.line("</body>");
    page.line("</html>");
    return std::move(page).str();
}

std::string patchChartPage(std::string_view fileText, ChartKind kind, const Json& chartJson,
                           int page, std::string_view baseUrl) {
    // Once page 2 is spliced in, the new link asks for page 3. It is kept in a local because the
    // markers refer to its text while the patch runs.
    const std::string link = loadMoreLink(kind, page + 1, false);
    const LoadMoreMarkers markers{kChartMarker, chartKindTexts(kind).loadMoreFunction, link};
    return withLoadMoreButton(
        applyLoadMorePatch(fileText, oneLineFragment(rows(chartJson, false, baseUrl)), markers),
        LoadMoreButton::Shown);
}

std::string closeChartPage(std::string_view fileText) {
    // Rows, marker and link keep their text; just the line with the btnMore id is swapped for its
    // hidden form.
    return withLoadMoreButton(fileText, LoadMoreButton::Hidden);
}

}  // namespace library::pages
