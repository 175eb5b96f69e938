#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace library {

using FormFields = std::vector<std::pair<std::string, std::string>>;

// Percent-encodes every byte of the UTF-8 text except the unreserved ASCII characters
// ("A"-"Z", "a"-"z", "0"-"9", "-", ".", "_", "~"), whatever the locale.
std::string percentEncode(std::string_view text);

// "name=value" pairs, each side percent-encoded, joined by "&", in the given order.
std::string formUrlEncoded(const FormFields& fields);

// A file name from an answer as URL path text: percent-encoded, with "/" kept between folders.
std::string pathText(std::string_view text);

// True when a segment of the text, split at "/" or "\\", is "." or "..": joined to a URL path it
// would name something outside the folder it is meant for.
bool hasDotSegment(std::string_view text);

// The URL's scheme in lower case ("https"), or empty text when it names none.
std::string schemeOf(std::string_view url);

// True when both URLs have the same scheme, host and port (default ports filled in).
bool sameOrigin(const std::string& first, const std::string& second);

}  // namespace library
