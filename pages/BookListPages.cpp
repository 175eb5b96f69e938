// Pages that show a grid of book tiles under a breadcrumb and a heading, without the catalogue
// header or paging.
#include "pages/BookListPages.h"

#include "pages/Escaping.h"
#include "pages/PageText.h"
#include "pages/SharedBlocks.h"

namespace library::pages {

namespace {

constexpr std::string_view kGridRules =
    ".section-wrapper { margin-top: 20px; }\r\n#btnMore { margin-bottom: 30px; }\r\n";

// Handler and label go into the markup as they are, unlike the title, so the caller must pass text
// that is already fit for HTML.
void breadcrumbItem(PageText& page, std::string_view handler, std::string_view label) {
    page.line("<li class=\"breadcrumb-item\"><a href=\"#\" onClick=\"" + std::string(handler) +
              "\">" + std::string(label) + "</a></li>");
}

// Head, breadcrumb (links, then the active title), heading and the tiles of "data".
std::string tileGridPage(const Json& answer, std::string_view title,
                         std::initializer_list<std::pair<std::string_view, std::string_view>> links,
                         std::string_view openFunction, std::string_view baseUrl) {
    // Escaped once here because the title appears twice, as the active breadcrumb and as the
    // heading. Both places must use this copy, not `title`.
    const std::string heading = htmlEscape(title);
    PageText page;
    page.append(pageHead(SheetSet::F, "Index", kGridRules));
    page.line("<body>");
    page.line("<div id=\"overlay\"></div>");
    page.line("<div class=\"section-wrapper\">");
    page.line("<div class=\"container\">");
    page.line("<div id=\"myBooks\">");
    page.line("<div class=\"row\">");
    page.line("<ol class=\"breadcrumb\">");
    // Links appear in the order given, so callers list them from the home page inwards; the page's
    // own title follows as the last item, without a link.
    for (const auto& [handler, label] : links) {
        breadcrumbItem(page, handler, label);
    }
    page.line("<li class=\"breadcrumb-item active\">" + heading + "</li>");
    page.line("</ol>");
    page.line("</div>");
    page.line("<div class=\"row\">");
    page.line("<div class=\"title-section-wrap\">");
    page.line("<h2 class=\"title-section\">" + heading + "</h2>");
    page.line("</div>");
    page.line("</div>");
    page.line("<div class=\"row small-gutters multiple-items\">");
    // An answer without a "data" array gives a complete page with an empty grid, not an error.
    for (const Json& book : fieldArray(answer, "data")) {
        page.append(bookTile(book, openFunction, baseUrl));
    }
    page.line("</div>");
    page.line("</div>");
    page.line("</div>");
    page.line("</div>");
    page.append(footerScripts(ScriptSet::Lists));
    page.line("<script>");
    page.line("function readyFunctionScript() {");
    page.append("    " + ratingInitialiserScript());
    // LazyLoad puts off loading the elements of class "lazyload" until they come near the visible
    // area; the selector must match the class the tiles use.
    page.line("    var lazy = new LazyLoad({elements_selector: '.lazyload'});");
    page.line("    lazy.update();");
    page.line("}");
    page.line("$(document).ready(readyFunctionScript());");
    page.line("</script>");
    page.line("</body>");
    page.line("</html>");
    // Gives up the page's text, so nothing may be added to `page` after this.
    return std::move(page).str();
}

}  // namespace

// The handler name passed for the tiles is what tells this page's books from those of a category
// page, which use "app.detailFromCategory".
std::string renderSectionDetailPage(const Json& homeDetailJson, std::string_view judul,
                                    std::string_view baseUrl) {
    return tileGridPage(homeDetailJson, judul, {{"app.back()", "Home"}}, "app.detailFromSection",
                        baseUrl);
}

// Serves categories and sub-categories alike. The label changes only the wording of the second
// link; its handler is "app.backKategori()" in both cases.
std::string renderCategoryContentPage(const Json& contentJson, std::string_view nama,
                                      std::string_view breadcrumbLabel, std::string_view baseUrl) {
    return tileGridPage(contentJson, nama,
                        {{"app.back()", "Home"}, {"app.backKategori()", breadcrumbLabel}},
                        "app.detailFromCategory", baseUrl);
}

}  // namespace library::pages
