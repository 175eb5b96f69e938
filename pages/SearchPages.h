#pragma once

#include <string>
#include <string_view>

#include "pages/AnswerValue.h"

namespace library::pages {

inline constexpr std::string_view kSearchResultFile = "search_result.html";
inline constexpr std::string_view kSearchResultErrorTag = "Error Exception #3216 : ";
inline constexpr std::string_view kSentenceResultFile = "search_kalimat_result.html";
inline constexpr std::string_view kSentenceResultErrorTag = "Error Exception #3391 : ";

// Result page `page` of a field search for `keyword` in `field` ("Semua", "Penulis", ...).
std::string renderSearchResultPage(const Json& clientJson, const Json& searchJson, int page,
                                   std::string_view keyword, std::string_view field,
                                   std::string_view baseUrl);

// Result page `page` of a sentence search: one row per matching book page with its text.
std::string renderSentenceResultPage(const Json& clientJson, const Json& searchJson, int page,
                                     std::string_view keyword, std::string_view baseUrl);

}  // namespace library::pages
