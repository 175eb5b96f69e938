/*
 * Turns reply text into a JSON object the callers can test, or into an error answer of the same
 * shape. parseAnswer hands the text to parseJsonObject, which checks the size first and then
 * parses through a builder that counts nesting. A failure at either point, or a missing required
 * "code", ends in ErrorAnswer, whose text goes through validUtf8. answerText then reads single
 * members without the caller having to know their JSON type.
 */
#include "service/ServiceAnswer.h"

#include "service/Http.h"

namespace library {

namespace {

// Builds the answer as Json::parse does, and stops the parse at the first container nested
// deeper than kAnswerDepthLimit. The parser keeps its own nesting on the heap, but what it builds
// does not stay harmless: copying, comparing or writing out an answer recurses once per level.
// (Json::parse's callback sees the depth too, but its parser scans an array's elements again
// after each object in it: 3.5 s instead of 0.1 s for a 13 MB list of 100,000 books.)
class DepthBoundedBuilder {
public:
    // With false the DOM parser reports a syntax error by returning false instead of throwing.
    explicit DepthBoundedBuilder(Json& root) : dom_(root, false) {}

    bool null() { return dom_.null(); }
    bool boolean(bool value) { return dom_.boolean(value); }
    bool number_integer(Json::number_integer_t value) { return dom_.number_integer(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return dom_.number_unsigned(value); }
    bool number_float(Json::number_float_t value, const Json::string_t& text) {
        return dom_.number_float(value, text);
    }
    bool string(Json::string_t& value) { return dom_.string(value); }
    bool binary(Json::binary_t& value) { return dom_.binary(value); }
    bool key(Json::string_t& value) { return dom_.key(value); }
    // The depth is tested before the container is built. Returning false makes sax_parse stop and
    // return false itself.
    bool start_object(std::size_t size) { return deeper() && dom_.start_object(size); }
    bool end_object() {
        --depth_;
        return dom_.end_object();
    }
    bool start_array(std::size_t size) { return deeper() && dom_.start_array(size); }
    bool end_array() {
        --depth_;
        return dom_.end_array();
    }
    bool parse_error(std::size_t position, const std::string& token,
                     const nlohmann::detail::exception& failure) {
        return dom_.parse_error(position, token, failure);
    }

private:
    // The outermost container counts as 1, so level 64 still passes and level 65 ends the parse.
    // Each end event must lower the count again, or siblings would add up as if they were nested.
    bool deeper() { return ++depth_ <= kAnswerDepthLimit; }

    nlohmann::detail::json_sax_dom_parser<Json> dom_;
    int depth_ = 0;
};

}  // namespace

Json ErrorAnswer(std::string_view tag, std::string_view failureText) {
    Json answer = Json::object();
    // "500" is a string here; callers that compare it through answerText also match a service that
    // sends the number 500.
    answer["code"] = "500";
    answer["msg"] = validUtf8(std::string(tag) + std::string(failureText));
    return answer;
}

// `answer` is changed only on success: the text is parsed into a local value, which is moved out
// at the very end. Text after the closing brace makes the parse fail as well.
bool parseJsonObject(const std::string& text, Json& answer) {
    if (static_cast<std::int64_t>(text.size()) > http::kAnswerSizeLimit) {
        return false;
    }
    Json parsed;
    DepthBoundedBuilder builder(parsed);
    try {
        if (!Json::sax_parse(text, &builder)) {
            return false;
        }
    } catch (const Json::exception&) {
        return false;
    }
    // An array, a string or a number is valid JSON on its own, but callers look members up by
    // name.
    if (!parsed.is_object()) {
        return false;
    }
    answer = std::move(parsed);
    return true;
}

Json parseAnswer(std::string_view tag, const std::string& text, bool requireCode) {
    Json answer;
    if (!parseJsonObject(text, answer)) {
        return ErrorAnswer(tag, kNotJsonObjectText);
    }
    // contains() must come first: operator[] on this non-const object would insert a null "code"
    // when there is none.
    if (requireCode && (!answer.contains("code") || answer["code"].is_null())) {
        return ErrorAnswer(tag, kNoCodeText);
    }
    return answer;
}

std::string answerText(const Json& object, std::string_view key) {
    if (!object.is_object()) {
        return {};
    }
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return {};
    }
    if (found->is_string()) {
        return found->get<std::string>();
    }
    // Numbers and booleans come out as JSON writes them (200 gives "200", true gives "true"),
    // nested containers as compact JSON.
    return found->dump();
}

// Decodes one sequence at a time and copies it only when it is complete and well formed. E2 82 AC
// gives 2, then 2*64+2 = 130, then 130*64+44 = 8364 (U+20AC), which is at least 0x800 and is kept.
std::string validUtf8(std::string_view text) {
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        unsigned minimum = 0;
        unsigned codePoint = 0;
        if (lead < 0x80) {
            out += text[i++];
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, minimum = 0x80, codePoint = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, minimum = 0x800, codePoint = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, minimum = 0x10000, codePoint = lead & 0x07u;
        }
        // The length check comes before the loop, so a sequence cut off at the end of the text is
        // not read past it.
        bool valid = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0u) == 0x80u;
            codePoint = (codePoint << 6) | (next & 0x3Fu);
        }
        // Refuses overlong forms, surrogates and values above U+10FFFF. E0 80 AF decodes to 0x2F,
        // which is below 0x800.
        valid = valid && codePoint >= minimum && codePoint <= 0x10FFFF &&
                !(codePoint >= 0xD800 && codePoint <= 0xDFFF);
        if (valid) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            out += kReplacement;
            // Moves on by one byte, not by the assumed length, so a valid character right after a
            // broken lead byte survives. E0 80 AF thus becomes three replacements.
            ++i;
        }
    }
    return out;
}

}  // namespace library
