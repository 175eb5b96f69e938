#pragma once

// The annotation document of a book, without any widget: its entries as the service stores them,
// the colours they carry, and the reading, building, hit-testing and deleting of entries.
//
// A document is { "id_konten": text, "data": [ entries in the order they were made ] }. Every
// entry has "page" (0-based), "type" and "color"; the keys of each type are written in the order
// the service expects (ordered_json keeps the order they are first set in). Entries of a type
// the reader does not know are kept as they came and never read.
#include <QColor>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QVector>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "reader/bookdata/PageGeometry.h"

namespace library {

using Json = nlohmann::ordered_json;

enum class AnnotationType { Highlight, Rectangle, Ink, Notes, Other };

inline constexpr const char* kHighlightType = "HIGHLIGHT";
inline constexpr const char* kRectangleType = "RECTANGLE";
inline constexpr const char* kInkType = "INK";
inline constexpr const char* kNotesType = "NOTES";
// The colour every note entry carries.
inline constexpr int kNoteColor = 374470;

// Colours in documents are 24-bit values with red in the low byte, green in the next and blue in
// the third (65535 yellow, 255 red, 16711680 blue).
QColor colorFromValue(int value);
int colorValue(const QColor& color);

// The colours new annotations take, shared by every tab; the colour window changes them.
struct AnnotationColors {
    static constexpr int kDefaultHighlighterColor = 0x00FFFF;
    static constexpr int kDefaultRectangleColor = 0x0000FF;
    static constexpr int kDefaultPenColor = 0xFF0000;

    int HighlighterColor = kDefaultHighlighterColor;
    int RectangleColor = kDefaultRectangleColor;
    int PenColor = kDefaultPenColor;
    friend bool operator==(const AnnotationColors&, const AnnotationColors&) = default;
};

// A new annotation or copied-text document for a book: its content id and no entries. The id is
// escaped as JSON text, whatever characters it holds.
Json newReaderDocument(const std::string& id_konten);

// What a note holds besides its place.
struct NoteContent {
    std::string font;
    int size = 0;
    int font_color = 0;
    std::string date;
    std::string text;  // lines separated by CR LF
    std::string note_id;
    friend bool operator==(const NoteContent&, const NoteContent&) = default;
};

// Reading an entry. A number may come as a JSON number or as its decimal text ("5", "12.5"); a
// missing (or non-numeric) one reads as 0. Numbers are always written as numbers. The readers of
// "point", "point_data" and "draw_data" add the member they read when it is missing: an empty
// object or array, which then goes back to the service with the document.
AnnotationType annotationType(const Json& entry);
int entryPage(const Json& entry);
int entryColor(const Json& entry);
// "left", "top", "right", "bottom" of "point".
PageRect readPoint(Json& entry);
// "x", "y" of "point": where an ink stroke started.
QPointF readInkStart(Json& entry);
// The rectangles of a highlight, in page space.
QVector<PageRect> readPointData(Json& entry);
// The points of an ink stroke after its start, in page space.
QVector<QPointF> readDrawData(Json& entry);
NoteContent readNote(const Json& entry);
// The same readings without adding anything: a missing member reads as an empty one.
PageRect pointOf(const Json& entry);
QPointF inkStartOf(const Json& entry);
QVector<PageRect> pointDataOf(const Json& entry);
QVector<QPointF> drawDataOf(const Json& entry);
// Adds what painting the entry reads and lacks (see above); true when something was added.
bool addMissingMembers(Json& entry);

// Building entries, keys in the order they are written.
Json highlightEntry(int page, int color);
// One text rectangle of a highlight: its device rectangle (integers) to "draw_data", the same
// rectangle in page space to "point_data".
void addHighlightRect(Json& highlight, const QRect& device, const PageRect& page);
// "point" gains "left", "top", "right", "bottom" (after the start "x", "y" of an ink stroke).
void setBox(Json& entry, const PageRect& box);
Json rectangleEntry(int page, int color, const PageRect& box);
// An ink stroke as its button goes down: "point" holds only the start.
Json inkEntry(int page, int color, QPointF start);
void addInkPoint(Json& ink, QPointF point);
Json noteEntry(int page, const NoteContent& note, const PageRect& box);

// The device rectangle between two corners of a page rectangle, whichever way round they are.
QRect normalisedDeviceBox(const PageRect& box, const PageMapping& map);
// The device rectangle an entry's "point" covers, whichever way round its corners were stored:
// a rectangle dragged towards the upper left is hit like any other.
QRect hitBox(Json& entry, const PageMapping& map);
// The pointer is inside when left < x <= right and top < y <= bottom.
bool boxHolds(const QRect& box, QPoint pointer);

// The note icon's side in device pixels, whatever the zoom.
inline constexpr int kNoteIconSize = 48;
// The device pixels of the note icon: its top-left corner at ("left", "top") of the note's
// "point". A note is hit on its icon as well as in its box, so one with an empty box (or none)
// can still be opened and deleted.
QRect noteIconBox(Json& entry, const PageMapping& map);

// The entries of one document. The document must outlive this view of it.
class AnnotationDocument {
public:
    explicit AnnotationDocument(Json& document) : document_(document) {}

    std::size_t size() const;
    Json& entry(std::size_t index);
    // Appended to "data" (made an array first if the document has none); returns its position.
    std::size_t append(Json entry);
    // False when there is no entry at that position.
    bool removeAt(std::size_t index);
    // The first entry of the page, among the four drawn types, whose box (or a note's icon)
    // holds the pointer.
    std::optional<std::size_t> hitTest(int page, QPoint pointer, const PageMapping& map);

private:
    Json* entries();

    Json& document_;
};

}  // namespace library
