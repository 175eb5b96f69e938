#pragma once

#include <string>
#include <string_view>

#include "pages/AnswerValue.h"

namespace library::pages {

inline constexpr std::string_view kSectionDetailFile = "index_detail.html";
inline constexpr std::string_view kSectionDetailErrorTag = "Error Exception #1006 ";
inline constexpr std::string_view kCategoryContentFile = "category_detail.html";
inline constexpr std::string_view kCategoryContentErrorTag = "Error Exception #1465 ";
inline constexpr std::string_view kSubCategoryContentFile = "subCategoryDetail.html";
inline constexpr std::string_view kSubCategoryContentErrorTag = "Error Exception #1606 : ";

// All books of one home section under a breadcrumb back home and the section's title.
std::string renderSectionDetailPage(const Json& homeDetailJson, std::string_view judul,
                                    std::string_view baseUrl);

// The books of a category or sub-category; `breadcrumbLabel` is "Kategori" or "Sub Kategori".
std::string renderCategoryContentPage(const Json& contentJson, std::string_view nama,
                                      std::string_view breadcrumbLabel, std::string_view baseUrl);

}  // namespace library::pages
