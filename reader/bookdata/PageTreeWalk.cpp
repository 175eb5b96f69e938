/*
 * Walks a PDF's page tree and its outline in reading order, handing each page or entry to a
 * visitor. Both walks keep their own stack instead of recursing and stop at fixed limits, so a
 * deep or circular file cannot exhaust the call stack or run forever. Visits happen before the end
 * is known, so a caller must look at the returned WalkEnd to decide whether to keep what it
 * gathered.
 */
#include "reader/bookdata/PageTreeWalk.h"

#include <cstddef>
#include <set>
#include <utility>

namespace library {

namespace {

bool claimsMoreThan(QPDFObjectHandle node, long long limit) {
    QPDFObjectHandle count = node.getKey("/Count");
    return count.isInteger() && count.getIntValue() > limit;
}

}  // namespace

// A file without a page tree ends as Whole with no visits. The visitor gets the ancestors root
// first, so the nearest one is last.
WalkEnd walkPageTree(QPDF& file, const PageVisit& visit, const ObjectReader& read) {
    QPDFObjectHandle root = file.getRoot().getKey("/Pages");
    if (!root.isDictionary()) {
        return WalkEnd::Whole;
    }
    struct Level {
        std::vector<QPDFObjectHandle> kids;
        std::size_t next = 0;
    };
    // levels and ancestors grow and shrink together, one entry for each open node.
    std::vector<Level> levels;
    std::vector<QPDFObjectHandle> ancestors;
    std::set<QPDFObjGen> nodes;
    long long pages = 0;

    // A node opens a level below the current one; anything else with a dictionary is a page.
    const auto enter = [&](QPDFObjectHandle reference) {
        QPDFObjectHandle item = read && reference.isIndirect() ? read(reference) : reference;
        if (!item.isDictionary()) {
            return WalkEnd::Whole;  // skipped, as the PDF library skips it
        }
        QPDFObjectHandle kids = item.getKey("/Kids");
        if (!kids.isArray()) {
            if (++pages > BookLimits::pages) {
                return WalkEnd::TooMany;
            }
            visit(item, ancestors);
            return WalkEnd::Whole;
        }
        // Only nodes are remembered: a page may be listed twice, but a node met again could lead
        // round in a circle.
        if (reference.isIndirect() && !nodes.insert(reference.getObjGen()).second) {
            return WalkEnd::Repeated;
        }
        if (static_cast<int>(levels.size()) >= BookLimits::deepestPageTree) {
            return WalkEnd::TooDeep;
        }
        // Refuses on the claim alone, before the kids are copied.
        if (claimsMoreThan(item, BookLimits::pages)) {
            return WalkEnd::TooMany;
        }
        levels.push_back(Level{kids.getArrayAsVector(), 0});
        ancestors.push_back(item);
        return WalkEnd::Whole;
    };

    // The root alone, without kids, is the book's one page.
    if (const WalkEnd end = enter(root); end != WalkEnd::Whole) {
        return end;
    }
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.kids.size()) {
            levels.pop_back();
            ancestors.pop_back();
            continue;
        }
        // Copied out, and next advanced, before enter() runs: it may grow levels, which leaves the
        // level reference dangling.
        QPDFObjectHandle kid = level.kids[level.next++];
        if (const WalkEnd end = enter(kid); end != WalkEnd::Whole) {
            return end;
        }
    }
    // Only the root's count is compared with the pages visited; a missing one is accepted.
    QPDFObjectHandle count = root.getKey("/Count");
    return count.isInteger() && count.getIntValue() != pages ? WalkEnd::CountMismatch
                                                             : WalkEnd::Whole;
}

WalkEnd walkOutline(QPDF& file, const OutlineVisit& visit, const ObjectReader& read) {
    QPDFObjectHandle outlines = file.getRoot().getKey("/Outlines");
    if (!outlines.isDictionary()) {
        return WalkEnd::Whole;
    }
    // The entry to visit next at each depth.
    std::vector<QPDFObjectHandle> chain{outlines.getKey("/First")};
    std::set<QPDFObjGen> seen;
    long long entries = 0;
    bool cutShort = false;
    while (!chain.empty()) {
        QPDFObjectHandle reference = chain.back();
        // A repeated entry ends its row of siblings without an error, and the walk goes on one
        // depth up.
        if (reference.isIndirect() && !seen.insert(reference.getObjGen()).second) {
            chain.pop_back();
            continue;
        }
        QPDFObjectHandle item = read && reference.isIndirect() ? read(reference) : reference;
        if (!item.isDictionary()) {
            chain.pop_back();
            continue;
        }
        // Exactly outlineEntries entries are visited; one more ends the walk.
        if (entries++ == BookLimits::outlineEntries) {
            return WalkEnd::TooMany;
        }
        const int depth = static_cast<int>(chain.size()) - 1;
        visit(item, depth);
        // The sibling takes this entry's place before the child goes on top, so children are
        // visited first and the sibling follows once they are done.
        chain.back() = item.getKey("/Next");
        QPDFObjectHandle first = item.getKey("/First");
        // A reference is looked at when its turn comes, by the reader given.
        if (first.isIndirect() || first.isDictionary()) {
            // With a limit of 3, depths 0 to 2 are visited. Deeper children are left out, but the
            // rest of the outline is still walked.
            if (depth + 1 < BookLimits::deepestOutline) {
                chain.push_back(std::move(first));
            } else {
                cutShort = true;
            }
        }
    }
    return cutShort ? WalkEnd::TooDeep : WalkEnd::Whole;
}

}  // namespace library
