#include "service/ServiceAnswer.h"

#include "service/Http.h"

namespace library {

namespace {

// Thrown by the parse callback at the first container nested too deep.
struct TooDeep {};

}  // namespace

Json ErrorAnswer(std::string_view tag, std::string_view failureText) {
    Json answer = Json::object();
    answer["code"] = "500";
    answer["msg"] = validUtf8(std::string(tag) + std::string(failureText));
    return answer;
}

bool parseJsonObject(const std::string& text, Json& answer) {
    if (static_cast<std::int64_t>(text.size()) > http::kAnswerSizeLimit) {
        return false;
    }
    // The parser itself keeps its nesting on the heap; what it builds would not be: copying,
    // comparing or writing out an answer recurses once per level. So the parse stops at the
    // first container too deep, rather than skipping it, which would still keep a frame of
    // bookkeeping per level of a body made of nothing but brackets.
    const auto bounded = [](int depth, Json::parse_event_t event, const Json&) {
        if ((event == Json::parse_event_t::object_start ||
             event == Json::parse_event_t::array_start) &&
            depth >= kAnswerDepthLimit) {
            throw TooDeep{};
        }
        return true;
    };
    Json parsed;
    try {
        parsed = Json::parse(text, bounded, false);
    } catch (const TooDeep&) {
        return false;
    }
    if (parsed.is_discarded() || !parsed.is_object()) {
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
    return found->dump();
}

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
        bool valid = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0u) == 0x80u;
            codePoint = (codePoint << 6) | (next & 0x3Fu);
        }
        valid = valid && codePoint >= minimum && codePoint <= 0x10FFFF &&
                !(codePoint >= 0xD800 && codePoint <= 0xDFFF);
        if (valid) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            out += kReplacement;
            ++i;
        }
    }
    return out;
}

}  // namespace library
