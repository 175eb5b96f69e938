#pragma once

#include <string>
#include <string_view>

namespace library::pages {

// Where a further page of items goes in a page file and which line changes with it.
struct LoadMoreMarkers {
    std::string_view marker;           // a line of its own after the newest items
    std::string_view pattern;          // a line holding it (any letter case) is replaced whole
    std::string_view replacementLine;  // may itself hold CR LF
};

// Squeezes rendered items into one line: surrounding white space trimmed, CR and LF removed.
std::string oneLineFragment(std::string_view renderedItems);

// Splices a further page into the text of a page file: every line equal to the marker becomes
// the fragment, CR LF and the marker again; then every line holding the pattern becomes the
// replacement line. Lines are read as the file held them and written back with CR LF.
std::string applyLoadMorePatch(std::string_view fileText, std::string_view fragment,
                               const LoadMoreMarkers& markers);

}  // namespace library::pages
