#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace library::pages {

// Formatting markup from the service (a synopsis, a page's text, the partner's introduction, a
// bibliography entry), rebuilt from its parsed tree with only p, br, b, strong, i, em, u, ul, ol,
// li, span, mark and a (with an http or https href, its only attribute). Every other element is
// dropped and its text kept; script and style contents, comments and every other attribute go.
// The rebuilt markup cannot close or leave the element it is put in.
std::string sanitizedRichText(std::string_view markup);

// Markup beyond this many bytes is cut before it is parsed.
inline constexpr std::size_t kRichTextMaxBytes = 1024 * 1024;
// Elements nested deeper than this are dropped, their text kept.
inline constexpr std::size_t kRichTextMaxDepth = 32;

}  // namespace library::pages
