// Painting from the page geometry held beside the document, pixel for pixel against a plain
// painter that reads every entry from the JSON and draws it on its own: mixed, overlapping
// documents at several zooms, scroll positions and turns of the page. And the geometry itself:
// a seeded run of changes after each of which it equals one read anew from the JSON.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <random>
#include <string>
#include <vector>

#include "reader/pageview/AnnotationPainter.h"
#include "reader/bookdata/AnnotationStore.h"

namespace library::testing {
namespace {

// The reference: each entry of the page read from the JSON and drawn by itself, with the pens
// and fills as first written (the frame and the stroke traced pixel by pixel with fills and
// one-pixel lines).
void referenceFrame(QPainter& painter, const QRect& box, const QColor& color) {
    // The frame is two pixels thick and straddles the edge of the box, one pixel outside and one
    // inside. For a box with left 10 and width 5, which covers 10 to 14, left is 9 and right is
    // 14, so the sides fill columns 9 and 10, and 14 and 15.
    const int left = box.left() - 1;
    const int top = box.top() - 1;
    const int right = box.left() + box.width() - 1;
    const int bottom = box.top() + box.height() - 1;
    painter.fillRect(left, top, box.width() + 2, 2, color);
    painter.fillRect(left, bottom, box.width() + 2, 2, color);
    painter.fillRect(left, top, 2, box.height() + 2, color);
    painter.fillRect(right, top, 2, box.height() + 2, color);
}

void referenceInk(QPainter& painter, const QVector<QPoint>& points, int color) {
    // A stroke that has only its start point leaves no mark.
    if (points.size() < 2) {
        return;
    }
    QPen pen(colorFromValue(color), 1);
    // A cosmetic pen stays one pixel wide whatever transform the painter has.
    pen.setCosmetic(true);
    painter.setPen(pen);
    // Drawing the line in place and shifted by one pixel in each of the four directions thickens
    // it to a plus-shaped brush three pixels across.
    for (const QPoint offset :
         {QPoint(0, 0), QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1)}) {
        QVector<QPoint> moved;
        for (const QPoint point : points) {
            moved.append(point + offset);
        }
        painter.drawPolyline(moved.data(), static_cast<int>(moved.size()));
    }
}

// The document is taken by non-const reference because reading an entry can add members it lacks.
// The tests compare the document afterwards as well as the pixels, so callers pass a copy they can
// spare.
void referencePaint(QPainter& painter, Json& document, int page, const PageMapping& map,
                    std::optional<std::size_t> fresh) {
    // Without antialiasing each pixel is either drawn or not, which an exact comparison relies on.
    painter.setRenderHint(QPainter::Antialiasing, false);
    Json& data = document["data"];
    for (std::size_t i = 0; i < data.size(); ++i) {
        Json& entry = data[i];
        const AnnotationType type = annotationType(entry);
        // Entries of other pages are passed over before their points are read, so painting one
        // page does not fill in the points of another.
        if (type == AnnotationType::Other || entryPage(entry) != page) {
            continue;
        }
        switch (type) {
            case AnnotationType::Rectangle:
                referenceFrame(painter, normalisedDeviceBox(readPoint(entry), map),
                               colorFromValue(entryColor(entry)));
                break;
            case AnnotationType::Notes:
                painter.drawImage(noteIconBox(entry, map).topLeft(), noteIcon());
                break;
            case AnnotationType::Highlight: {
                QColor fill = colorFromValue(entryColor(entry));
                // fresh is an index into the whole data array, not a position within the page. An
                // empty optional equals no index, so then all highlights get the ordinary opacity.
                fill.setAlpha(fresh == i ? kHighlightMadeOpacity : kHighlightOpacity);
                for (const PageRect& rect : readPointData(entry)) {
                    painter.fillRect(normalisedDeviceBox(rect, map), fill);
                }
                break;
            }
            case AnnotationType::Ink: {
                // The start point is stored apart from the later moves and has to come first. Each
                // point is rounded to a whole pixel on its own, after mapping.
                QVector<QPoint> points{map.toDevice(readInkStart(entry)).toPoint()};
                for (const QPointF& point : readDrawData(entry)) {
                    points.append(map.toDevice(point).toPoint());
                }
                referenceInk(painter, points, entryColor(entry));
                break;
            }
            case AnnotationType::Other:
                break;
        }
    }
}

constexpr double kPageWidth = 400;
constexpr double kPageHeight = 600;
const QSize kCanvas(900, 900);

// A background of stripes in four colours, so that a blend over the wrong pixel shows.
QImage background() {
    QImage image(kCanvas, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    const QColor stripes[] = {QColor(250, 250, 245), QColor(30, 30, 40), QColor(200, 90, 60),
                              QColor(60, 160, 220)};
    for (int y = 0; y < kCanvas.height(); y += 7) {
        // Each stripe is seven rows high and the colours repeat after four: row 21 gives 3, the
        // last colour, and row 28 gives 4 % 4 = 0, the first again. The stripe that runs past the
        // bottom is clipped.
        painter.fillRect(0, y, kCanvas.width(), 7, stripes[(y / 7) % 4]);
    }
    return image;
}

// Entries of every drawn kind over pages 0 and 1, many overlapping, in a few colours so that
// neighbours often share one; some with corners either way round, some lacking members, some of
// unknown types, numbers as text.
class Entries {
public:
    explicit Entries(unsigned seed) : random_(seed) {}

    // The ten equally likely cases weight the mix: three for highlights, two each for rectangles
    // and ink, one each for notes, incomplete entries and an undrawn type. The page is picked from
    // 0 to pages - 1.
    Json entry(int pages = 2) {
        const int page = pick(0, pages - 1);
        const int color = kColors[pick(0, static_cast<int>(std::size(kColors)) - 1)];
        switch (pick(0, 9)) {
            case 0:
            case 1:
            case 2: {
                Json highlight = highlightEntry(page, color);
                // Zero lines is a wanted outcome: a highlight with no rectangles and a box of no
                // height.
                const int lines = pick(0, 4);
                const double left = x();
                const double top = y();
                for (int line = 0; line < lines; ++line) {
                    // Page coordinates grow upwards, so later lines have smaller values. Lines are
                    // 13 apart and 12 high: with top 500 the first spans 500 to 488 and the second
                    // 487 to 475.
                    const double lineTop = top - line * 13;
                    // About one rectangle in six has left and right, and top and bottom,
                    // exchanged, so the painter has to normalise it.
                    const PageRect rect = pick(0, 5) == 0
                                              ? PageRect{left + 90, lineTop - 12, left, lineTop}
                                              : PageRect{left, lineTop, left + 90, lineTop - 12};
                    addHighlightRect(highlight, QRect(0, 0, 120, 16), rect);
                }
                setBox(highlight, {left, top, left + 90, top - lines * 13});
                return highlight;
            }
            case 3:
            case 4: {
                const double left = x();
                const double top = y();
                return rectangleEntry(page, color,
                                      {left, top, left + pick(-80, 160), top - pick(-60, 140)});
            }
            case 5:
            case 6: {
                QPointF pen(x(), y());
                Json ink = inkEntry(page, color, pen);
                // With no moves the entry holds a start point only, which must paint nothing.
                const int moves = pick(0, 30);
                for (int i = 0; i < moves; ++i) {
                    // Steps of 0.7 land between whole units, so the rounding to device pixels is
                    // exercised even at scale 1.
                    pen += QPointF(pick(-9, 9) * 0.7, pick(-9, 9) * 0.7);
                    addInkPoint(ink, pen);
                }
                // This box surrounds the last pen position, not the whole stroke; the reference
                // painter traces the stroke from its start and moves without reading the box.
                setBox(ink, {pen.x() - 20, pen.y() + 20, pen.x() + 20, pen.y() - 20});
                return ink;
            }
            case 7: {
                const double left = x();
                const double top = y();
                return noteEntry(page, {"Noto Sans", 10, 0, "1/1/26", "catatan", ""},
                                 {left, top, left + 37.5, top - 37.5});
            }
            case 8: {
                // Lacking what painting reads, or giving numbers as text.
                const char* const types[] = {kHighlightType, kRectangleType, kInkType, kNotesType};
                Json bare{{"page", page}, {"type", types[pick(0, 3)]}, {"color", color}};
                // Half of these entries have no point at all. The others mix text and numbers
                // within one point, and their corners are independent picks, so they can lie
                // either way round.
                if (pick(0, 1) == 0) {
                    bare["point"] = {{"x", std::to_string(x())},
                                     {"y", std::to_string(y())},
                                     {"left", std::to_string(x())},
                                     {"top", y()},
                                     {"right", x()},
                                     {"bottom", "12.5"}};
                }
                return bare;
            }
            default:
                // The point is a bare number here, so code that read the point before looking at
                // the type would meet the wrong kind of value.
                return {{"page", page}, {"type", "SOUND"}, {"color", color}, {"point", 5}};
        }
    }

    Json document(int count, int pages = 2) {
        Json made = newReaderDocument("b-1");
        for (int i = 0; i < count; ++i) {
            made["data"].push_back(entry(pages));
        }
        return made;
    }

    // Both ends are included, so pick(0, 9) has ten outcomes.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

private:
    static constexpr int kColors[] = {65535, 255, 16711680, 0x00FF00, 446675};

    // The range starts left of the page, and that of y reaches 20 above its top, so some entries
    // lie partly or wholly off the page.
    double x() { return std::uniform_real_distribution<double>(-20, kPageWidth)(random_); }
    double y() { return std::uniform_real_distribution<double>(0, kPageHeight + 20)(random_); }

    // All picks draw on this one generator, so an added or moved pick changes what every later one
    // yields for the same seed.
    std::mt19937 random_;
};

struct View {
    std::string name;
    PageMapping map;
};

// Four zooms by four turns, and one view with a shifted box, make 17 views. The negative origins
// stand for a scrolled page whose top left lies outside the canvas.
std::vector<View> views() {
    std::vector<View> made;
    const struct {
        double scale;
        QPoint origin;
    } zooms[] = {{0.5, {40, 30}}, {1.0, {12, 7}}, {96.0 / 72.0, {-35, -60}}, {2.37, {-300, -410}}};
    for (const auto& zoom : zooms) {
        for (const int rotation : {0, 90, 180, 270}) {
            // A quarter turn exchanges the sides: the 400 by 600 page is mapped with height 400
            // and width 600 at 90 and 270 degrees. The height comes before the width in
            // PageMapping.
            const bool sideways = rotation == 90 || rotation == 270;
            PageMapping map{zoom.origin,
                            zoom.scale,
                            sideways ? kPageWidth : kPageHeight,
                            sideways ? kPageHeight : kPageWidth,
                            rotation,
                            {}};
            made.push_back(
                {"scale " + std::to_string(zoom.scale) + " turned " + std::to_string(rotation),
                 map});
        }
    }
    // A visible box off the origin.
    made.push_back({"box off the origin", {{20, 10}, 1.25, 560, 380, 0, {-30, 25}}});
    return made;
}

int differingPixels(const QImage& a, const QImage& b) {
    // Equal images are the expected case and skip the slow walk over the pixels. The count assumes
    // that b is at least as large as a.
    if (a == b) {
        return 0;
    }
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        }
    }
    return count;
}

TEST(AnnotationPainting, FromTheHeldGeometryEveryPixelIsThatOfEachEntryDrawnFromTheJson) {
    for (const unsigned seed : {1u, 2u, 3u}) {
        Entries entries(seed);
        const Json document = entries.document(300);
        for (const View& view : views()) {
            for (const int page : {0, 1}) {
                SCOPED_TRACE(::testing::Message()
                             << "seed " << seed << ", " << view.name << ", page " << page);
                // Only seed 2 names a fresh entry, so the other seeds cover painting without one.
                const std::optional<std::size_t> fresh =
                    seed == 2 ? std::optional<std::size_t>(7) : std::nullopt;
                // A new copy for each view and page, since painting fills in members and a reused
                // document would no longer lack them.
                Json read = document;
                QImage expected = background();
                {
                    QPainter painter(&expected);
                    referencePaint(painter, read, page, view.map, fresh);
                }
                AnnotationStore store(document);
                // Strokes traced, made into images, then drawn from the images kept.
                InkSprites sprites;
                for (InkSprites* const kept :
                     {static_cast<InkSprites*>(nullptr), &sprites, &sprites}) {
                    QImage painted = background();
                    {
                        QPainter painter(&painted);
                        paintAnnotations(painter, store.paintPage(page), view.map, fresh, kept);
                    }
                    // If the reference had drawn nothing, two bare backgrounds would match and
                    // prove nothing.
                    ASSERT_NE(expected, background());
                    EXPECT_EQ(differingPixels(painted, expected), 0);
                }
                // Painting added to the document what reading it there added.
                EXPECT_EQ(store.json(), read);

                // Straight from the JSON the same.
                Json direct = document;
                QImage fromJson = background();
                {
                    QPainter painter(&fromJson);
                    // This overload takes the JSON itself, with no store and no kept sprites, and
                    // must fill in the same members.
                    paintAnnotations(painter, direct, page, view.map, fresh);
                }
                EXPECT_EQ(differingPixels(fromJson, expected), 0);
                EXPECT_EQ(direct, read);
            }
        }
    }
}

// The geometry after each change equals the geometry read anew from the document as it then is;
// the entries that lack a member painting adds are all known to it.
void expectInStep(AnnotationStore& store) {
    const AnnotationPages rebuilt = AnnotationPages::read(store.json());
    const AnnotationPages& held = store.pages();
    // A failed ASSERT leaves only this helper, so the caller has to ask for a fatal failure
    // itself.
    ASSERT_EQ(held, rebuilt);
    for (const auto& [page, read] : rebuilt.pages) {
        // The loop checks one direction: it fails when the held geometry misses an entry, not when
        // it lists one too many.
        for (const std::size_t index : read.lacking) {
            EXPECT_TRUE(held.pages.at(page).lacking.contains(index)) << "page " << page;
        }
    }
}

TEST(AnnotationGeometry, EveryChangeKeepsItEqualToOneReadFromTheDocument) {
    for (const unsigned seed : {11u, 12u, 13u, 14u}) {
        SCOPED_TRACE(seed);
        Entries entries(seed);
        AnnotationStore store(entries.document(40, 4));
        std::vector<std::string> steps;
        const PageMapping map{{0, 0}, 1.0, kPageHeight, kPageWidth, 0, {}};
        for (int step = 0; step < 400; ++step) {
            const std::size_t size = store.size();
            // The pick runs up to size + 1, so two indexes past the end also come up. With 40
            // entries it gives 0 to 41, where 40 and 41 must be refused; with none, both 0 and 1
            // must be.
            const auto anyIndex = [&] {
                return static_cast<std::size_t>(entries.pick(0, static_cast<int>(size) + 1));
            };
            switch (entries.pick(0, 9)) {
                case 0:
                case 1:
                case 2:
                    store.append(entries.entry(4));
                    steps.push_back("add");
                    break;
                case 3:
                case 4: {
                    const std::size_t index = anyIndex();
                    EXPECT_EQ(store.removeAt(index), index < size);
                    steps.push_back("delete " + std::to_string(index));
                    break;
                }
                case 5: {
                    const std::size_t index = anyIndex();
                    const int color = entries.pick(0, 0xFFFFFF);
                    EXPECT_EQ(store.setColor(index, color), index < size);
                    if (index < size) {
                        EXPECT_EQ(store.json()["data"][index]["color"], color);
                    }
                    steps.push_back("colour " + std::to_string(index));
                    break;
                }
                case 6:
                    // The whole document replaced: a book given back and opened again.
                    store = entries.document(entries.pick(0, 60), 4);
                    steps.push_back("replace");
                    break;
                case 7:
                    // An edit the store cannot follow: an entry moved and another added.
                    if (size > 0) {
                        // The remainder folds the two indexes past the end back into the array,
                        // and the check above keeps it from dividing by zero. Moving an entry to
                        // another page affects the geometry of two pages at once.
                        store["data"][anyIndex() % size]["page"] = entries.pick(0, 3);
                    }
                    store["data"].push_back(entries.entry(4));
                    steps.push_back("raw edit");
                    break;
                case 8:
                    // Painting may add members to the document, so it counts as a change here
                    // although no entry is added or removed.
                    store.paintPage(entries.pick(0, 3));
                    steps.push_back("paint");
                    break;
                default:
                    // What is hit does not matter; the step is there because looking for a hit
                    // must leave the geometry in step as well.
                    store.hitTest(entries.pick(0, 3),
                                  QPoint(entries.pick(0, 400), entries.pick(0, 600)), map);
                    steps.push_back("hit");
                    break;
            }
            SCOPED_TRACE(steps.back());
            expectInStep(store);
            // Stops at the first step that went wrong, while the trace still names it; later steps
            // would only repeat the mismatch.
            if (::testing::Test::HasFatalFailure()) {
                return;
            }
        }
    }
}

TEST(AnnotationGeometry, APaintedPageLeavesNoEntryLackingAndTheOtherPagesUntouched) {
    Entries entries(5);
    AnnotationStore store(entries.document(200, 3));
    // A copy, taken before painting, so that it cannot follow the store's own changes.
    const AnnotationPages before = store.pages();
    Json expected = store.json();
    for (Json& entry : expected["data"]) {
        if (entryPage(entry) == 1) {
            addMissingMembers(entry);
        }
    }
    // Makes sure this seed gives page 1 at least one incomplete entry; otherwise the test would
    // pass without painting filling in anything.
    ASSERT_NE(expected, store.json());
    // Filling in the members must not alter the geometry: the page handed to the painter equals
    // the one held before.
    EXPECT_EQ(store.paintPage(1), before.pages.at(1));
    EXPECT_EQ(store.json(), expected);
    EXPECT_TRUE(AnnotationPages::read(store.json()).pages.at(1).lacking.isEmpty());
    // Page 0 was not painted and so must still have entries that lack something.
    EXPECT_FALSE(AnnotationPages::read(store.json()).pages.at(0).lacking.isEmpty());
}

}  // namespace
}  // namespace library::testing
