#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace library {

using Json = nlohmann::ordered_json;

// The answer that stands in for a failed request: {"code":"500","msg": tag + failure text}.
// Invalid UTF-8 in the failure text (a status line from a broken server) is replaced, so the
// answer can always be written out again.
Json ErrorAnswer(std::string_view tag, std::string_view failureText);

// Shown when a reply cannot be turned into an answer.
inline constexpr std::string_view kNotJsonObjectText =
    "Jawaban layanan tidak valid: bukan objek JSON";
inline constexpr std::string_view kNoCodeText = "Jawaban layanan tidak valid: tanpa \"code\"";

// An answer and whether the service gave it: false when no reply came, the reply's status was
// outside 2xx or its body was no JSON answer (the answer is then ErrorAnswer's).
struct ServiceReply {
    Json answer;
    bool delivered = false;
};

// The most containers an answer may nest, the outermost one included.
inline constexpr int kAnswerDepthLimit = 64;

// True when the text parses as one JSON object of at most kAnswerDepthLimit levels and
// http::kAnswerSizeLimit bytes.
bool parseJsonObject(const std::string& text, Json& answer);

// The reply as an answer. A reply that is not a JSON object, or (when a code is required) has no
// "code", becomes a failed answer with the request's tag and a clear text, so no caller is left
// without an answer to test.
Json parseAnswer(std::string_view tag, const std::string& text, bool requireCode = true);

// A member read as text: a string as it is, a number in decimal, a missing member or null as
// empty text.
std::string answerText(const Json& object, std::string_view key);

// The text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string validUtf8(std::string_view text);

}  // namespace library
