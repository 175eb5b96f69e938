/*
 * Builds the HTML, CSS and JavaScript pieces that several catalogue pages have in common, as
 * strings the caller joins into one document. A page starts with pageHead, given the text of the
 * rule functions, goes on with the catalogue header and its tiles or chart rows, and ends with
 * footerScripts and the initialiser scripts. The functions keep no state, so the pieces are tied
 * together only by ids and class names in the text: a renamed id or class must change in the
 * markup, the style rules and the scripts alike. Answer values pass through the escaping helpers
 * on their way into the markup.
 */
#include "pages/SharedBlocks.h"

#include <cctype>

#include "pages/Escaping.h"
#include "pages/PageText.h"
#include "pages/RichText.h"

namespace library::pages {

namespace {

// Two string_views cannot be added with +, so both are copied into strings first.
std::string join(std::string_view a, std::string_view b) {
    return std::string(a) + std::string(b);
}

// The address is written unescaped; the callers here pass literals.
void sheet(PageText& page, std::string_view href) {
    page.line(join(join("<link href=\"", href), "\" rel=\"stylesheet\">"));
}

void script(PageText& page, std::string_view src) {
    page.line(join(join("<script src=\"", src), "\"></script>"));
}

// The declarations bring their own semicolons: ".txt16" with "font-size: 16px;" gives ".txt16 {
// font-size: 16px; }" and CR LF, so rules can be strung together without separators.
std::string rule(std::string_view selector, std::string_view declarations) {
    return std::string(selector) + " { " + std::string(declarations) + " }\r\n";
}

}  // namespace

std::string webAddressOnly(std::string_view url) {
    const auto lowered = [&](std::size_t n) {
        // substr stops at the end of the text, so an address shorter than the prefix is simply
        // compared as it is and fails to match.
        std::string prefix(url.substr(0, n));
        for (char& c : prefix) {
            // tolower is undefined for negative values, which a plain char can hold for non-ASCII
            // bytes, hence the step through unsigned char.
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return prefix;
    };
    return lowered(7) == "http://" || lowered(8) == "https://" ? std::string(url) : std::string();
}

// The base address must come without a trailing slash, since the path part starts with one. The
// three picture functions neither escape nor percent-encode the file name; the markup code below
// escapes the finished address as a whole.
std::string logoUrl(std::string_view baseUrl, std::string_view file) {
    return join(join(baseUrl, "/prod/img/logo/"), file);
}
std::string coverUrl(std::string_view baseUrl, std::string_view file) {
    return join(join(baseUrl, "/prod/img/cover/"), file);
}
std::string bannerUrl(std::string_view baseUrl, std::string_view file) {
    return join(join(baseUrl, "/prod/img/banner/"), file);
}

// Opens the html element and closes the head; the body and the closing html tag are left to the
// caller. The title is escaped here, while styleRules goes in as finished CSS.
std::string pageHead(SheetSet sheets, std::string_view title, std::string_view styleRules,
                     bool noJsClass) {
    PageText page;
    page.line("<!DOCTYPE html>");
    page.line(noJsClass ? "<html class=\"no-js\" lang=\"en\">" : "<html lang=\"en\">");
    page.line("<head>");
    page.line("<meta charset=\"utf-8\">");
    page.line("<meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge\">");
    page.line("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">");
    page.line(join(join("<title>", htmlEscape(title)), "</title>"));
    sheet(page, "css/bootstrap.min.css");
    // The set's sheets load between Bootstrap and style.css, so style.css can override both. A new
    // enumerator without a case would get just those two common sheets.
    switch (sheets) {
        case SheetSet::L:
            break;
        case SheetSet::K:
            sheet(page, "css/select2.min.css");
            break;
        case SheetSet::F:
            sheet(page, "plugins/slick-slider/slick/slick-theme.css");
            sheet(page, "plugins/slick-slider/slick/slick.css");
            sheet(page, "plugins/bootstrap-star-rating/css/star-rating.css");
            break;
    }
    sheet(page, "css/style.css");
    // The inline block follows the linked sheets, so at equal specificity the partner's rules win
    // over them.
    page.line("<style>");
    // Appended rather than written as a line, because rule() already ends its text with CR LF.
    page.append(styleRules);
    page.line("</style>");
    page.line("</head>");
    return std::move(page).str();
}

// The colours are placed in the CSS as they stand, so "#123456" as warnaHeader gives
// "background-color: #123456;". The two tab rules have equal specificity, so their order counts:
// an active tab under the pointer takes the hover colour because that rule comes last.
std::string partnerColourRules(const PartnerSettings& partner) {
    const std::string& button = partner.warnaButtonLogin;
    return rule(".navbar-default", "background-color: " + partner.warnaHeader + ";") +
           rule(".search-area .btn-filter:hover, .search-area .btn-filter:focus",
                "color: " + button + ";") +
           rule("#header .login-inner ul li .list-item:hover",
                "border-left: 4px solid " + button + "; color: " + button + ";") +
           rule(".main-banners .menu-item-inner:hover",
                "color: " + button + "; border: 1px solid " + button + ";") +
           rule(".tabs-category .nav-tabs>li.active", "background-color: " + button + ";") +
           rule(".tabs-category .nav-tabs>li:hover",
                "background-color: " + partner.warnaHoverButtonLogin + ";") +
           rule(".list-item-category:hover",
                "color: " + button + "; border: 1px solid " + button + ";");
}

// The hover rule keeps the button's colour and halves its opacity, so no second partner colour is
// needed.
std::string loadMoreButtonRules(const PartnerSettings& partner) {
    const std::string& button = partner.warnaButtonLogin;
    return rule(".btn-more", "margin-bottom: 30px; background-color: " + button +
                                 "; border-color: " + button + ";") +
           rule(".btn-more:hover",
                "background-color: " + button + "; opacity: 0.5; border-color: " + button + ";");
}

// Styles the classes chartRow writes, plus .list-chart and #btnMore, which the page itself must
// supply around the rows. The last row drops its bottom line so that it does not double the border
// of .list-chart. The title's ellipsis appears only together with nowrap and hidden overflow.
std::string chartRowRules() {
    return rule(".title-books",
                "margin-top: 0; margin-bottom: 5px; font-size: 16px; font-weight: 700; "
                "color: #333333; white-space: nowrap; overflow: hidden; text-overflow: ellipsis;") +
           rule(".author",
                "margin-top: 0; margin-bottom: 5px; font-size: 14px; font-weight: 700; "
                "color: #959595;") +
           rule(".txt16", "font-size: 16px;") +
           rule(".list-chart", "padding: 0 15px; border: 1px solid #ccc; background: #fff;") +
           rule(".list-chart-row", "padding: 15px 0; border-bottom: 1px solid #ccc;") +
           rule(".list-chart-row:last-child", "border-bottom: none;") +
           rule(".middle-section", "border-right: 1px solid #ccc;") +
           rule("#btnMore", "margin-bottom: 20px;");
}

// The two variants differ in the hidden field, the keyword input and the filter list; the rest is
// common. The ids submitSearch, keyword and search_concept are what searchSubmitScript looks up,
// so they must stay the same in both.
std::string catalogueHeader(const CatalogueHeader& header, std::string_view baseUrl) {
    const bool home = header.variant == CatalogueHeader::Variant::Home;
    PageText page;
    page.line("<div id=\"overlay\"></div>");
    page.line("<header id=\"header\" class=\"navbar navbar-default navbar-fixed-top\">");
    page.line("<div class=\"container\">");
    page.line("<div class=\"navbar-header\">");
    page.line("<a class=\"navbar-brand\" href=\"#\"><img src=\"" +
              htmlEscape(logoUrl(baseUrl, header.logoFile)) +
              "\" alt=\"logo header\" class=\"img-responsive\"></a>");
    page.line("</div>");
    page.line("<div class=\"col-sm-6 col-md-6 col-sm-offset-1\">");
    page.line("<div class=\"row\">");
    page.line("<div class=\"col-sm-12 col-md-12input-group search-area\">");
    // The icon stands outside the form, so it submits through jQuery, which also runs the handler
    // bound by searchSubmitScript.
    page.line(
        "<span class=\"input-group-btn\"><span class=\"icon-search\" type=\"button\" "
        "onClick=\"$('#submitSearch').submit();\"><span class=\"glyphicon "
        "glyphicon-search\"></span></span></span>");
    if (!home) {
        page.line(
            "<input type=\"hidden\" name=\"search_param\" value=\"all\" id=\"search_param\">");
    }
    page.line("<form id=\"submitSearch\">");
    // The home page starts with an empty field and ignores header.keyword; the other pages show
    // the keyword again. The name attributes differ, but the search script reads the field by id.
    if (home) {
        page.line(
            "<input type=\"text\" class=\"form-control\" name=\"keyword\" id=\"keyword\" "
            "placeholder=\"Cari...\">");
    } else {
        page.line("<input type=\"text\" class=\"form-control\" name=\"x\" id=\"keyword\" value=\"" +
                  htmlEscape(header.keyword) + "\" placeholder=\"Cari...\">");
    }
    page.line("</form>");
    page.line("<div class=\"search-panel\">");
    // This label doubles as data: its text is sent as the search field when the form is submitted.
    page.line(
        "<button type=\"button\" class=\"btn btn-default btn-filter dropdown-toggle\" "
        "data-toggle=\"dropdown\"><span id=\"search_concept\">" +
        htmlEscape(header.searchConcept) + "</span> <span class=\"caret\"></span></button>");
    page.line("<ul class=\"dropdown-menu\" role=\"menu\">");
    // Same five labels as the list variant, but in another order and with "#all" instead of
    // "#semua" for "Semua".
    static constexpr std::pair<std::string_view, std::string_view> kHomeFilters[] = {
        {"#contains", "Penulis"}, {"#its_equal", "Penerbit"}, {"#greather_than", "ISBN"},
        {"#all", "Semua"},        {"#less_than", "Kalimat"},
    };
    static constexpr std::pair<std::string_view, std::string_view> kListFilters[] = {
        {"#semua", "Semua"},        {"#contains", "Penulis"},  {"#its_equal", "Penerbit"},
        {"#greather_than", "ISBN"}, {"#less_than", "Kalimat"},
    };
    // Both tables must keep the same number of entries: with arrays of different sizes the
    // conditional would yield a pointer, which a range-based for cannot walk.
    for (const auto& [href, label] : home ? kHomeFilters : kListFilters) {
        page.line(join(join(join(join("<li><a href=\"", href), "\">"), label), "</a></li>"));
    }
    page.line("</ul>");
    page.line("</div>");
    // These three closings end the search area, its row and its column; the container stays open
    // for the account menu.
    page.line("</div>");
    page.line("</div>");
    page.line("</div>");
    page.line("<ul class=\"nav navbar-nav navbar-right\">");
    page.line("<li class=\"dropdown login-wrap\">");
    page.line("<a href=\"\"><img src=\"img/user.png\" alt=\"avatar\"></a>");
    page.line("<div class=\"dropdown-menu login-inner\">");
    page.line("<ul class=\"list-unstyled login-list\">");
    page.line(
        "<li><a href=\"\" title=\"\" class=\"list-item\" onClick=\"app.account()\">Pengaturan "
        "Akun</a></li>");
    page.line("<li role=\"separator\" class=\"divider\"></li>");
    // logoutHandler is written unescaped inside a double-quoted attribute, so it must be script
    // text without double quotes.
    page.line(join(
        join("<li><a href=\"\" title=\"\" class=\"list-item\" onClick=\"", header.logoutHandler),
        "\">Keluar</a></li>"));
    page.line("</ul>");
    page.line("</div>");
    page.line("</li>");
    page.line("</ul>");
    page.line("</div>");
    page.line("</header>");
    return std::move(page).str();
}

// The whole tile is one link. Its address does nothing, so a click only runs the `app` function
// with the book's id.
std::string bookTile(const Json& book, std::string_view openFunction, std::string_view baseUrl) {
    const std::string id = fieldText(book, "id_konten");
    PageText page;
    page.line("<div class=\"col-md-2 col-sm-2 col-xs-12 list-item-wrap\">");
    page.line("<div class=\"list-item\">");
    page.line("<a href=\"javascript:void(0);\" onClick=\"" + handlerCall(openFunction, {id}) +
              "\">");
    // The picture shows a placeholder until the lazy loader swaps in data-src, so the page needs a
    // script set other than Login. The address is assembled first and escaped once, as a whole.
    page.line("<img src=\"img/loading.jpg\" data-src=\"" +
              htmlEscape(coverUrl(baseUrl, fieldText(book, "img"))) +
              "\" alt=\"book\" class=\"img-responsive center-block img-books lazyload\">");
    page.line("<div class=\"describe-wrap\">");
    page.line("<h3 class=\"title-books\">" + htmlEscape(fieldText(book, "judul")) + "</h3>");
    page.line("<h4 class=\"author\">" + htmlEscape(fieldText(book, "penulis")) + "</h4>");
    // With stok 2 and qty 5 this reads "Stok : 2/5".
    page.line("<h4 class=\"author\">Stok : " + htmlEscape(fieldText(book, "stok")) + "/" +
              htmlEscape(fieldText(book, "qty")) + "</h4>");
    // Found by its class in ratingInitialiserScript, since a page can hold many tiles.
    page.line(
        "<input class=\"rating-detail\" type=\"number\" min=\"0\" max=\"5\" step=\"1\" "
        "data-size=\"sm\" value=\"" +
        htmlEscape(fieldText(book, "nilai_rate")) + "\">");
    page.line("</div>");
    page.line("</a>");
    page.line("</div>");
    page.line("</div>");
    return std::move(page).str();
}

// Unlike a tile, a row has two separate actions: the title opens the detail page and the button
// starts reading, both with the same id. The style flags affect only the rating input and the
// button's class.
std::string chartRow(const Json& book, const ChartRowStyle& style, std::string_view baseUrl) {
    const std::string id = fieldText(book, "id_konten");
    PageText page;
    page.line("<div class=\"row list-chart-row\">");
    page.line("<div class=\"col-sm-12\">");
    page.line("<div class=\"row\">");
    page.line("<div class=\"col-sm-2\"><img src=\"img/loading.jpg\" data-src=\"" +
              htmlEscape(coverUrl(baseUrl, fieldText(book, "img"))) +
              "\" alt=\"book\" class=\"img-responsive lazyload\"></div>");
    page.line("<div class=\"col-sm-8 middle-section\">");
    page.line("<div class=\"describe-wrap\">");
    page.line("<h3 class=\"title-books\"><a href=\"javascript:void(0);\" onClick=\"" +
              handlerCall("app.detailFromChart", {id}) + "\">" +
              htmlEscape(fieldText(book, "judul")) + "</a></h3>");
    page.line("<h4 class=\"author\">" + htmlEscape(fieldText(book, "penulis")) + "</h4>");
    page.line("<h4 class=\"author\">" + htmlEscape(fieldText(book, "penerbit")) + "</h4>");
    page.line("<h4 class=\"author\">" + htmlEscape(fieldText(book, "isbn")) + "</h4>");
    if (style.ratingWithId) {
        page.line(
            "<input id=\"rating\" class=\"rating-detail\" type=\"number\" min=\"0\" max=\"5\" "
            "step=\"1\" data-size=\"sm\" value=\"" +
            htmlEscape(fieldText(book, "nilai_rate")) + "\">");
    }
    // The synopsis goes through sanitizedRichText because htmlEscape would show its formatting
    // tags as literal text.
    page.line("<span class=\"more\"><br>" + sanitizedRichText(fieldText(book, "sinopsis")) +
              "<br></span>");
    page.line("</div>");
    page.line("</div>");
    page.line("<div class=\"col-sm-2\">");
    page.line("<p class=\"txt16\"><span>Stok: " + htmlEscape(fieldText(book, "stok")) + "/" +
              htmlEscape(fieldText(book, "qty")) + "</span></p>");
    // The leading std::string is required: a literal and the chosen const char* are both pointers
    // and cannot be added.
    page.line(std::string("<button type=\"button\" class=\"") +
              (style.highlightedRead ? "btn btn-primary btn-block btn-baca"
                                     : "btn btn-primary btn-block") +
              "\" onClick=\"" + handlerCall("app.bacaSection", {id}) + "\">BACA</button>");
    page.line("</div>");
    page.line("</div>");
    page.line("</div>");
    page.line("</div>");
    return std::move(page).str();
}

std::string footerScripts(ScriptSet scripts) {
    PageText page;
    script(page, "js/jquery.js");
    script(page, "js/bootstrap.min.js");
    if (scripts != ScriptSet::Login) {
        script(page, "js/lazyload.min.js");
        script(page, "plugins/slick-slider/slick/slick.min.js");
        script(page, "plugins/bootstrap-star-rating/js/star-rating.js");
    }
    if (scripts == ScriptSet::Category) {
        script(page, "js/select2.min.js");
    }
    if (scripts == ScriptSet::Catalogue || scripts == ScriptSet::Category) {
        script(page, "js/main.js");
    }
    return std::move(page).str();
}

// Returns a bare statement, so the caller supplies the script element. It must run after
// star-rating.js has loaded and the inputs exist; inputs added later need another run.
std::string ratingInitialiserScript() {
    return "$('.rating-detail').rating({displayOnly: true, glyphicon: false, ratingClass: "
           "'rating-fa', size: 'xs', step: 1, showClear: false, showCaption: false});\r\n";
}

// Also without a script element, and it needs jQuery and the header's form in place before it
// runs. preventDefault keeps the browser from submitting the form itself and reloading the page.
// With "laut" typed and "Penulis" shown, it calls app.searching("laut", "Penulis").
std::string searchSubmitScript() {
    return "$('#submitSearch').submit(function (e) {\r\n"
           "    e.preventDefault();\r\n"
           "    var keyword = $('#keyword').val();\r\n"
           "    var searchConcept = $('#search_concept').text();\r\n"
           "    app.searching(keyword,searchConcept);\r\n"
           "});\r\n";
}

}  // namespace library::pages
