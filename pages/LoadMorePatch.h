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

// Whether a page offers its load-more block ("#btnMore") when it loads. The state is written into
// the page file itself, so a reload of the page can never show the block in the other state.
enum class LoadMoreButton { Shown, Hidden };

// The opening line of the load-more block in that state.
std::string loadMoreBlockLine(LoadMoreButton button);

// The page file with every opening line of its load-more block set to that state; lines are
// written back with CR LF.
std::string withLoadMoreButton(std::string_view fileText, LoadMoreButton button);

// Splices a further page into the text of a page file: every line equal to the marker becomes
// the fragment, CR LF and the marker again; then every line holding the pattern becomes the
// replacement line. Lines are read as the file held them and written back with CR LF.
std::string applyLoadMorePatch(std::string_view fileText, std::string_view fragment,
                               const LoadMoreMarkers& markers);

}  // namespace library::pages
