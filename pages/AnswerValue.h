#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

namespace library::pages {

using Json = nlohmann::ordered_json;

// A value the page cannot be built from (a JSON null where a text or number is needed).
class PageDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text of a value: strings as they are, integers in decimal, fractions with a "." and no
// needless digits, booleans "true"/"false"; arrays and objects as compact JSON.
// Throws PageDataError for null.
std::string textOf(const Json& value, std::string_view key = {});

// The text of object[key]; an absent key (or a non-object) reads as empty text.
std::string fieldText(const Json& object, std::string_view key);

// A count read from a JSON number or a numeric text; absent reads as 0. Throws PageDataError for
// null or a text that is not a whole number.
long long fieldCount(const Json& object, std::string_view key);

// object[key] as an array to walk; absent (or not an array) reads as empty.
const Json& fieldArray(const Json& object, std::string_view key);

}  // namespace library::pages
