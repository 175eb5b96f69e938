// The two search result pages: books found by a field, and book pages found by a sentence.
#include "pages/SearchPages.h"

#include "pages/Escaping.h"
#include "pages/PageText.h"
#include "pages/PartnerSettings.h"
#include "pages/RichText.h"
#include "pages/SharedBlocks.h"

namespace library::pages {

namespace {

// One link per result page, ten hits a page; the current page is marked and not a link.
void pageLinks(PageText& page, long long totalRows, int current, std::string_view keyword,
               std::string_view field) {
    // Rounds up: 10 rows give 1 page and 11 give 2. With 0 rows the loop does not run and the list
    // stays empty.
    const long long pages = (totalRows + 9) / 10;
    page.line("<div class=\"row\">");
    page.line("<div class=\"text-center\">");
    page.line("<ul class=\"pagination\">");
    for (long long i = 1; i <= pages; ++i) {
        // If the current number lies outside 1 to the page count, no entry is marked and all are
        // links.
        if (i == current) {
            page.line("<li class=\"active\"><a href=\"#\">" + std::to_string(i) + "</a></li>");
        } else {
            // The page number is passed as a number and so stands unquoted. For keyword laut,
            // field Kalimat and page 3 the handler is app.searchResult('laut','Kalimat',3).
            page.line("<li><a href=\"javascript:void(0);\" onClick=\"" +
                      handlerCall("app.searchResult", {keyword, field, i}) + "\">" +
                      std::to_string(i) + "</a></li>");
        }
    }
    page.line("</ul>");
    page.line("</div>");
    page.line("</div>");
}

// This page does not load the shared page script, which binds the filter links elsewhere: without
// this the label could not change and a search from here would always go to "Semua".
constexpr std::string_view kFilterLinksScript =
    "$('.search-panel .dropdown-menu').find('a').click(function (e) {\r\n"
    "    e.preventDefault();\r\n"
    "    $('#search_concept').text($(this).text());\r\n"
    "});\r\n";

// Gives both result pages the same header variant. They differ in the search concept: "Semua" for
// books, "Kalimat" for sentences.
void header(PageText& page, const PartnerSettings& partner, std::string_view keyword,
            std::string_view searchConcept, std::string_view baseUrl) {
    CatalogueHeader header{};
    header.variant = CatalogueHeader::Variant::Lists;
    header.logoFile = partner.logo;
    header.keyword = std::string(keyword);
    header.searchConcept = searchConcept;
    page.append(catalogueHeader(header, baseUrl));
}

// Writes the active entry as it is, so callers must escape whatever they put into it.
void breadcrumb(PageText& page, const std::string& active) {
    page.line("<ol class=\"breadcrumb\">");
    page.line("<li class=\"breadcrumb-item\"><a href=\"#\" onClick=\"app.back()\">Home</a></li>");
    page.line("<li class=\"breadcrumb-item active\">" + active + "</li>");
    page.line("</ol>");
}

void sentenceRow(PageText& page, const Json& hit, std::string_view baseUrl) {
    // Read once and used by two handlers, the title link and the read button, so both refer to the
    // same book.
    const std::string id = fieldText(hit, "id");
    page.line("<div class=\"row list-chart-row\">");
    page.line("<div class=\"col-sm-12\">");
    page.line("<div class=\"row\">");
    page.line("<div class=\"col-sm-2\"><img src=\"img/loading.jpg\" data-src=\"" +
              htmlEscape(coverUrl(baseUrl, fieldText(hit, "img"))) +
              "\" alt=\"book\" class=\"img-responsive lazyload\"></div>");
    page.line("<div class=\"col-sm-8 middle-section\">");
    page.line("<div class=\"describe-wrap\">");
    page.line("<h3 class=\"title-books\"><a href=\"javascript:void(0);\" onClick=\"" +
              handlerCall("app.detailFromSearch", {id}) + "\">" +
              htmlEscape(fieldText(hit, "judul")) + "</a></h3>");
    page.line("<h4 class=\"author\">Halaman : " + htmlEscape(fieldText(hit, "halaman")) + "</h4>");
    page.line("<h4 class=\"author\">Isi Buku : </h4>");
    // The page text keeps its formatting and so is sanitized, while title and page number are
    // plain text and escaped. The rebuilt markup cannot close the span around it.
    page.line("<span class=\"more\"><br>" + sanitizedRichText(fieldText(hit, "hal_txt")) +
              "<br></span>");
    page.line("</div>");
    page.line("</div>");
    page.line("<div class=\"col-sm-2\">");
    // The reader is given "hal_idx", a separate field from the "halaman" shown in the row; the two
    // must not be swapped.
    page.line("<button type=\"button\" class=\"btn btn-primary btn-block\" onClick=\"" +
              handlerCall("app.bacaKalimat", {id, fieldText(hit, "hal_idx")}) + "\">BACA</button>");
    page.line("</div>");
    page.line("</div>");
    page.line("</div>");
    page.line("</div>");
}

}  // namespace

// The tiles come from the "data" array and the number of page links from "total_rows". The field
// goes only into those links, so that moving to another result page repeats the same search; the
// header label is "Semua" whatever the field. A null partner setting ends the rendering with
// PageDataError.
std::string renderSearchResultPage(const Json& clientJson, const Json& searchJson, int page,
                                   std::string_view keyword, std::string_view field,
                                   std::string_view baseUrl) {
    const PartnerSettings partner = PartnerSettings::fromClientJson(clientJson);
    const long long totalRows = fieldCount(searchJson, "total_rows");
    PageText text;
    // The margin rule is for this page alone; the sentence page is built without it. The partner
    // colours go into the style block already checked.
    text.append(pageHead(SheetSet::F, "Index",
                         ".section-wrapper { margin-top: 85px; }\r\n" +
                             partnerColourRules(partner) + chartRowRules()));
    text.line("<body>");
    header(text, partner, keyword, "Semua", baseUrl);
    text.line("<div class=\"section-wrapper\">");
    text.line("<div class=\"container\">");
    text.line("<div id=\"myBooks\">");
    text.line("<div class=\"row\">");
    // The keyword is escaped here because breadcrumb does not do it: a search for a<b must appear
    // as text and not open a tag.
    breadcrumb(text, "Hasil Pencarian : " + htmlEscape(keyword) +
                         " ( Found : " + std::to_string(totalRows) + " Records )");
    text.line("</div>");
    text.line("<div class=\"row small-gutters multiple-items\" id=\"contents\">");
    for (const Json& book : fieldArray(searchJson, "data")) {
        // Uses the search variant of the detail handler, as the sentence rows do, where the home
        // page passes app.detail.
        text.append(bookTile(book, "app.detailFromSearch", baseUrl));
    }
    text.line("</div>");
    pageLinks(text, totalRows, page, keyword, field);
    text.line("</div>");
    text.line("</div>");
    text.line("</div>");
    // The inline script below uses $ and LazyLoad, so the scripts that define them have to come
    // before it.
    text.append(footerScripts(ScriptSet::Lists));
    text.line("<script>");
    text.line("function readyFunctionScript() {");
    text.append("    " + ratingInitialiserScript());
    text.line("    var lazy = new LazyLoad({elements_selector: '.lazyload'});");
    text.line("    lazy.update();");
    text.line("}");
    text.line("$(document).ready(readyFunctionScript());");
    // The links are looked up as soon as this script runs, so the header holding the search panel
    // must already stand above it in the page.
    text.append(std::string(kFilterLinksScript));
    text.append(searchSubmitScript());
    text.line("</script>");
    text.line("</body>");
    text.line("</html>");
    return std::move(text).str();
}

// Takes no field, since a sentence search has just one. Each hit is a page of a book, so it is
// drawn by sentenceRow with its text instead of as a tile, and one book can fill several rows.
std::string renderSentenceResultPage(const Json& clientJson, const Json& searchJson, int page,
                                     std::string_view keyword, std::string_view baseUrl) {
    const PartnerSettings partner = PartnerSettings::fromClientJson(clientJson);
    const long long totalRows = fieldCount(searchJson, "total_rows");
    PageText text;
    text.append(pageHead(SheetSet::F, "Index", partnerColourRules(partner) + chartRowRules()));
    text.line("<body>");
    header(text, partner, keyword, "Kalimat", baseUrl);
    text.line("<div class=\"section-wrapper\">");
    text.line("<div class=\"container\">");
    text.line("<div class=\"row\">");
    breadcrumb(text, "Hasil Pencarian Kalimat : " + htmlEscape(keyword) + " ( Found " +
                         std::to_string(totalRows) + " Records)");
    text.line("</div>");
    text.line("<div class=\"row\">");
    text.line("<div id=\"listChart\" class=\"col-sm-10 col-sm-offset-1 list-chart\">");
    for (const Json& hit : fieldArray(searchJson, "data")) {
        sentenceRow(text, hit, baseUrl);
    }
    text.line("</div>");
    text.line("</div>");
    text.line("</div>");
    // The fixed field sends the page links back through app.searchResult as a sentence search. It
    // has the same spelling as the concept given to the header.
    pageLinks(text, totalRows, page, keyword, "Kalimat");
    text.line("</div>");
    // Loads the Catalogue set, as the home page does, and adds no kFilterLinksScript, unlike the
    // book results with their Lists set.
    text.append(footerScripts(ScriptSet::Catalogue));
    text.line("<script>");
    text.line("$(document).ready(function () {");
    text.line("});");
    text.append(searchSubmitScript());
    text.line("</script>");
    text.line("</body>");
    text.line("</html>");
    return std::move(text).str();
}

}  // namespace library::pages
