// The partner settings answer into the page style, as the client does at start-up: the two
// colours of the answer's "data" replace their placeholders in the style text.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "service/ServiceAnswer.h"
#include "service/StyleRewrite.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using library::Json;
    FuzzedDataProvider input(data, size);
    const std::string answerText = input.ConsumeRandomLengthString();
    const std::string style = input.ConsumeRemainingBytesAsString();

    Json answer;
    if (!library::parseJsonObject(answerText, answer)) {
        answer = Json::object();
    }
    static const Json kNoData;
    const Json& settings = answer.contains("data") ? answer["data"] : kNoData;
    try {
        (void)library::style_rewrite::rewrite(
            style, {{"[WARNA_BUTTON_LOGIN]", library::answerText(settings, "warna_button_login")},
                    {"[WARNA_HOVER_BUTTON_LOGIN]",
                     library::answerText(settings, "warna_hover_button_login")}});
    } catch (const std::exception&) {
        // Refused: the client keeps the partner answer's failure.
    }
    return 0;
}
