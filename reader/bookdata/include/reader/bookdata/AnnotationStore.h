#pragma once

// A tab's annotation document with the geometry of its drawn entries read out of it, page by
// page. The JSON stays the one document sent to the service; the geometry is derived from it and
// follows every change made through the store. A raw edit of the JSON (edit(), the mutable
// conversions) cannot be followed: the geometry is read again from the JSON before its next use.
#include <QPolygonF>
#include <QVector>
#include <cstddef>
#include <iosfwd>
#include <map>
#include <optional>
#include <string_view>

#include "reader/bookdata/AnnotationDocument.h"

namespace library {

// One entry of a page as painting and hit-testing need it.
struct DrawnAnnotation {
    AnnotationType type = AnnotationType::Other;
    std::size_t index = 0;    // its position in "data"
    int color = 0;            // as stored (see colorFromValue)
    PageRect box;             // "point": a rectangle's corners, a note's box
    QVector<PageRect> rects;  // a highlight's "point_data"
    QPolygonF stroke;         // an ink stroke's start, then its "draw_data"
    friend bool operator==(const DrawnAnnotation&, const DrawnAnnotation&) = default;
};

// The drawn entries of one page, in document order, and the positions of those that may lack a
// member painting adds (see AnnotationDocument.h): every one that lacks one is among them, and
// adding is done only where it is missing. They are no part of the geometry.
struct AnnotationPage {
    QVector<DrawnAnnotation> entries;
    QVector<std::size_t> lacking;
    friend bool operator==(const AnnotationPage& a, const AnnotationPage& b) {
        return a.entries == b.entries;
    }
};

// Every page's drawn entries, read from a document without changing it.
struct AnnotationPages {
    std::map<int, AnnotationPage> pages;

    static AnnotationPages read(const Json& document);
    friend bool operator==(const AnnotationPages&, const AnnotationPages&) = default;
};

class AnnotationStore {
public:
    AnnotationStore() = default;
    // Implicit, as the document it holds: a tab's document is replaced by assigning JSON.
    AnnotationStore(Json document);  // NOLINT(google-explicit-constructor)
    AnnotationStore& operator=(Json document);

    const Json& json() const noexcept { return document_; }
    operator const Json&() const noexcept { return document_; }  // NOLINT
    // The JSON for an edit the store cannot follow; the geometry is read again before its next
    // use. The reference must not be kept past the edit.
    Json& edit();
    operator Json&() { return edit(); }  // NOLINT
    Json& operator[](std::string_view key) { return edit()[key]; }
    const Json& operator[](std::string_view key) const { return document_[key]; }
    const Json& at(std::string_view key) const { return document_.at(key); }

    std::size_t size() const;
    // As AnnotationDocument's.
    std::size_t append(Json entry);
    bool removeAt(std::size_t index);
    // An entry's "color"; false when there is no entry at that position.
    bool setColor(std::size_t index, int color);
    // The entry for readings that add only missing empty members (readPoint and the like), which
    // change no geometry.
    Json& entryToRead(std::size_t index);
    std::optional<std::size_t> hitTest(int page, QPoint pointer, const PageMapping& map);

    // The page's drawn entries, for painting: the members painting reads are added to those that
    // lack them first, as a paint straight from the JSON would. Valid until the next change.
    const AnnotationPage& paintPage(int page);
    // The geometry as it is held, brought up to date with raw edits.
    const AnnotationPages& pages();

    friend bool operator==(const AnnotationStore& store, const Json& document) {
        return store.document_ == document;
    }
    friend std::ostream& operator<<(std::ostream& out, const AnnotationStore& store);

private:
    void bringUpToDate();

    Json document_;
    AnnotationPages pages_;
    bool stale_ = false;
};

}  // namespace library
