#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pages/AnswerValue.h"

namespace library::pages {

inline constexpr std::string_view kCategoryPageFile = "category.html";
inline constexpr std::string_view kCategoryPageErrorTag = "Error Exception #1270 : ";
inline constexpr std::string_view kDepartmentSwitchErrorTag = "Error Exception #1187 : ";

// The department selector (departments with categories, other than the two excluded names) and
// the category boxes of the answer's first department.
std::string renderCategoryPage(const Json& categoryJson);

// The category boxes of every department as the running page receives them on a department
// switch: the page's policy must allow their click handlers before they arrive.
std::vector<std::string> departmentFragments(const Json& categoryJson);

// The script that replaces the category boxes of the loaded page with those of the department
// `idDept` (none when no department has that id); nothing when the answer lists no department.
std::optional<std::string> departmentSwitchScript(const Json& categoryJson,
                                                  std::string_view idDept);

}  // namespace library::pages
