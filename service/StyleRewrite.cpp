/*
 * Fills a partner's two login-button colours into the placeholders of a style sheet.
 * partnerColours passes each colour text from the settings through the CSS colour check and pairs
 * the result with its placeholder. rewriteFile reads the whole file, hands text and pairs to
 * rewrite, and writes the result over the same path. rewrite builds a new text line by line, and
 * nothing is kept between calls.
 */
#include "service/StyleRewrite.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "pages/CssColour.h"
#include "service/ServiceAnswer.h"

namespace library::style_rewrite {

namespace {

// An empty placeholder counts as absent; std::search would find it at the start of a line.
bool containsIgnoringCase(std::string_view line, std::string_view placeholder) {
    const auto same = [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    };
    // std::search, not its ranges form: clang 14 cannot compile libstdc++ 12's ranges.
    return !placeholder.empty() && std::search(line.begin(), line.end(), placeholder.begin(),
                                               placeholder.end(), same) != line.end();
}

void replaceAll(std::string& line, std::string_view placeholder, std::string_view value) {
    if (placeholder.empty()) {
        return;
    }
    std::size_t at = 0;
    while ((at = line.find(placeholder, at)) != std::string::npos) {
        line.replace(at, placeholder.size(), value);
        // Goes on behind the inserted value, so a value that contains its own placeholder cannot
        // loop forever.
        at += value.size();
    }
}

}  // namespace

Replacements partnerColours(const nlohmann::ordered_json& data) {
    return {
        {"[WARNA_BUTTON_LOGIN]", pages::checkedCssColour(answerText(data, "warna_button_login"))},
        {"[WARNA_HOVER_BUTTON_LOGIN]",
         pages::checkedCssColour(answerText(data, "warna_hover_button_login"))}};
}

std::string rewrite(std::string_view text, const Replacements& replacements) {
    static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(kByteOrderMark)) {
        text.remove_prefix(kByteOrderMark.size());
    }
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // The length includes the '\n', so "\r\n" stays whole and a last line without a line end
        // gets none.
        const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
        std::string line(text.substr(0, length));
        text.remove_prefix(length);
        for (const auto& [placeholder, value] : replacements) {
            // A line with "[warna_button_login]" passes this test but stays unchanged, as
            // replaceAll matches exactly.
            if (containsIgnoringCase(line, placeholder)) {
                replaceAll(line, placeholder, value);
            }
        }
        out += line;
    }
    return out;
}

void rewriteFile(const std::filesystem::path& file, const Replacements& replacements) {
    // The inner block closes the input before the same file is opened for writing.
    std::string text;
    {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            throw std::runtime_error("Cannot open file \"" + file.string() + "\"");
        }
        std::ostringstream content;
        content << in.rdbuf();
        if (in.bad()) {
            throw std::runtime_error("Cannot read file \"" + file.string() + "\"");
        }
        text = std::move(content).str();
    }
    const std::string rewritten = rewrite(text, replacements);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) {
        throw std::runtime_error("Cannot create file \"" + file.string() + "\"");
    }
    out.write(rewritten.data(), static_cast<std::streamsize>(rewritten.size()));
    // Closing flushes the buffer, so a failure on the last bytes shows in the check below.
    out.close();
    if (!out) {
        throw std::runtime_error("Cannot write file \"" + file.string() + "\"");
    }
}

}  // namespace library::style_rewrite
