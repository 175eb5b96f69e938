#pragma once

#include <string>
#include <string_view>

#include "pages/AnswerValue.h"
#include "pages/LoadMorePatch.h"

namespace library::pages {

inline constexpr std::string_view kHomePageFile = "index.html";
inline constexpr std::string_view kHomePageErrorTag = "Error Exception #798: ";

// Where a further home page goes: after the newest sections; and the ready line that no longer
// opens the introduction dialog once the page has been patched.
inline constexpr std::string_view kHomeMarker = "<!--KONTEN-->";
inline constexpr LoadMoreMarkers kHomeLoadMore{kHomeMarker,
                                               "$(document).ready(readyFunctionScript(1))",
                                               "$(document).ready(readyFunctionScript(2));\r\n"};

// The first home page: catalogue header, banners, the four tabs, the sections of the home answer,
// the marker, "Selebihnya" (hidden when the page loads once every section is there), the
// introduction dialog when the partner has one, and the ready line with the render counter (1
// opens the introduction dialog). Throws PageDataError when a value the page needs is null.
std::string renderHomePage(const Json& clientJson, const Json& bannerJson,
                           const Json& homeContentJson, std::string_view baseUrl, int renderCount,
                           LoadMoreButton button = LoadMoreButton::Shown);

// The sections of a home answer with their line breaks, as the first page shows them.
std::string renderHomeSections(const Json& homeContentJson, std::string_view baseUrl);

// The home page file with a further page of sections spliced in after the earlier ones, and
// "Selebihnya" in the state it is to have once the page has reloaded.
std::string patchHomePage(std::string_view fileText, const Json& homeContentJson,
                          std::string_view baseUrl, LoadMoreButton button = LoadMoreButton::Shown);

}  // namespace library::pages
