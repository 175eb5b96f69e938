/*
 * Answers yes-or-no questions about text with PCRE2. The three public checks get a compiled
 * pattern from compile and pass it to matches, where a null pattern, a failed allocation, a
 * missing match and a match error alike become false, so callers cannot tell them apart. The
 * e-mail and password patterns are compiled on first use and then kept in function statics, while
 * IsMatch compiles its pattern on every call.
 */
#include "account/AccountPatterns.h"

// Must be defined before pcre2.h is included: it makes plain names such as pcre2_compile mean the
// 8-bit functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>

namespace library {

namespace {

struct CodeRelease {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataRelease {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
using CompiledPattern = std::unique_ptr<pcre2_code, CodeRelease>;
using MatchData = std::unique_ptr<pcre2_match_data, MatchDataRelease>;

CompiledPattern compile(std::string_view pattern, std::uint32_t options) {
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    return CompiledPattern(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()),
                                         pattern.size(), options, &errorCode, &errorOffset,
                                         nullptr));
}

// A compiled pattern may be shared by threads; match data may not, so each match has its own.
bool matches(const pcre2_code* code, std::string_view text) {
    if (code == nullptr) {
        return false;
    }
    const MatchData data(pcre2_match_data_create_from_pattern(code, nullptr));
    if (!data) {
        return false;
    }
    // A match returns zero or more; PCRE2_ERROR_NOMATCH and the other errors are negative.
    return pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0,
                       data.get(), nullptr) >= 0;
}

}  // namespace

bool IsMatch(std::string_view text, std::string_view pattern) {
    const CompiledPattern code = compile(pattern, 0);
    return matches(code.get(), text);
}

bool IsValidEmailRegEx(std::string_view text) {
    static const CompiledPattern code = compile(kEmailPattern, 0);
    return matches(code.get(), text);
}

bool validatePassword(std::string_view text) {
    static const CompiledPattern code = compile(kPasswordPattern, PCRE2_CASELESS | PCRE2_MULTILINE);
    return matches(code.get(), text);
}

}  // namespace library
