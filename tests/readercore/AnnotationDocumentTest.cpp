// The annotation document without a screen: each entry type written and read back key by key,
// entries of unknown types left alone, the members reading adds, the colour values, the hit test
// and deleting by position.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "reader/bookdata/AnnotationDocument.h"

namespace library::testing {
namespace {

std::vector<std::string> keysOf(const Json& object) {
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it) {
        keys.push_back(it.key());
    }
    return keys;
}

// A page of 400 x 600 points shown at 1.5 pixels a point from (10, 20).
const PageMapping kMap{{10, 20}, 1.5, 600};

TEST(AnnotationColors, ValuesHoldRedInTheLowByteBothWays) {
    struct Case {
        int value;
        QColor color;
    };
    const std::vector<Case> cases = {
        {65535, QColor(255, 255, 0)},
        {255, QColor(255, 0, 0)},
        {16711680, QColor(0, 0, 255)},
        {446675, QColor(0xD3, 0xD0, 0x06)},
        {12382963, QColor(0xF3, 0xF2, 0xBC)},
        {7727856, QColor(0xF0, 0xEA, 0x75)},
        {0, QColor(0, 0, 0)},
        {0xFFFFFF, QColor(255, 255, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(colorFromValue(c.value), c.color);
        EXPECT_EQ(colorValue(c.color), c.value);
    }
    const AnnotationColors defaults;
    EXPECT_EQ(colorFromValue(defaults.HighlighterColor), QColor(Qt::yellow));
    EXPECT_EQ(colorFromValue(defaults.RectangleColor), QColor(Qt::red));
    EXPECT_EQ(colorFromValue(defaults.PenColor), QColor(Qt::blue));
}

// Each entry is compared with its text as the service stores it, keys in order, once as written
// and again after every reading: reading a complete entry leaves it exactly as it was.
TEST(AnnotationEntries, EachTypeIsWrittenInItsKeyOrderAndReadBack) {
    // HIGHLIGHT: two text rectangles, then the box.
    Json highlight = highlightEntry(3, 65535);
    addHighlightRect(highlight, QRect(12, 40, 100, 18), {1.5, 580.25, 68.0, 568.5});
    addHighlightRect(highlight, QRect(12, 60, 50, 18), {1.5, 567.0, 35.0, 555.0});
    setBox(highlight, {1.0, 581.0, 70.0, 554.0});
    const std::string highlightText =
        R"({"page":3,"type":"HIGHLIGHT","color":65535,)"
        R"("draw_data":[{"left":12,"top":40,"right":112,"bottom":58},)"
        R"({"left":12,"top":60,"right":62,"bottom":78}],)"
        R"("point_data":[{"left":1.5,"top":580.25,"right":68.0,"bottom":568.5},)"
        R"({"left":1.5,"top":567.0,"right":35.0,"bottom":555.0}],)"
        R"("point":{"left":1.0,"top":581.0,"right":70.0,"bottom":554.0}})";
    EXPECT_EQ(highlight.dump(), highlightText);
    EXPECT_EQ(annotationType(highlight), AnnotationType::Highlight);
    EXPECT_EQ(entryPage(highlight), 3);
    EXPECT_EQ(entryColor(highlight), 65535);
    EXPECT_EQ(readPointData(highlight),
              (QVector<PageRect>{{1.5, 580.25, 68.0, 568.5}, {1.5, 567.0, 35.0, 555.0}}));
    EXPECT_EQ(readPoint(highlight), (PageRect{1.0, 581.0, 70.0, 554.0}));
    EXPECT_EQ(highlight.dump(), highlightText);

    // RECTANGLE: the corners as dragged, the end above and left of the start.
    Json rectangle = rectangleEntry(0, 255, {200.5, 100.0, 50.0, 300.75});
    const std::string rectangleText =
        R"({"page":0,"type":"RECTANGLE","color":255,)"
        R"("point":{"left":200.5,"top":100.0,"right":50.0,"bottom":300.75}})";
    EXPECT_EQ(rectangle.dump(), rectangleText);
    EXPECT_EQ(annotationType(rectangle), AnnotationType::Rectangle);
    EXPECT_EQ(readPoint(rectangle), (PageRect{200.5, 100.0, 50.0, 300.75}));
    EXPECT_EQ(rectangle.dump(), rectangleText);

    // INK: the start, points as the pointer moved, then the box after the start in "point".
    Json ink = inkEntry(1, 16711680, {10.0, 20.0});
    addInkPoint(ink, {11.0, 21.5});
    addInkPoint(ink, {15.0, 18.0});
    setBox(ink, {10.0, 21.5, 15.0, 18.0});
    const std::string inkText =
        R"({"page":1,"type":"INK","color":16711680,)"
        R"("point":{"x":10.0,"y":20.0,"left":10.0,"top":21.5,"right":15.0,"bottom":18.0},)"
        R"("draw_data":[{"x":11.0,"y":21.5},{"x":15.0,"y":18.0}]})";
    EXPECT_EQ(ink.dump(), inkText);
    EXPECT_EQ(annotationType(ink), AnnotationType::Ink);
    EXPECT_EQ(readInkStart(ink), QPointF(10.0, 20.0));
    EXPECT_EQ(readDrawData(ink), (QVector<QPointF>{{11.0, 21.5}, {15.0, 18.0}}));
    EXPECT_EQ(readPoint(ink), (PageRect{10.0, 21.5, 15.0, 18.0}));
    EXPECT_EQ(ink.dump(), inkText);

    // NOTES.
    const NoteContent content{"Noto Sans", 12, 255, "24/06/26", "baris satu\r\nbaris \"dua\"", ""};
    Json note = noteEntry(2, content, {30.0, 500.0, 67.5, 462.5});
    const std::string noteText =
        R"({"page":2,"type":"NOTES","note_id":"","color":374470,"font":"Noto Sans",)"
        R"("size":12,"font_color":255,"date":"24/06/26",)"
        R"("text":"baris satu\r\nbaris \"dua\"",)"
        R"("point":{"left":30.0,"top":500.0,"right":67.5,"bottom":462.5}})";
    EXPECT_EQ(note.dump(), noteText);
    EXPECT_EQ(annotationType(note), AnnotationType::Notes);
    EXPECT_EQ(readNote(note), content);
    EXPECT_EQ(entryColor(note), kNoteColor);
    EXPECT_EQ(readPoint(note), (PageRect{30.0, 500.0, 67.5, 462.5}));
    EXPECT_EQ(note.dump(), noteText);
}

TEST(AnnotationEntries, ReadingAddsWhatIsMissingAndMissingNumbersReadAsZero) {
    struct Case {
        std::string name;
        std::string entry;
        std::string afterReading;
    };
    const std::vector<Case> cases = {
        {"a highlight without rectangles gains an empty point_data",
         R"({"page":0,"type":"HIGHLIGHT","color":65535,"point":{"left":1,"top":2,"right":3,"bottom":4}})",
         R"({"page":0,"type":"HIGHLIGHT","color":65535,"point":{"left":1,"top":2,"right":3,"bottom":4},"point_data":[]})"},
        {"an ink stroke without points gains an empty draw_data",
         R"({"page":0,"type":"INK","color":1,"point":{"x":5,"y":6}})",
         R"({"page":0,"type":"INK","color":1,"point":{"x":5,"y":6},"draw_data":[]})"},
        {"an entry without point gains an empty one",
         R"({"page":0,"type":"HIGHLIGHT","color":1,"point_data":[]})",
         R"({"page":0,"type":"HIGHLIGHT","color":1,"point_data":[],"point":{}})"},
        {"a null point becomes an empty one",
         R"({"page":0,"type":"INK","point":null,"draw_data":[]})",
         R"({"page":0,"type":"INK","point":{},"draw_data":[]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json entry = Json::parse(c.entry);
        readPoint(entry);
        if (annotationType(entry) == AnnotationType::Highlight) {
            readPointData(entry);
        } else {
            readInkStart(entry);
            readDrawData(entry);
        }
        EXPECT_EQ(entry, Json::parse(c.afterReading));
    }

    Json sparse = Json::parse(
        R"({"type":"NOTES","point":{"left":"tujuh","top":null},"size":"big","font_color":2.9})");
    EXPECT_EQ(entryPage(sparse), 0);
    EXPECT_EQ(entryColor(sparse), 0);
    EXPECT_EQ(readPoint(sparse), (PageRect{0, 0, 0, 0}));
    const NoteContent note = readNote(sparse);
    EXPECT_EQ(note.size, 0);
    EXPECT_EQ(note.font_color, 2);
    EXPECT_TRUE(note.text.empty());
    Json points = Json::parse(R"({"type":"INK","draw_data":[{"x":1},{"y":2},{}]})");
    EXPECT_EQ(readDrawData(points), (QVector<QPointF>{{1, 0}, {0, 2}, {0, 0}}));
}

// A service may send numbers as their decimal text; they read as the numbers, while text that is
// not wholly a number keeps reading as 0. Reading leaves the text in the document as it came.
TEST(AnnotationEntries, NumbersGivenAsTextReadAsNumbers) {
    constexpr int kMax = std::numeric_limits<int>::max();
    struct Case {
        std::string name;
        std::string entry;
        int page;
        int color;
        PageRect point;
    };
    const std::vector<Case> cases = {
        {"page as text", R"({"page":"5","type":"RECTANGLE","color":255})", 5, 255, {}},
        {"colour as text", R"({"page":1,"type":"RECTANGLE","color":"65535"})", 1, 65535, {}},
        {"box corners as text",
         R"({"page":0,"point":{"left":"10.5","top":"600","right":"-2","bottom":"1e2"}})",
         0,
         0,
         {10.5, 600, -2, 100}},
        {"fractions as text read as the numbers would",
         R"({"page":"2.9","color":"-3.5"})",
         2,
         -3,
         {}},
        {"text out of range as the numbers would",
         R"({"page":"1e300","point":{"left":"-1e300","top":"4e6"}})",
         kMax,
         0,
         {-1e6, 1e6, 0, 0}},
        {"text that is no number",
         R"({"page":"abc","color":"abc","point":{"left":"abc"}})",
         0,
         0,
         {}},
        {"text that is only partly a number",
         R"({"page":"5 ","color":"12px","point":{"left":" 5","top":"0x10","right":"+3","bottom":""}})",
         0,
         0,
         {}},
        {"text of no finite number",
         R"({"page":"nan","color":"inf","point":{"left":"1e999","top":"-infinity"}})",
         0,
         0,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json entry = Json::parse(c.entry);
        EXPECT_EQ(entryPage(entry), c.page);
        EXPECT_EQ(entryColor(entry), c.color);
        EXPECT_EQ(readPoint(entry), c.point);
        // Only the missing "point" reading adds; the texts stay.
        Json expected = Json::parse(c.entry);
        if (!expected.contains("point")) {
            expected["point"] = Json::object();
        }
        EXPECT_EQ(entry, expected);
    }

    Json note = Json::parse(
        R"({"page":"0","type":"NOTES","note_id":"","color":"374470","font":"Noto Sans",)"
        R"("size":"12","font_color":"255","date":"1/1/26","text":"A"})");
    EXPECT_EQ(readNote(note), (NoteContent{"Noto Sans", 12, 255, "1/1/26", "A", ""}));
    EXPECT_EQ(entryColor(note), kNoteColor);
    Json ink =
        Json::parse(R"({"page":"0","type":"INK","color":"255","point":{"x":"10","y":"20.5"},)"
                    R"("draw_data":[{"x":"11","y":"abc"},{"x":12,"y":"-3"}]})");
    EXPECT_EQ(readInkStart(ink), QPointF(10, 20.5));
    EXPECT_EQ(readDrawData(ink), (QVector<QPointF>{{11, 0}, {12, -3}}));
    Json highlight =
        Json::parse(R"({"page":"0","type":"HIGHLIGHT","color":"65535",)"
                    R"("point_data":[{"left":"1","top":"9","right":"5","bottom":"2"}]})");
    EXPECT_EQ(readPointData(highlight), (QVector<PageRect>{{1, 9, 5, 2}}));

    // The page and box as text place the entry: hit on page 5 only, at its box.
    // Device box at kMap: (40, 320) - (100, 380).
    Json document = newReaderDocument("b-1");
    AnnotationDocument entries(document);
    entries.append(
        Json::parse(R"({"page":"5","type":"RECTANGLE","color":"255",)"
                    R"("point":{"left":"20","top":"400","right":"60","bottom":"360"}})"));
    EXPECT_EQ(entries.hitTest(5, {80, 350}, kMap), std::optional<std::size_t>(0));
    EXPECT_EQ(entries.hitTest(0, {80, 350}, kMap), std::nullopt);
    EXPECT_EQ(entries.hitTest(5, {101, 350}, kMap), std::nullopt);
}

TEST(AnnotationDocuments, UnknownTypesAreNeverReadHitOrChanged) {
    const std::string text =
        R"({"id_konten":"b-1","data":[)"
        R"({"page":0,"type":"STAMP","color":5,"shape":{"r":2}},)"
        R"({"page":0,"type":"RECTANGLE","color":255,"point":{"left":0,"top":600,"right":400,"bottom":0}},)"
        R"({"page":0,"note":"no type at all"},)"
        R"(17,)"
        R"({"page":0,"type":"STAMP","point":{"left":0,"top":600,"right":400,"bottom":0}}]})";
    Json document = Json::parse(text);
    AnnotationDocument entries(document);
    // The page-filling rectangle is hit; the stamp with the same box before it is not.
    EXPECT_EQ(entries.hitTest(0, {100, 100}, kMap), std::optional<std::size_t>(1));
    entries.removeAt(1);
    EXPECT_EQ(entries.hitTest(0, {100, 100}, kMap), std::nullopt);
    // Only the rectangle is gone; the rest stays byte for byte, the stamp's box unread.
    EXPECT_EQ(document.dump(),
              R"({"id_konten":"b-1","data":[)"
              R"({"page":0,"type":"STAMP","color":5,"shape":{"r":2}},)"
              R"({"page":0,"note":"no type at all"},)"
              R"(17,)"
              R"({"page":0,"type":"STAMP","point":{"left":0,"top":600,"right":400,"bottom":0}}]})");
}

TEST(AnnotationDocuments, HitTestTakesTheFirstEntryOfThePageWhoseNormalisedBoxHoldsThePointer) {
    // Device boxes at kMap: page (x, y) -> (10 + 1.5 x, 20 + 1.5 (600 - y)).
    Json document = newReaderDocument("b-1");
    AnnotationDocument entries(document);
    // Device (40, 320) - (100, 380), on page 1 only.
    entries.append(rectangleEntry(1, 255, {20, 400, 60, 360}));
    // The same box on page 0, dragged from the lower right to the upper left.
    entries.append(rectangleEntry(0, 255, {60, 360, 20, 400}));
    // A note overlapping it further right: device (70, 320) - (145, 395).
    entries.append(noteEntry(0, {}, {40, 400, 90, 350}));
    struct Case {
        QPoint pointer;
        int page;
        std::optional<std::size_t> hit;
    };
    const std::vector<Case> cases = {
        {{41, 321}, 0, 1},             // just inside the top-left corner
        {{40, 330}, 0, std::nullopt},  // on the left edge: outside
        {{100, 380}, 0, 1},            // the bottom-right corner: inside
        {{101, 350}, 0, 2},            // right of it, in the note
        {{80, 350}, 0, 1},             // in both: the first
        {{80, 350}, 1, 0},             // the other page's own entry
        {{120, 350}, 1, std::nullopt},
        {{145, 395}, 0, 2},
        {{146, 395}, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pointer.x()) + "," + std::to_string(c.pointer.y()));
        EXPECT_EQ(entries.hitTest(c.page, c.pointer, kMap), c.hit);
    }
    EXPECT_EQ(hitBox(entries.entry(1), kMap), QRect(40, 320, 60, 60));
    // A highlight without rectangles is hit through its box, and gains only the box it read.
    Json bare = highlightEntry(2, 65535);
    setBox(bare, {0, 600, 100, 500});
    entries.append(bare);
    EXPECT_EQ(entries.hitTest(2, {50, 50}, kMap), std::optional<std::size_t>(3));
    EXPECT_EQ(keysOf(entries.entry(3)),
              (std::vector<std::string>{"page", "type", "color", "point"}));
}

// The note icon is drawn at the note's point whatever its box; a note is hit there too, so one
// whose box is empty, flat or missing can still be opened and deleted.
TEST(AnnotationDocuments, ANoteIsHitOnItsIconAsWellAsInItsBox) {
    // Device points at kMap: page (x, y) -> (10 + 1.5 x, 20 + 1.5 (600 - y)).
    Json document = newReaderDocument("b-1");
    AnnotationDocument entries(document);
    // Empty box at device (160, 170): the icon covers (160, 170) - (207, 217).
    entries.append(noteEntry(0, {}, {100, 500, 100, 500}));
    // No width: the icon at (310, 320).
    entries.append(noteEntry(0, {}, {200, 400, 200, 300}));
    // No box at all: "point" reads as (0, 0), the page's lower-left corner, device (10, 920).
    Json boxless = noteEntry(0, {}, {});
    boxless.erase("point");
    entries.append(boxless);
    // A rectangle with an empty box has no icon: never hit.
    entries.append(rectangleEntry(0, 255, {400, 500, 400, 500}));
    // A note of the full 50 x 50 box at (460, 170): hit in its box beyond the icon's 48 pixels.
    entries.append(noteEntry(0, {}, {300, 500, 350, 450}));
    // A rectangle over the first note's icon, made after it.
    entries.append(rectangleEntry(0, 255, {90, 510, 140, 470}));
    struct Case {
        const char* name;
        QPoint pointer;
        int page;
        std::optional<std::size_t> hit;
    };
    const std::vector<Case> cases = {
        {"the empty box's icon, its top-left pixel", {160, 170}, 0, 0},
        {"the empty box's icon, its bottom-right pixel", {207, 217}, 0, 0},
        {"right of the icon: the rectangle made after it", {208, 200}, 0, 5},
        {"left of the icon: the rectangle", {159, 200}, 0, 5},
        {"below the icon and the rectangle", {180, 218}, 0, std::nullopt},
        {"the flat box's icon", {330, 360}, 0, 1},
        {"the boxless note's icon", {30, 940}, 0, 2},
        {"another page", {30, 940}, 1, std::nullopt},
        {"the rectangle's empty box", {610, 170}, 0, std::nullopt},
        {"the full box beyond its icon", {509, 244}, 0, 4},
        {"the full box's icon, its top-left pixel", {460, 170}, 0, 4},
        {"beyond both", {511, 246}, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(entries.hitTest(c.page, c.pointer, kMap), c.hit);
    }
    EXPECT_EQ(noteIconBox(entries.entry(0), kMap), QRect(160, 170, 48, 48));
    // The boxless note read its box as reading does: an empty "point" added.
    EXPECT_EQ(entries.entry(2)["point"], Json::object());
}

TEST(AnnotationDocuments, RemovingByPositionLeavesTheOthersInOrder) {
    Json document = newReaderDocument("b-1");
    AnnotationDocument entries(document);
    for (int page = 0; page < 4; ++page) {
        EXPECT_EQ(entries.append(rectangleEntry(page, 255, {})), static_cast<std::size_t>(page));
    }
    EXPECT_TRUE(entries.removeAt(1));
    EXPECT_FALSE(entries.removeAt(3));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entryPage(entries.entry(0)), 0);
    EXPECT_EQ(entryPage(entries.entry(1)), 2);
    EXPECT_EQ(entryPage(entries.entry(2)), 3);

    // A document without "data" reads as empty and gains the array with its first entry.
    Json bare = Json::parse(R"({"id_konten":"x"})");
    AnnotationDocument none(bare);
    EXPECT_EQ(none.size(), 0u);
    EXPECT_FALSE(none.removeAt(0));
    EXPECT_EQ(none.hitTest(0, {1, 1}, kMap), std::nullopt);
    EXPECT_THROW(none.entry(0), std::out_of_range);
    none.append(rectangleEntry(0, 1, {}));
    EXPECT_EQ(bare.dump(), R"({"id_konten":"x","data":[{"page":0,"type":"RECTANGLE","color":1,)"
                           R"("point":{"left":0.0,"top":0.0,"right":0.0,"bottom":0.0}}]})");
}

// A saved document is the service's: numbers beyond what a page or a colour can be read as the
// nearest usable value, and a box far off the page still maps to device pixels and is hit.
TEST(AnnotationDocuments, NumbersOutOfRangeReadAsTheNearestUsableValue) {
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    struct Case {
        std::string entry;
        int page;
        int color;
    };
    const std::vector<Case> cases = {
        {R"({"page":1e300,"color":-1e300})", kMax, kMin},
        {R"({"page":4294967297,"color":-4294967297})", kMax, kMin},
        {R"({"page":18446744073709551615,"color":2.5})", kMax, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const Json entry = Json::parse(c.entry);
        EXPECT_EQ(entryPage(entry), c.page);
        EXPECT_EQ(entryColor(entry), c.color);
    }

    Json document =
        Json::parse(R"({"id_konten":"x","data":[{"page":0,"type":"RECTANGLE","color":255,)"
                    R"("point":{"left":-1e300,"top":1e300,"right":100,"bottom":100}},)"
                    R"({"page":0,"type":"INK","color":255,"point":{"x":1e308,"y":-1e308},)"
                    R"("draw_data":[{"x":-1e308,"y":1e308}]}]})");
    AnnotationDocument entries(document);
    EXPECT_EQ(readPoint(entries.entry(0)), (PageRect{-1e6, 1e6, 100, 100}));
    EXPECT_EQ(hitBox(entries.entry(0), kMap), QRect(-1499990, -1499080, 1500150, 1499850));
    EXPECT_EQ(entries.hitTest(0, {50, 50}, kMap), std::optional<std::size_t>(0));
    EXPECT_EQ(readInkStart(entries.entry(1)), QPointF(1e6, -1e6));
    EXPECT_EQ(readDrawData(entries.entry(1)), (QVector<QPointF>{{-1e6, 1e6}}));
}

}  // namespace
}  // namespace library::testing
