/*
 * Reads values out of a service's JSON answer as text, counts and arrays for the page generators.
 * Lookups go through one helper that reports an absent key as a null pointer, and each reader then
 * picks its own default. A JSON null that is present is another matter: the text and count readers
 * throw PageDataError, while the array reader treats it as empty.
 */
#include "pages/AnswerValue.h"

#include <charconv>

namespace library::pages {

namespace {

std::string nullMessage(std::string_view key) {
    return key.empty() ? "a value is null" : "the value of \"" + std::string(key) + "\" is null";
}

// The result points into `object`, so it is valid only while that object lives unchanged.
const Json* member(const Json& object, std::string_view key) {
    if (!object.is_object()) {
        return nullptr;
    }
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

}  // namespace

std::string textOf(const Json& value, std::string_view key) {
    switch (value.type()) {
        case Json::value_t::null:
            throw PageDataError(nullMessage(key));
        case Json::value_t::string:
            return value.get_ref<const std::string&>();
        case Json::value_t::boolean:
            return value.get<bool>() ? "true" : "false";
        case Json::value_t::number_integer:
            return std::to_string(value.get<long long>());
        case Json::value_t::number_unsigned:
            return std::to_string(value.get<unsigned long long>());
        case Json::value_t::number_float: {
            char buffer[64];
            // Writes the shortest digits that read back as the same double, whatever the locale:
            // 4.50 gives "4.5" and 3.0 gives "3". No terminator is written, so the end comes from
            // the result.
            const auto result = std::to_chars(buffer, buffer + sizeof buffer, value.get<double>());
            return std::string(buffer, result.ptr);
        }
        default:
            return value.dump();
    }
}

std::string fieldText(const Json& object, std::string_view key) {
    const Json* value = member(object, key);
    return value == nullptr ? std::string() : textOf(*value, key);
}

long long fieldCount(const Json& object, std::string_view key) {
    const Json* value = member(object, key);
    if (value == nullptr) {
        return 0;
    }
    if (value->is_number_integer() || value->is_number_unsigned()) {
        return value->get<long long>();
    }
    if (value->is_number_float()) {
        // Cuts towards zero: 4.9 counts as 4.
        return static_cast<long long>(value->get<double>());
    }
    const std::string text = textOf(*value, key);
    long long count = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), count);
    // The number must fill the whole text: "12" gives 12, while "", "12 " and "1,200" throw.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        throw PageDataError("\"" + std::string(key) + "\" is not a number: " + text);
    }
    return count;
}

const Json& fieldArray(const Json& object, std::string_view key) {
    // Static because a reference to it is returned and must outlive the call.
    static const Json empty = Json::array();
    const Json* value = member(object, key);
    return value != nullptr && value->is_array() ? *value : empty;
}

}  // namespace library::pages
