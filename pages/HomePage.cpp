/*
 * Builds the home page text and splices further sections into a page file already written. Partner
 * settings supply the colours and logo, banners and sections come from their own answers, and the
 * pieces go into one PageText in document order. renderHomeSections serves both the first
 * rendering and patchHomePage, so later sections get the same markup as the first ones. The patch
 * finds its place by text, so the marker line and the ready line written here must keep matching
 * kHomeLoadMore.
 */
#include "pages/HomePage.h"

#include "pages/Escaping.h"
#include "pages/PageText.h"
#include "pages/PartnerSettings.h"
#include "pages/RichText.h"
#include "pages/SharedBlocks.h"

namespace library::pages {

namespace {

// Returns a reference into the answer, not a copy, so the answer must outlive its use. The
// fallback is static because a reference to a local object would dangle. The value under "data"
// may be of another type than object; callers have to test that.
const Json& dataOf(const Json& answer) {
    static const Json noData = Json::object();
    return answer.is_object() && answer.contains("data") ? answer.at("data") : noData;
}

// A banner is clickable only with a real link: present, not null, not "#" and not empty.
bool isRealLink(const Json& banner) {
    // The tests run left to right: at() is reached only once the key is known to exist, and textOf
    // only with a value that is not null.
    if (!banner.is_object() || !banner.contains("url_link") || banner.at("url_link").is_null()) {
        return false;
    }
    const std::string link = textOf(banner.at("url_link"), "url_link");
    // The comparison is exact: "#top" counts as a real link, while "#" and "" do not.
    return !link.empty() && link != "#";
}

void banners(PageText& page, const Json& bannerJson, std::string_view baseUrl) {
    for (const Json& banner : fieldArray(bannerJson, "data")) {
        // The escaping comes last, on the finished address, because the result goes into a
        // double-quoted attribute.
        const std::string picture = htmlEscape(bannerUrl(baseUrl, fieldText(banner, "img")));
        std::string onClick;
        if (isRealLink(banner)) {
            // Stays empty for a banner without a real link, so that banner is still shown but has
            // no click handler.
            onClick = " onClick=\"" +
                      handlerCall("app.openBanner", {fieldText(banner, "url_link")}) + "\"";
        }
        page.line("<div><img src=\"img/loading-banner.jpg\" data-src=\"" + picture +
                  "\" alt=\"banner\" class=\"img-responsive lazyload\"" + onClick + "></div>");
    }
}

void tabs(PageText& page) {
    page.line("<div class=\"row\">");
    page.line("<div class=\"col-sm-12 category-list\">");
    page.line("<ul class=\"nav nav-tabs nav-justified\">");
    // Handlers and labels are written without escaping, which holds only while they are literals
    // free of quotes and angle brackets.
    static constexpr std::pair<std::string_view, std::string_view> kTabs[] = {
        {"app.topChart()", "Banyak Dibaca"},
        {"app.lastRead()", "Terakhir Dibaca"},
        {"app.lastView()", "Terakhir Dilihat"},
        {"app.loadKategori()", "Kategori"},
    };
    for (const auto& [handler, label] : kTabs) {
        page.line("<li onClick=\"" + std::string(handler) + "\"><a href=\"#\">" +
                  std::string(label) + "</a></li>");
    }
    page.line("</ul>");
    page.line("</div>");
    page.line("</div>");
}

// Needs data to be an object with a non-null "keterangan_intro", which is read with at();
// renderHomePage tests this before the call. The id "myModal" is the one the page script opens.
void introduction(PageText& page, const Json& data) {
    page.line("<div id=\"myModal\" class=\"modal fade\">");
    page.line("<div class=\"modal-dialog\">");
    page.line("<div class=\"modal-content\">");
    page.line("<div class=\"modal-header\">");
    page.line(
        "<button type=\"button\" class=\"close\" data-dismiss=\"modal\" "
        "aria-hidden=\"true\">&times;</button>");
    page.line("</div>");
    page.line("<div class=\"modal-body\">");
    page.line("<img src=\"" + htmlEscape(webAddressOnly(fieldText(data, "foto_intro"))) +
              "\" alt=\"profile\" class=\"img-responsive img-circle\" style=\"margin-bottom:15px; "
              "margin-right:15px; float:left; width:180px;\">");
    // The introduction keeps its formatting, so it is sanitized instead of escaped. The rebuilt
    // markup cannot close the dialog's own elements.
    page.line(sanitizedRichText(textOf(data.at("keterangan_intro"), "keterangan_intro")));
    page.line("</div>");
    page.line("</div>");
    page.line("</div>");
    page.line("</div>");
}

}  // namespace

std::string renderHomeSections(const Json& homeContentJson, std::string_view baseUrl) {
    PageText page;
    for (const Json& section : fieldArray(homeContentJson, "data")) {
        const std::string title = fieldText(section, "judul_section");
        page.line("<div class=\"col-sm-12 section-item\">");
        page.line("<div class=\"row\">");
        page.line("<div class=\"title-section-wrap\">");
        page.line("<h2 class=\"title-section\">" + htmlEscape(title) + "</h2>");
        // The title is escaped for each place separately: the heading takes plain HTML escaping,
        // the handler argument script escaping first. With id 7 and title Kid's, the heading shows
        // Kid's and the handler reads app.homeDetail('7','Kid\'s').
        page.line("<a href=\"javascript:void(0);\" class=\"link-see-all\" onClick=\"" +
                  handlerCall("app.homeDetail", {fieldText(section, "id"), title}) +
                  "\">Lihat Semua &raquo;</a>");
        page.line("</div>");
        page.line("</div>");
        page.line("<div class=\"row small-gutters multiple-items\">");
        for (const Json& book : fieldArray(section, "rows")) {
            page.append(bookTile(book, "app.detail", baseUrl));
        }
        page.line("</div>");
        page.line("</div>");
    }
    // The move selects the overload of str() that hands over the text instead of copying it.
    return std::move(page).str();
}

std::string renderHomePage(const Json& clientJson, const Json& bannerJson,
                           const Json& homeContentJson, std::string_view baseUrl, int renderCount,
                           LoadMoreButton button) {
    const PartnerSettings partner = PartnerSettings::fromClientJson(clientJson);
    const Json& client = dataOf(clientJson);
    // These rules land in a style block without escaping, so they depend on the colour check in
    // PartnerSettings. An absent colour leaves an empty value, a declaration browsers ignore.
    const std::string rules =
        partnerColourRules(partner) + loadMoreButtonRules(partner) +
        ".category-list .nav-tabs>li:hover { background-color: " + partner.warnaHoverButtonLogin +
        "; }\r\n";

    PageText page;
    page.append(pageHead(SheetSet::F, "Index", rules));
    page.line("<body>");
    CatalogueHeader header;
    header.logoFile = partner.logo;
    page.append(catalogueHeader(header, baseUrl));
    page.line("<div class=\"section-wrapper\">");
    page.line("<div class=\"container\">");
    page.line("<div class=\"row\">");
    page.line("<div class=\"col-sm-12\">");
    page.line("<div class=\"banner\">");
    banners(page, bannerJson, baseUrl);
    page.line("</div>");
    page.line("</div>");
    page.line("</div>");
    tabs(page);
    page.line("<div id=\"myBooks\">");
    page.append(renderHomeSections(homeContentJson, baseUrl));
    // The marker must be alone on its line, since the patch compares whole lines, and must stay
    // inside "myBooks" so that later sections join the earlier ones.
    page.line(kHomeMarker);
    page.line("</div>");
    page.line(loadMoreBlockLine(button));
    page.line("<div class=\"col-sm-4 col-sm-offset-4 mt30\">");
    page.line(
        "<a id=\"loadMore\" class=\"btn btn-primary btn-block btn-more\" "
        "href=\"javascript:void(0);\" onClick=\"app.loadMore()\">Selebihnya</a>");
    page.line("</div>");
    page.line("</div>");
    page.line("</div>");
    page.line("</div>");
    // A partner without an introduction gets no dialog element; the script's modal call then
    // selects nothing and does nothing.
    if (client.is_object() && client.contains("keterangan_intro") &&
        !client.at("keterangan_intro").is_null()) {
        introduction(page, client);
    }
    page.append(footerScripts(ScriptSet::Catalogue));
    page.line("<script>");
    page.line("function readyFunctionScript(X) {");
    page.line("    if (X == 1) {");
    page.line("        $('#myModal').modal('show');");
    page.line("    }");
    // Added with append because the fragment brings its own line end.
    page.append("    " + ratingInitialiserScript());
    // Images marked "lazyload" carry their real address in data-src; this object loads them as
    // they come into view.
    page.line("    var lazy = new LazyLoad({elements_selector: '.lazyload'});");
    page.line("    $('#loadMore').click(function () {");
    page.line("        $('html, body').animate({scrollTop: $('#loadMore').offset().top}, 1500);");
    page.line("    });");
    page.line("    lazy.update();");
    page.line("}");
    // With a count of 1 this line contains the pattern of kHomeLoadMore, and a patch replaces it
    // by the call with 2. A change of spacing or function name here must be made there too.
    page.line("$(document).ready(readyFunctionScript(" + std::to_string(renderCount) + "));");
    page.append(searchSubmitScript());
    page.line("</script>");
    page.line("</body>");
    page.line("</html>");
    return std::move(page).str();
}

std::string patchHomePage(std::string_view fileText, const Json& homeContentJson,
                          std::string_view baseUrl, LoadMoreButton button) {
    // The sections are squeezed into one line, which takes the marker's place and is followed by
    // the marker again. A third page therefore lands after the second. The button state is set
    // last, on the patched text.
    return withLoadMoreButton(
        applyLoadMorePatch(fileText, oneLineFragment(renderHomeSections(homeContentJson, baseUrl)),
                           kHomeLoadMore),
        button);
}

}  // namespace library::pages
