/*
 * Reads, builds, edits and hit-tests the JSON annotations of a book: an object whose "data" array
 * holds highlights, rectangles, ink strokes and notes. Reading is lenient, so a missing or
 * malformed number does not fail, and coordinates are held to a fixed range. The builders make
 * single entries; AnnotationDocument keeps them in order with the array index as their handle.
 * Read functions that take a mutable entry add the empty member they look for, while their const
 * counterparts leave the entry as it is.
 */
#include "reader/bookdata/AnnotationDocument.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "service/ServiceAnswer.h"

namespace library {

namespace {

// The member, or null when the object is none or lacks it; one lookup (a paint reads thousands).
const Json* member(const Json& object, std::string_view key) {
    if (!object.is_object()) {
        return nullptr;
    }
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// A page coordinate as the reader uses it. Pages measure a few thousand points; a document's wilder
// values are held to a range whose device pixels still fit an int at any zoom.
constexpr double kCoordinateLimit = 1e6;

// Infinity and NaN become 0 and must be caught before the clamp, which does not stop NaN. A value
// such as 25000000 is held to 1000000.
double coordinate(double value) {
    return std::isfinite(value) ? std::clamp(value, -kCoordinateLimit, kCoordinateLimit) : 0;
}

// A number of an entry as the service may send it: a JSON number or its decimal text ("5",
// "-2.5"). Anything else, including text that is not wholly a finite number, is none.
std::optional<double> numericValue(const Json& value) {
    double read = 0;
    if (value.is_number()) {
        read = value.get<double>();
    } else if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        const char* const end = text.data() + text.size();
        const auto [stop, error] = std::from_chars(text.data(), end, read);
        // The stop check refuses trailing text: "12pt" stops at the p and is none, as are "+5" and
        // " 5", since from_chars skips neither a plus nor a space.
        if (text.empty() || error != std::errc() || stop != end) {
            return std::nullopt;
        }
    } else {
        return std::nullopt;
    }
    // Still needed after from_chars, which accepts the texts "inf" and "nan".
    return std::isfinite(read) ? std::optional<double>(read) : std::nullopt;
}

double number(const Json& object, std::string_view key) {
    const Json* const value = member(object, key);
    const std::optional<double> read = value != nullptr ? numericValue(*value) : std::nullopt;
    return read ? coordinate(*read) : 0;
}

// Out-of-range values read as the nearest int: they name no page and a colour of their own.
int integer(const Json& object, std::string_view key) {
    const Json* const value = member(object, key);
    if (value == nullptr) {
        return 0;
    }
    constexpr auto kMin = std::numeric_limits<int>::min();
    constexpr auto kMax = std::numeric_limits<int>::max();
    // Asked before is_number_integer, which is also true for unsigned numbers: one above the range
    // of long long would turn negative there and end at the smallest int. Here 4294967295 gives
    // 2147483647.
    if (value->is_number_unsigned()) {
        return static_cast<int>(
            std::min<unsigned long long>(value->get<unsigned long long>(), kMax));
    }
    if (value->is_number_integer()) {
        return static_cast<int>(std::clamp<long long>(value->get<long long>(), kMin, kMax));
    }
    const std::optional<double> read = numericValue(*value);
    // Clamped before the cast, because converting a double outside the range of int is undefined.
    // The cast cuts the fraction: "5.9" gives 5 and -2.5 gives -2.
    return read ? static_cast<int>(std::clamp<double>(*read, kMin, kMax)) : 0;
}

// The member as the reader will use it: a missing (or null) one is added empty.
Json& memberAdded(Json& entry, const char* key, Json empty) {
    Json& member = entry[key];
    if (member.is_null()) {
        member = std::move(empty);
    }
    return member;
}

Json rectObject(const PageRect& rect) {
    return {{"left", rect.left}, {"top", rect.top}, {"right", rect.right}, {"bottom", rect.bottom}};
}

// One pass over the members: a paint reads thousands of rectangles.
PageRect rectOf(const Json& object) {
    // A side that is missing or not a number keeps the value PageRect starts with. The sides are
    // not put in order: left may be greater than right until normalisedDeviceBox sorts them.
    PageRect rect;
    if (!object.is_object()) {
        return rect;
    }
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::optional<double> read = numericValue(*it);
        if (!read) {
            continue;
        }
        const std::string& key = it.key();
        const double value = coordinate(*read);
        if (key == "left") {
            rect.left = value;
        } else if (key == "top") {
            rect.top = value;
        } else if (key == "right") {
            rect.right = value;
        } else if (key == "bottom") {
            rect.bottom = value;
        }
    }
    return rect;
}

Json entryStart(int page, const char* type) {
    Json entry = Json::object();
    entry["page"] = page;
    entry["type"] = type;
    return entry;
}

}  // namespace

// Red sits in the lowest byte, then green, then blue: 33023 is 255 + 128 * 256 and gives red 255,
// green 128, blue 0. Bits above the third byte are ignored.
QColor colorFromValue(int value) {
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

int colorValue(const QColor& color) {
    const QColor rgb = color.toRgb();
    return rgb.red() | (rgb.green() << 8) | (rgb.blue() << 16);
}

Json newReaderDocument(const std::string& id_konten) {
    Json document = Json::object();
    document["id_konten"] = id_konten;
    document["data"] = Json::array();
    return document;
}

// The text must match exactly. Whatever else is found, a non-object entry included, is Other,
// which hitTest passes over and addMissingMembers leaves unchanged.
AnnotationType annotationType(const Json& entry) {
    const Json* const value = member(entry, "type");
    if (value == nullptr || !value->is_string()) {
        return AnnotationType::Other;
    }
    const std::string& type = value->get_ref<const std::string&>();
    if (type == kHighlightType) {
        return AnnotationType::Highlight;
    }
    if (type == kRectangleType) {
        return AnnotationType::Rectangle;
    }
    if (type == kInkType) {
        return AnnotationType::Ink;
    }
    if (type == kNotesType) {
        return AnnotationType::Notes;
    }
    return AnnotationType::Other;
}

int entryPage(const Json& entry) {
    return integer(entry, "page");
}

int entryColor(const Json& entry) {
    return integer(entry, "color");
}

namespace {

const Json& memberOrNull(const Json& entry, std::string_view key) {
    static const Json none;
    const Json* const found = member(entry, key);
    return found != nullptr ? *found : none;
}

}  // namespace

PageRect pointOf(const Json& entry) {
    return rectOf(memberOrNull(entry, "point"));
}

QPointF inkStartOf(const Json& entry) {
    const Json& point = memberOrNull(entry, "point");
    return {number(point, "x"), number(point, "y")};
}

QVector<PageRect> pointDataOf(const Json& entry) {
    const Json& rects = memberOrNull(entry, "point_data");
    QVector<PageRect> read;
    if (rects.is_array()) {
        read.reserve(static_cast<qsizetype>(rects.size()));
        for (const Json& rect : rects) {
            read.append(rectOf(rect));
        }
    }
    return read;
}

QVector<QPointF> drawDataOf(const Json& entry) {
    const Json& points = memberOrNull(entry, "draw_data");
    QVector<QPointF> read;
    if (points.is_array()) {
        read.reserve(static_cast<qsizetype>(points.size()));
        for (const Json& point : points) {
            read.append({number(point, "x"), number(point, "y")});
        }
    }
    return read;
}

bool addMissingMembers(Json& entry) {
    if (!entry.is_object()) {
        return false;
    }
    const auto add = [&entry](const char* key, Json empty) {
        Json& value = entry[key];
        if (!value.is_null()) {
            return false;
        }
        value = std::move(empty);
        return true;
    };
    switch (annotationType(entry)) {
        case AnnotationType::Rectangle:
        case AnnotationType::Notes:
            return add("point", Json::object());
        case AnnotationType::Highlight:
            return add("point_data", Json::array());
        case AnnotationType::Ink: {
            // Run as its own statement so that both members are added: in one || expression with
            // point first, draw_data would be skipped whenever point had been missing.
            const bool point = add("point", Json::object());
            return add("draw_data", Json::array()) || point;
        }
        case AnnotationType::Other:
            break;
    }
    return false;
}

PageRect readPoint(Json& entry) {
    memberAdded(entry, "point", Json::object());
    return pointOf(entry);
}

QPointF readInkStart(Json& entry) {
    memberAdded(entry, "point", Json::object());
    return inkStartOf(entry);
}

QVector<PageRect> readPointData(Json& entry) {
    memberAdded(entry, "point_data", Json::array());
    return pointDataOf(entry);
}

QVector<QPointF> readDrawData(Json& entry) {
    memberAdded(entry, "draw_data", Json::array());
    return drawDataOf(entry);
}

NoteContent readNote(const Json& entry) {
    if (!entry.is_object()) {
        return {};
    }
    // The order must match the fields of NoteContent. Several are read as text, so a swap could
    // compile and mix them up silently.
    return {answerText(entry, "font"), integer(entry, "size"),    integer(entry, "font_color"),
            answerText(entry, "date"), answerText(entry, "text"), answerText(entry, "note_id")};
}

Json highlightEntry(int page, int color) {
    Json entry = entryStart(page, kHighlightType);
    entry["color"] = color;
    return entry;
}

// Stores the rectangle twice, in device pixels in draw_data and in page coordinates in point_data,
// one item to each per call. highlightEntry creates neither array; push_back turns the null from
// the index operator into one.
void addHighlightRect(Json& highlight, const QRect& device, const PageRect& page) {
    // The far edges are left + width and top + height, one more than QRect::right() and bottom()
    // report: left 10 with width 5 gives 15, not 14.
    highlight["draw_data"].push_back({{"left", device.left()},
                                      {"top", device.top()},
                                      {"right", device.left() + device.width()},
                                      {"bottom", device.top() + device.height()}});
    highlight["point_data"].push_back(rectObject(page));
}

void setBox(Json& entry, const PageRect& box) {
    Json& point = entry["point"];
    point["left"] = box.left;
    point["top"] = box.top;
    point["right"] = box.right;
    point["bottom"] = box.bottom;
}

Json rectangleEntry(int page, int color, const PageRect& box) {
    Json entry = entryStart(page, kRectangleType);
    entry["color"] = color;
    entry["point"] = rectObject(box);
    return entry;
}

Json inkEntry(int page, int color, QPointF start) {
    Json entry = entryStart(page, kInkType);
    entry["color"] = color;
    entry["point"] = {{"x", start.x()}, {"y", start.y()}};
    return entry;
}

void addInkPoint(Json& ink, QPointF point) {
    ink["draw_data"].push_back({{"x", point.x()}, {"y", point.y()}});
}

Json noteEntry(int page, const NoteContent& note, const PageRect& box) {
    Json entry = entryStart(page, kNotesType);
    entry["note_id"] = note.note_id;
    entry["color"] = kNoteColor;
    entry["font"] = note.font;
    entry["size"] = note.size;
    entry["font_color"] = note.font_color;
    entry["date"] = note.date;
    entry["text"] = note.text;
    entry["point"] = rectObject(box);
    return entry;
}

QRect hitBox(Json& entry, const PageMapping& map) {
    return normalisedDeviceBox(readPoint(entry), map);
}

// Corners are rounded to device pixels and then sorted, as a box may be stored from either side
// and the mapping may flip an axis. Corners landing on (50, 80) and (20, 30) give deviceRect the
// edges 20, 30, 50, 80.
QRect normalisedDeviceBox(const PageRect& box, const PageMapping& map) {
    const QPoint first = map.toDevice({box.left, box.top}).toPoint();
    const QPoint second = map.toDevice({box.right, box.bottom}).toPoint();
    return deviceRect(std::min(first.x(), second.x()), std::min(first.y(), second.y()),
                      std::max(first.x(), second.x()), std::max(first.y(), second.y()));
}

// The left and top edges are outside, the right and bottom ones inside: a box with left 10 and
// width 5 holds x from 11 to 15.
bool boxHolds(const QRect& box, QPoint pointer) {
    return box.left() < pointer.x() && pointer.x() <= box.left() + box.width() &&
           box.top() < pointer.y() && pointer.y() <= box.top() + box.height();
}

QRect noteIconBox(Json& entry, const PageMapping& map) {
    const PageRect box = readPoint(entry);
    return {map.toDevice({box.left, box.top}).toPoint(), QSize(kNoteIconSize, kNoteIconSize)};
}

Json* AnnotationDocument::entries() {
    if (!document_.is_object()) {
        return nullptr;
    }
    const auto found = document_.find("data");
    return found == document_.end() || !found->is_array() ? nullptr : &*found;
}

std::size_t AnnotationDocument::size() const {
    if (!document_.is_object()) {
        return 0;
    }
    const auto found = document_.find("data");
    return found == document_.end() || !found->is_array() ? 0 : found->size();
}

Json& AnnotationDocument::entry(std::size_t index) {
    Json* const data = entries();
    if (data == nullptr) {
        throw std::out_of_range("dokumen anotasi tanpa \"data\"");
    }
    // A bad index throws the JSON library's own out_of_range, which is not a std::out_of_range; a
    // handler for std::exception catches both.
    return data->at(index);
}

std::size_t AnnotationDocument::append(Json entry) {
    // A "data" of another type is replaced by an empty array, and a null document becomes an
    // object here.
    if (entries() == nullptr) {
        document_["data"] = Json::array();
    }
    Json& data = *entries();
    data.push_back(std::move(entry));
    return data.size() - 1;
}

bool AnnotationDocument::removeAt(std::size_t index) {
    Json* const data = entries();
    if (data == nullptr || index >= data->size()) {
        return false;
    }
    // Later entries move down by one: after index 2 is removed, the former index 3 is 2, so
    // indexes held elsewhere must be adjusted or looked up again.
    data->erase(data->begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

// Returns the first match in array order, so where annotations overlap the one appended earlier
// wins. Entries are not const here because hitBox adds an empty "point" to one that lacks it.
std::optional<std::size_t> AnnotationDocument::hitTest(int page, QPoint pointer,
                                                       const PageMapping& map) {
    Json* const data = entries();
    if (data == nullptr) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < data->size(); ++i) {
        Json& candidate = (*data)[i];
        // The type is tested before the box: it keeps non-object entries away from readPoint,
        // where the index operator would throw.
        if (annotationType(candidate) == AnnotationType::Other || entryPage(candidate) != page) {
            continue;
        }
        if (boxHolds(hitBox(candidate, map), pointer)) {
            return i;
        }
        // The icon has a fixed pixel size and can reach beyond a small or zoomed-out note box, so
        // it is tested too.
        if (annotationType(candidate) == AnnotationType::Notes &&
            noteIconBox(candidate, map).contains(pointer)) {
            return i;
        }
    }
    return std::nullopt;
}

}  // namespace library
