#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace library::pages {

// Element text or attribute value: "&", "<", ">" and the double quote become entities; every
// other character, the single quote included, stays. The text ends at its first NUL.
std::string htmlEscape(std::string_view text);

// A value inside a single-quoted script string: a backslash before every backslash and single
// quote; CR and LF removed.
std::string scriptStringEscape(std::string_view text);

// A value handed to an `app` function from an onClick handler: script-escaped, then
// HTML-escaped, so the function receives the value unchanged.
std::string scriptArgument(std::string_view text);

// An argument of a handler call: a text (quoted, escaped as a script argument) or a number the
// program formats itself (unquoted).
using HandlerArgument = std::variant<std::string_view, long long>;

// The handler form: the function name, "(", the arguments joined by "," without spaces, ")".
// For example handlerCall("app.detail", {"12"}) is "app.detail('12')".
std::string handlerCall(std::string_view function,
                        std::initializer_list<HandlerArgument> arguments);

}  // namespace library::pages
