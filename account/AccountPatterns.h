#pragma once

#include <string_view>

namespace library {

// The e-mail address pattern of the account windows: the whole text must be one address.
inline constexpr std::string_view kEmailPattern =
    R"re(^((?>[a-zA-Z\d!#$%&'*+\-/=?^_`{|}~]+\x20*|"((?=[\x01-\x7f])[^"\\]|\\[\x01-\x7f])*"\x20*)*(?<angle><))?((?!\.)(?>\.?[a-zA-Z\d!#$%&'*+\-/=?^_`{|}~]+)+|"((?=[\x01-\x7f])[^"\\]|\\[\x01-\x7f])*")@(((?!-)[a-zA-Z\d\-]+(?<!-)\.)+[a-zA-Z]{2,}|\[(((?(?<!\[)\.)(25[0-5]|2[0-4]\d|[01]?\d?\d)){4}|[a-zA-Z\d\-]*[a-zA-Z\d]:((?=[\x01-\x7f])[^\\\[\]]|\\[\x01-\x7f])+)\])(?(angle)>)$)re";

// At least eight ASCII letters and digits, with at least one of each.
inline constexpr std::string_view kPasswordPattern =
    R"re(^(?=.*[A-Za-z])(?=.*\d)[A-Za-z\d]{8,}$)re";

// Whether the UTF-8 text contains a match of the PCRE2 pattern, compiled with default options.
// A pattern that does not compile matches nothing.
bool IsMatch(std::string_view text, std::string_view pattern);

bool IsValidEmailRegEx(std::string_view text);

// The password rule, compiled case-insensitive and multi-line.
bool validatePassword(std::string_view text);

}  // namespace library
