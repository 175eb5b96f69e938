#pragma once

#include <string>
#include <string_view>

#include "pages/AnswerValue.h"
#include "pages/PartnerSettings.h"

namespace library::pages {

// The style sheets a page loads: L (login, detail), K (category page), F (all others).
enum class SheetSet { L, K, F };

// The scripts a page loads at its end.
enum class ScriptSet {
    Login,      // jQuery, Bootstrap
    Lists,      // + lazy loader, carousel, star rating
    Catalogue,  // Lists + main.js
    Category,   // Lists + select box + main.js
};

// A full picture address from an answer when it is an http or https address, else empty text.
std::string webAddressOnly(std::string_view url);

// Service picture addresses.
std::string logoUrl(std::string_view baseUrl, std::string_view file);
std::string coverUrl(std::string_view baseUrl, std::string_view file);
std::string bannerUrl(std::string_view baseUrl, std::string_view file);

// Document type, html, head with the three meta elements, the title, the sheets of the set and
// an inline style block holding the given rules (each line ends in CR LF).
std::string pageHead(SheetSet sheets, std::string_view title, std::string_view styleRules,
                     bool noJsClass = false);

// The header colour rules every page with the catalogue header carries.
std::string partnerColourRules(const PartnerSettings& partner);
// The load-more button rules (home and top chart).
std::string loadMoreButtonRules(const PartnerSettings& partner);
// The fixed chart-row rules of the chart and search pages.
std::string chartRowRules();

struct CatalogueHeader {
    enum class Variant { Home, Lists };  // A: home page; B: chart and search pages
    Variant variant = Variant::Home;
    std::string logoFile;                      // "logo" of the partner settings
    std::string keyword;                       // value of the keyword field (search pages)
    std::string_view searchConcept = "Semua";  // the filter label shown first
    std::string_view logoutHandler = "app.logout()";
};

// The overlay and the header bar with logo, search form and account menu.
std::string catalogueHeader(const CatalogueHeader& header, std::string_view baseUrl);

// One book as a tile; `openFunction` is the `app` function its link calls with "id_konten".
std::string bookTile(const Json& book, std::string_view openFunction, std::string_view baseUrl);

struct ChartRowStyle {
    bool ratingWithId = false;     // the top chart shows a rating input with id "rating"
    bool highlightedRead = false;  // the top chart's read button carries "btn-baca"
};

// One book as a chart row.
std::string chartRow(const Json& book, const ChartRowStyle& style, std::string_view baseUrl);

// The script includes of a set.
std::string footerScripts(ScriptSet scripts);

// Script turning every ".rating-detail" input into a read-only star display.
std::string ratingInitialiserScript();
// Script binding the search form: the keyword and the filter label shown go to app.searching.
std::string searchSubmitScript();

}  // namespace library::pages
