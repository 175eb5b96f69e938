/*
 * Edits a finished page file line by line, so that a further page of items can be added without
 * rendering everything again. oneLineFragment prepares the new items, applyLoadMorePatch inserts
 * them at the marker and replaces the line that matches the pattern, and withLoadMoreButton shows
 * or hides the button block. Both file edits split with splitLines and write every line back with
 * CRLF.
 */
#include "pages/LoadMorePatch.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace library::pages {

namespace {

// Accepts LF and CRLF. A final line break adds no empty line: "a\r\nb\n" gives a and b. The views
// point into text, which must outlive them.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    return lines;
}

bool containsIgnoringCase(std::string_view text, std::string_view pattern) {
    // std::search finds an empty pattern in any text, so without this test an empty pattern would
    // replace every line.
    if (pattern.empty()) {
        return false;
    }
    // The cast is needed because tolower is undefined for negative char values other than EOF.
    const auto lower = [](char c) { return std::tolower(static_cast<unsigned char>(c)); };
    return std::search(text.begin(), text.end(), pattern.begin(), pattern.end(),
                       [&](char a, char b) { return lower(a) == lower(b); }) != text.end();
}

constexpr std::string_view kLoadMoreBlockId = "id=\"btnMore\"";

bool isBlank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

std::string loadMoreBlockLine(LoadMoreButton button) {
    return button == LoadMoreButton::Shown
               ? "<div class=\"row\" id=\"btnMore\">"
               : "<div class=\"row\" id=\"btnMore\" style=\"display: none;\">";
}

std::string withLoadMoreButton(std::string_view fileText, LoadMoreButton button) {
    // Named outside the loop because the view chosen below refers to it.
    const std::string blockLine = loadMoreBlockLine(button);
    std::string written;
    written.reserve(fileText.size() + 32);
    for (const std::string_view line : splitLines(fileText)) {
        written +=
            containsIgnoringCase(line, kLoadMoreBlockId) ? std::string_view(blockLine) : line;
        written += "\r\n";
    }
    return written;
}

std::string oneLineFragment(std::string_view renderedItems) {
    while (!renderedItems.empty() && isBlank(renderedItems.front())) {
        renderedItems.remove_prefix(1);
    }
    while (!renderedItems.empty() && isBlank(renderedItems.back())) {
        renderedItems.remove_suffix(1);
    }
    std::string fragment;
    fragment.reserve(renderedItems.size());
    // Breaks are dropped without a space in their place: "a\r\nb" becomes "ab".
    for (const char c : renderedItems) {
        if (c != '\r' && c != '\n') {
            fragment += c;
        }
    }
    return fragment;
}

std::string applyLoadMorePatch(std::string_view fileText, std::string_view fragment,
                               const LoadMoreMarkers& markers) {
    std::string patched;
    patched.reserve(fileText.size() + fragment.size() + 64);
    for (const std::string_view line : splitLines(fileText)) {
        std::string current(line);
        // The comparison is exact, so a marker with blanks around it is not found. Writing the
        // marker back after the fragment lets the next patch add its items behind these.
        if (line == markers.marker) {
            current = std::string(fragment) + "\r\n" + std::string(markers.marker);
        }
        if (containsIgnoringCase(current, markers.pattern)) {
            current = markers.replacementLine;
        }
        patched += current;
        patched += "\r\n";
    }
    return patched;
}

}  // namespace library::pages
