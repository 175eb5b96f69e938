/*
 * Prepares values for HTML and for script strings inside onClick attributes, with handlerCall
 * building the complete call, passing texts through both escapes by way of scriptArgument and
 * writing numbers bare.
 */
#include "pages/Escaping.h"

namespace library::pages {

std::string htmlEscape(std::string_view text) {
    const auto nul = text.find('\0');
    if (nul != std::string_view::npos) {
        text = text.substr(0, nul);
    }
    std::string escaped;
    escaped.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

std::string scriptStringEscape(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size() + 8);
    for (const char c : text) {
        if (c == '\r' || c == '\n') {
            continue;
        }
        // Input is read once, so a backslash added here is not escaped again.
        if (c == '\\' || c == '\'') {
            escaped += '\\';
        }
        escaped += c;
    }
    return escaped;
}

std::string scriptArgument(std::string_view text) {
    // The browser decodes the entities before the script engine reads the string, so script
    // escaping must come first. The value a"b'c becomes a&quot;b\'c.
    return htmlEscape(scriptStringEscape(text));
}

std::string handlerCall(std::string_view function,
                        std::initializer_list<HandlerArgument> arguments) {
    std::string call(function);
    call += '(';
    bool first = true;
    for (const auto& argument : arguments) {
        // A comma precedes each argument but the first: the texts 5 and Fiksi give ('5','Fiksi').
        // No arguments leave an empty pair of brackets.
        if (!first) {
            call += ',';
        }
        first = false;
        if (const auto* text = std::get_if<std::string_view>(&argument)) {
            call += '\'';
            call += scriptArgument(*text);
            call += '\'';
        } else {
            call += std::to_string(std::get<long long>(argument));
        }
    }
    call += ')';
    return call;
}

}  // namespace library::pages
