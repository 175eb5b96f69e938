#pragma once

#include <string>
#include <string_view>

#include "pages/AnswerValue.h"

namespace library::pages {

inline constexpr std::string_view kLoginPageFile = "login.html";
inline constexpr std::string_view kLoginPageErrorTag = "Error Exception #660 : ";

// The branded login page from the partner settings answer. Throws PageDataError when a value the
// page needs is null.
std::string renderLoginPage(const Json& clientJson, std::string_view baseUrl);

}  // namespace library::pages
