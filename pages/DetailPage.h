#pragma once

#include <string>
#include <string_view>

#include "pages/AnswerValue.h"

namespace library::pages {

inline constexpr std::string_view kDetailPageFile = "detail.html";
inline constexpr std::string_view kDetailPageErrorTag = "Error Exception #2764 : ";

// One book's data, synopsis, cover and read button, under a breadcrumb back to the list named by
// `from` ("home", "homeSection", "category", "chart", "search"; any other value: no breadcrumb).
std::string renderDetailPage(const Json& clientJson, const Json& detailJson, std::string_view from);

}  // namespace library::pages
