/*
 * Keeps an annotation document as JSON beside a per-page index of the entries that can be drawn,
 * so painting a page need not go through the whole document. Each index record carries its entry's
 * position in the "data" array, and that position ties the two together. Appending, removing and
 * recolouring update both at once, while edit() hands out the JSON and marks the index stale. A
 * stale index is left alone until paintPage() or pages() rebuilds it from the JSON.
 */
#include "reader/bookdata/AnnotationStore.h"

#include <algorithm>
#include <ostream>

namespace library {

namespace {

// Points into the document itself. A document that is no object, or whose "data" is absent or no
// array, gives null, which callers treat as having no entries.
const Json* dataOf(const Json& document) {
    if (!document.is_object()) {
        return nullptr;
    }
    const auto found = document.find("data");
    return found == document.end() || !found->is_array() ? nullptr : &*found;
}

// A member that is present but null counts as missing.
bool lacks(const Json& entry, std::string_view key) {
    const auto found = entry.find(key);
    return found == entry.end() || found->is_null();
}

// Whether painting the entry would add a member to it (see addMissingMembers).
bool lacksPaintedMembers(const Json& entry, AnnotationType type) {
    switch (type) {
        case AnnotationType::Rectangle:
        case AnnotationType::Notes:
            return lacks(entry, "point");
        case AnnotationType::Highlight:
            return lacks(entry, "point_data");
        case AnnotationType::Ink:
            return lacks(entry, "point") || lacks(entry, "draw_data");
        case AnnotationType::Other:
            break;
    }
    return false;
}

std::optional<DrawnAnnotation> drawnAnnotation(const Json& entry, std::size_t index) {
    const AnnotationType type = annotationType(entry);
    if (type == AnnotationType::Other) {
        return std::nullopt;
    }
    DrawnAnnotation drawn{type, index, entryColor(entry), pointOf(entry), {}, {}};
    if (type == AnnotationType::Highlight) {
        drawn.rects = pointDataOf(entry);
    } else if (type == AnnotationType::Ink) {
        // The stroke is the start point followed by the moves, so three moves give four points.
        const QVector<QPointF> moves = drawDataOf(entry);
        drawn.stroke.reserve(moves.size() + 1);
        drawn.stroke.append(inkStartOf(entry));
        drawn.stroke.append(moves);
    }
    return drawn;
}

// Adds the entry at `index` (after every entry already held) to its page.
void addEntry(AnnotationPages& pages, const Json& entry, std::size_t index) {
    std::optional<DrawnAnnotation> drawn = drawnAnnotation(entry, index);
    if (!drawn) {
        return;
    }
    // Reached only for a drawn type, so a page enters the map only with an entry to hold;
    // removeAt() keeps to the same rule.
    AnnotationPage& page = pages.pages[entryPage(entry)];
    if (lacksPaintedMembers(entry, drawn->type)) {
        page.lacking.append(index);
    }
    page.entries.append(std::move(*drawn));
}

const AnnotationPage& emptyPage() {
    static const AnnotationPage none;
    return none;
}

}  // namespace

AnnotationPages AnnotationPages::read(const Json& document) {
    AnnotationPages read;
    const Json* const data = dataOf(document);
    if (data != nullptr) {
        for (std::size_t i = 0; i < data->size(); ++i) {
            addEntry(read, (*data)[i], i);
        }
    }
    return read;
}

// The index is read from document_, not from the moved-from parameter, so document_ has to be
// declared before pages_ in the class.
AnnotationStore::AnnotationStore(Json document)
    : document_(std::move(document)), pages_(AnnotationPages::read(document_)) {}

AnnotationStore& AnnotationStore::operator=(Json document) {
    document_ = std::move(document);
    pages_ = AnnotationPages::read(document_);
    stale_ = false;
    return *this;
}

// Fetch the reference again for each round of edits: once the index has been rebuilt, a change
// made through an older reference goes unnoticed.
Json& AnnotationStore::edit() {
    stale_ = true;
    return document_;
}

void AnnotationStore::bringUpToDate() {
    if (stale_) {
        pages_ = AnnotationPages::read(document_);
        stale_ = false;
    }
}

std::size_t AnnotationStore::size() const {
    const Json* const data = dataOf(document_);
    return data == nullptr ? 0 : data->size();
}

std::size_t AnnotationStore::append(Json entry) {
    const std::size_t index = AnnotationDocument(document_).append(std::move(entry));
    // A stale index is skipped because its rebuild will pick up the new entry anyway.
    if (!stale_) {
        addEntry(pages_, document_["data"][index], index);
    }
    return index;
}

bool AnnotationStore::removeAt(std::size_t index) {
    if (!AnnotationDocument(document_).removeAt(index)) {
        return false;
    }
    if (stale_) {
        return true;
    }
    // Later entries move up one place.
    const auto follow = [index](std::size_t& position) {
        if (position > index) {
            --position;
        }
    };
    for (auto& [number, page] : pages_.pages) {
        // The removed record must go before the others shift: with positions 1, 2, 3 and index 2,
        // shifting first would leave 1, 2, 2 and drop both of the last two.
        page.entries.removeIf(
            [index](const DrawnAnnotation& drawn) { return drawn.index == index; });
        page.lacking.removeAll(index);
        for (DrawnAnnotation& drawn : page.entries) {
            follow(drawn.index);
        }
        for (std::size_t& position : page.lacking) {
            follow(position);
        }
    }
    // A page left without entries is erased, as a fresh read would not have created it.
    std::erase_if(pages_.pages, [](const auto& page) { return page.second.entries.isEmpty(); });
    return true;
}

bool AnnotationStore::setColor(std::size_t index, int color) {
    // The size check comes first: it is zero unless "data" is an array, so the subscripts below
    // never create a member or run past the end.
    if (index >= size() || !document_["data"][index].is_object()) {
        return false;
    }
    Json& entry = document_["data"][index];
    entry["color"] = color;
    if (stale_) {
        return true;
    }
    const auto page = pages_.pages.find(entryPage(entry));
    if (page != pages_.pages.end()) {
        for (DrawnAnnotation& drawn : page->second.entries) {
            if (drawn.index == index) {
                drawn.color = color;
            }
        }
    }
    return true;
}

// Does not mark the index stale, so use the result for reading only and make changes through
// edit().
Json& AnnotationStore::entryToRead(std::size_t index) {
    return AnnotationDocument(document_).entry(index);
}

std::optional<std::size_t> AnnotationStore::hitTest(int page, QPoint pointer,
                                                    const PageMapping& map) {
    return AnnotationDocument(document_).hitTest(page, pointer, map);
}

const AnnotationPage& AnnotationStore::paintPage(int page) {
    bringUpToDate();
    const auto found = pages_.pages.find(page);
    if (found == pages_.pages.end()) {
        return emptyPage();
    }
    AnnotationPage& held = found->second;
    if (!held.lacking.isEmpty()) {
        // Fills the gaps in the JSON on the page's first painting; clearing the list afterwards
        // spares later paintings the work.
        Json& data = document_["data"];
        for (const std::size_t index : std::as_const(held.lacking)) {
            addMissingMembers(data[index]);
        }
        held.lacking.clear();
    }
    return held;
}

const AnnotationPages& AnnotationStore::pages() {
    bringUpToDate();
    return pages_;
}

std::ostream& operator<<(std::ostream& out, const AnnotationStore& store) {
    return out << store.json().dump();
}

}  // namespace library
