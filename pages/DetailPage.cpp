// The book detail page.
#include "pages/DetailPage.h"

#include <utility>
#include <vector>

#include "pages/CssColour.h"
#include "pages/Escaping.h"
#include "pages/PageText.h"
#include "pages/RichText.h"
#include "pages/SharedBlocks.h"

namespace library::pages {

namespace {

using Crumb = std::pair<std::string_view, std::string_view>;  // label, handler

// The comparison is exact, and an unknown origin gives an empty trail, which also makes
// renderDetailPage leave out the title's crumb. The pairs hold views of string literals, so
// returning them is valid. Labels and handlers go into the markup unescaped and must therefore
// contain no quotes or markup.
std::vector<Crumb> breadcrumbOf(std::string_view from) {
    const Crumb home{"Home", "app.back()"};
    if (from == "home") {
        return {home};
    }
    if (from == "homeSection") {
        return {home, {"Section", "app.backToSection()"}};
    }
    if (from == "category") {
        return {home, {"Kategori", "app.backToCategory()"}};
    }
    if (from == "chart") {
        return {home, {"History", "app.backToChart()"}};
    }
    if (from == "search") {
        return {home, {"Pencarian", "app.backToSearch()"}};
    }
    return {};
}

const Json& dataOf(const Json& answer) {
    // Static, because the function returns a reference that has to outlive the call. A "data" that
    // is not an object is returned as it is, and fieldText then reads its fields as empty.
    static const Json none = Json::object();
    return answer.is_object() && answer.contains("data") ? answer.at("data") : none;
}

// Only the value is escaped; the label is written as it stands, so it has to be fixed text.
void row(PageText& page, std::string_view label, const std::string& value) {
    page.line("<tr>");
    page.line("<td class=\"col-sm-3\">" + std::string(label) + "</td>");
    page.line("<td class=\"col-sm-9\"><span>:</span> " + htmlEscape(value) + "</td>");
    page.line("</tr>");
}

}  // namespace

// A field that is absent leaves its place empty, but a null in one that is read throws
// PageDataError, and no page is returned.
std::string renderDetailPage(const Json& clientJson, const Json& detailJson,
                             std::string_view from) {
    const Json& book = dataOf(detailJson);
    // The colour goes unescaped into the style block, so only a checked one may pass. " #0a0 "
    // becomes "#0a0"; anything else becomes empty, and the browser ignores a declaration without a
    // value.
    const std::string readColour =
        checkedCssColour(fieldText(dataOf(clientJson), "warna_hover_baca"));
    const auto crumbs = breadcrumbOf(from);

    PageText page;
    // The head is cut from its last style tag to its end, closing tags included, which is why
    // "</head>" is written again below. pageHead must supply that tag even with no extra rules:
    // without it rfind gives npos and erase throws std::out_of_range.
    std::string head = pageHead(SheetSet::L, "Detail Buku", "");
    // The colour rules stand between the head and the body.
    head.erase(head.rfind("<style>"));
    page.append(head);
    page.line("</head>");
    page.line("<style>");
    page.line(".btn-baca { background-color: " + readColour + "; border-color: " + readColour +
              "; }");
    // The colour is repeated so that hovering changes the opacity and not the colour.
    page.line(".btn-baca:hover { opacity: 0.5; background-color: " + readColour +
              "; border-color: " + readColour + "; }");
    page.line("</style>");
    page.line("<body>");
    page.line("<div id=\"overlay\"></div>");
    page.line("<div class=\"detail-book-wrapper\">");
    page.line("<div class=\"container\">");
    page.line("<div class=\"row\">");
    page.line("<ol class=\"breadcrumb\">");
    for (const auto& [label, handler] : crumbs) {
        page.line("<li class=\"breadcrumb-item\"><a href=\"#\" onClick=\"" + std::string(handler) +
                  "\">" + std::string(label) + "</a></li>");
    }
    // The title ends a trail and is not shown alone; with no crumbs the list stays empty.
    if (!crumbs.empty()) {
        page.line("<li class=\"breadcrumb-item active\">" + htmlEscape(fieldText(book, "judul")) +
                  "</li>");
    }
    page.line("</ol>");
    page.line("</div>");
    page.line("<div class=\"row\">");
    page.line("<div class=\"col-sm-7 col-sm-offset-1\">");
    page.line("<h2 class=\"mb30\">Detail Buku</h2>");
    page.line("<div class=\"row\">");
    page.line("<div class=\"col-sm-12\">");
    page.line("<table class=\"table table-striped\">");
    page.line("<tbody>");
    row(page, "Judul", fieldText(book, "judul"));
    row(page, "Tahun Terbit", fieldText(book, "tahun_terbit"));
    row(page, "Penulis", fieldText(book, "penulis"));
    row(page, "Penerbit", fieldText(book, "penerbit"));
    row(page, "ISBN", fieldText(book, "isbn"));
    row(page, "Kategori", fieldText(book, "kategori"));
    // Both numbers share a row, as in "3/5" for a stok of 3 and a qty of 5. The slash remains when
    // they are absent.
    row(page, "Stok", fieldText(book, "stok") + "/" + fieldText(book, "qty"));
    page.line("</tbody>");
    page.line("</table>");
    page.line("</div>");
    page.line("</div>");
    page.line("<div class=\"description\">");
    page.line("<h3>Sinopsis</h3>");
    page.line("<div class=\"desc-detail\">");
    // The synopsis may carry markup, so it goes through the rich text filter; htmlEscape would
    // show its tags as text.
    page.line(sanitizedRichText(fieldText(book, "sinopsis")));
    page.line("</div>");
    page.line("</div>");
    page.line("</div>");
    page.line("<div class=\"col-sm-3 border-left\">");
    page.line("<div class=\"image-wrapper\">");
    // The cover's address waits in data-src while the loading picture is shown. The address is
    // checked before it is escaped, since escaping turns each "&" into "&amp;".
    page.line("<img src=\"img/loading.jpg\" data-src=\"" +
              htmlEscape(webAddressOnly(fieldText(book, "cover_file"))) +
              "\" alt=\"book\" class=\"img-responsive center-block img-books lazyload\">");
    page.line("</div>");
    // The id is passed as text, so a JSON number 42 and the string "42" give the same call.
    page.line("<button type=\"button\" class=\"btn btn-success btn-block btn-baca\" onClick=\"" +
              handlerCall("app.baca", {fieldText(book, "id")}) + "\">BACA</button>");
    page.line("</div>");
    page.line("</div>");
    page.line("</div>");
    page.line("</div>");
    // The scripts come last in the body, after the elements they may work on.
    page.append(footerScripts(ScriptSet::Catalogue));
    page.line("</body>");
    page.line("</html>");
    return std::move(page).str();
}

}  // namespace library::pages
