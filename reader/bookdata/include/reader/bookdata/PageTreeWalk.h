#pragma once

// The walks of a PDF's page tree and outline that every reader of those structures shares: with
// an explicit stack, so a deep file cannot exhaust the thread's stack, and with limits on depth
// and count far above any real book's, so a hostile file ends in milliseconds. Written in C++17
// with qpdf's objects and no Qt: the fuzz build compiles qpdf's headers only as C++17.
// qpdf's headers warn unless told which of their old smart pointer they may leave out: all of it.
#ifndef POINTERHOLDER_TRANSITION
#define POINTERHOLDER_TRANSITION 4
#endif
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <functional>
#include <vector>

namespace library {

struct BookLimits {
    // Real page trees are balanced, a handful of levels deep; the PDF library the view renders
    // with stops answering past 1,024.
    static constexpr int deepestPageTree = 256;
    static constexpr long long pages = 100000;
    // Real outlines nest a few levels and hold a few thousand entries.
    static constexpr int deepestOutline = 64;
    static constexpr long long outlineEntries = 50000;
};

enum class WalkEnd {
    Whole,
    TooDeep,
    TooMany,
    // A node of the page tree reached twice: a loop, or a shared subtree that multiplies pages.
    Repeated,
    // The tree's root claims another number of pages than it holds.
    CountMismatch,
};

// Calls `visit` for every page of the catalog's page tree in page order, with the page's
// ancestors from the root down (for inherited attributes). A leaf page listed twice is two pages,
// as the PDF library shows it. Stops at the first breach of a limit and says which. qpdf's own
// exceptions pass through.
using PageVisit =
    std::function<void(QPDFObjectHandle page, const std::vector<QPDFObjectHandle>& ancestors)>;
// How a walk reads the object a reference leads to; without one, qpdf resolves it.
using ObjectReader = std::function<QPDFObjectHandle(QPDFObjectHandle reference)>;
WalkEnd walkPageTree(QPDF& file, const PageVisit& visit, const ObjectReader& read = {});

// Calls `visit` for every outline entry in reading order, with its depth (0 for the top level).
// An entry met again (a loop of /Next or /First) ends the chain it was met in; past the depth
// limit the deeper entries are not visited, past the count limit the walk stops.
using OutlineVisit = std::function<void(QPDFObjectHandle entry, int depth)>;
WalkEnd walkOutline(QPDF& file, const OutlineVisit& visit, const ObjectReader& read = {});

}  // namespace library
