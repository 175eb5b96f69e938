// The view's pure parts: page layout per scale mode, device <-> page mapping, glyph boxes merged
// into lines, whole-word matching, and the rendered page put on white paper.
#include <gtest/gtest.h>

#include <QString>
#include <cmath>

#include "reader/bookdata/PageGeometry.h"
#include "reader/pageview/PageImages.h"
#include "reader/bookdata/TextLines.h"
#include "reader/bookdata/WholeWords.h"

namespace library::testing {
namespace {

constexpr int kBar = 16;
const QSizeF kA4(595, 842);

TEST(PageLayoutTest, ScaleModes) {
    struct Case {
        const char* name;
        QSizeF page;
        QSize area;
        PdfScaleMode mode;
        int zoom;
        PageLayout expected;
    };
    const Case cases[] = {
        // Actual size: 96/72 pixels a point; taller than the area, so a vertical bar.
        {"100 %",
         kA4,
         {1000, 800},
         PdfScaleMode::Zoom,
         100,
         {96.0 / 72, {793, 1123}, {984, 800}, true, false}},
        {"200 %",
         kA4,
         {1000, 800},
         PdfScaleMode::Zoom,
         200,
         {2 * 96.0 / 72, {1587, 2245}, {984, 784}, true, true}},
        // The whole page fits: no bars, height is the limit.
        {"fit page, tall",
         kA4,
         {1000, 800},
         PdfScaleMode::FitPage,
         100,
         {800 / 842.0, {565, 800}, {1000, 800}, false, false}},
        // Landscape page in a tall area: width is the limit.
        {"fit page, wide",
         {842, 595},
         {600, 900},
         PdfScaleMode::FitPage,
         100,
         {600 / 842.0, {600, 424}, {600, 900}, false, false}},
        // Fit width leaves room for the vertical bar it makes necessary.
        {"fit width, tall",
         kA4,
         {1000, 800},
         PdfScaleMode::FitWidth,
         100,
         {984 / 595.0, {984, 1392}, {984, 800}, true, false}},
        {"fit width, short",
         {842, 300},
         {1000, 800},
         PdfScaleMode::FitWidth,
         100,
         {1000 / 842.0, {1000, 356}, {1000, 800}, false, false}},
    };
    for (const Case& c : cases) {
        const PageLayout layout = layoutPage(c.page, c.area, kBar, c.mode, c.zoom);
        EXPECT_DOUBLE_EQ(layout.scale, c.expected.scale) << c.name;
        EXPECT_EQ(layout.content, c.expected.content) << c.name;
        EXPECT_EQ(layout.viewport, c.expected.viewport) << c.name;
        EXPECT_EQ(layout.verticalBar, c.expected.verticalBar) << c.name;
        EXPECT_EQ(layout.horizontalBar, c.expected.horizontalBar) << c.name;
    }
}

TEST(PageLayoutTest, FitWidthFillsTheViewportWidthAtEveryWidth) {
    for (int width = 200; width <= 1400; width += 37) {
        const PageLayout layout = layoutPage(kA4, {width, 700}, kBar, PdfScaleMode::FitWidth, 100);
        EXPECT_EQ(layout.content.width(), layout.viewport.width()) << width;
        EXPECT_EQ(layout.viewport.width() + (layout.verticalBar ? kBar : 0), width) << width;
        EXPECT_FALSE(layout.horizontalBar) << width;
    }
}

TEST(PageLayoutTest, OriginCentresASmallPageAndScrollsALargeOne) {
    PageLayout layout;
    layout.content = {400, 1200};
    layout.viewport = {1000, 800};
    EXPECT_EQ(pageOrigin(layout, {0, 0}), QPoint(300, 0));
    EXPECT_EQ(pageOrigin(layout, {0, 250}), QPoint(300, -250));
    layout.content = {1500, 300};
    EXPECT_EQ(pageOrigin(layout, {120, 0}), QPoint(-120, 250));
}

TEST(PageMappingTest, CornersOfThePage) {
    const PageMapping map{{30, -100}, 2.0, 842};
    EXPECT_EQ(map.toDevice({0, 842}), QPointF(30, -100));
    EXPECT_EQ(map.toDevice({595, 0}), QPointF(30 + 1190, -100 + 1684));
    EXPECT_EQ(map.toPage({30, -100}), QPointF(0, 842));
    EXPECT_EQ(map.toPage({130, 0}), QPointF(50, 792));
    EXPECT_EQ(map.toLibrary({130, 0}), QPointF(50, 50));
}

TEST(PageMappingTest, RoundTripsWithinHalfAPixelAtEveryScale) {
    const QSize area(900, 700);
    const struct {
        PdfScaleMode mode;
        int zoom;
    } scales[] = {{PdfScaleMode::FitPage, 100},
                  {PdfScaleMode::FitWidth, 100},
                  {PdfScaleMode::Zoom, 100},
                  {PdfScaleMode::Zoom, 200}};
    for (const auto& s : scales) {
        const PageLayout layout = layoutPage(kA4, area, kBar, s.mode, s.zoom);
        for (const QPoint scroll : {QPoint(0, 0), QPoint(7, 133)}) {
            const PageMapping map{pageOrigin(layout, scroll), layout.scale, kA4.height()};
            for (int y = -3; y < 700; y += 41) {
                for (int x = -5; x < 900; x += 53) {
                    const QPoint device(x, y);
                    EXPECT_EQ(map.toDevice(map.toPage(device)).toPoint(), device);
                }
            }
            for (double py = 0; py <= 842; py += 17.3) {
                for (double px = 0; px <= 595; px += 23.9) {
                    const QPointF page(px, py);
                    const QPointF back = map.toPage(map.toDevice(page).toPoint());
                    // Half a pixel, in points.
                    EXPECT_LE(std::abs(back.x() - px) * layout.scale, 0.5);
                    EXPECT_LE(std::abs(back.y() - py) * layout.scale, 0.5);
                }
            }
        }
    }
}

TEST(PageMappingTest, RectanglesMapEdgeForEdgeAndKeepTheirCornerOrder) {
    const PageMapping map{{10, 20}, 2.0, 500};
    const QRect device = deviceRect(110, 220, 150, 260);
    EXPECT_EQ(device.x() + device.width(), 150);
    const PageRect page = map.toPageRect(device);
    EXPECT_EQ(page, (PageRect{50, 400, 70, 380}));
    EXPECT_EQ(map.toDeviceRect(page), device);
    // Dragged towards the upper left: the corners stay in drag order.
    const QRect backwards = deviceRect(150, 260, 110, 220);
    EXPECT_EQ(map.toPageRect(backwards), (PageRect{70, 380, 50, 400}));
    EXPECT_EQ(map.toDeviceRect(map.toPageRect(backwards)), backwards);
    EXPECT_EQ(libraryToPage(QRectF(50, 100, 20, 20), 500), (PageRect{50, 400, 70, 380}));
}

// A box of 400 x 600 points whose lower-left corner is at (30, -40), shown turned.
TEST(PageMappingTest, ATurnedPageShowsItsBoxCornersWhereTheTurnPutsThem) {
    const QPointF lowLeft(30, -40);
    const QPointF lowRight(430, -40);
    const QPointF highLeft(30, 560);
    const QPointF highRight(430, 560);
    struct Case {
        int rotation;
        QSizeF shown;  // points
        // The user-space points under the displayed page's corners.
        QPointF topLeft;
        QPointF topRight;
        QPointF bottomLeft;
        QPointF bottomRight;
    };
    const Case cases[] = {
        {0, {400, 600}, highLeft, highRight, lowLeft, lowRight},
        // A quarter turn clockwise brings the box's left edge to the top.
        {90, {600, 400}, lowLeft, highLeft, lowRight, highRight},
        {180, {400, 600}, lowRight, lowLeft, highRight, highLeft},
        {270, {600, 400}, highRight, lowRight, highLeft, lowLeft},
    };
    const QPoint origin(10, 20);
    const double scale = 1.5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        const PageMapping map{origin,          scale,      c.shown.height(),
                              c.shown.width(), c.rotation, lowLeft};
        const double across = c.shown.width() * scale;
        const double down = c.shown.height() * scale;
        const struct {
            QPointF device;
            QPointF page;
        } corners[] = {{QPointF(origin), c.topLeft},
                       {origin + QPointF(across, 0), c.topRight},
                       {origin + QPointF(0, down), c.bottomLeft},
                       {origin + QPointF(across, down), c.bottomRight}};
        for (const auto& corner : corners) {
            EXPECT_EQ(map.toPage(corner.device), corner.page);
            EXPECT_EQ(map.toDevice(corner.page), corner.device);
            // The library's text space flips user space about the displayed height, wherever
            // the box lies and however it is turned.
            EXPECT_EQ(map.toLibrary(corner.device),
                      QPointF(corner.page.x(), c.shown.height() - corner.page.y()));
        }

        // Device points survive the way there and back exactly, page points within half a pixel.
        for (int y = -7; y < 1000; y += 37) {
            for (int x = -5; x < 1000; x += 43) {
                EXPECT_EQ(map.toDevice(map.toPage(QPoint(x, y))).toPoint(), QPoint(x, y));
            }
        }
        for (double py = -40; py <= 560; py += 17.3) {
            for (double px = 30; px <= 430; px += 23.9) {
                // Half a pixel, a tie rounding either way.
                const QPointF back = map.toPage(map.toDevice({px, py}).toPoint());
                EXPECT_LE(std::abs(back.x() - px) * scale, 0.5 + 1e-9);
                EXPECT_LE(std::abs(back.y() - py) * scale, 0.5 + 1e-9);
            }
        }

        // Rectangles go corner for corner, so a drag's first corner stays its first; the box
        // covers them whichever way round they come.
        const QRect dragged = deviceRect(110, 220, 150, 260);
        const PageRect page = map.toPageRect(dragged);
        EXPECT_EQ(QPointF(page.left, page.top), map.toPage(QPoint(110, 220)));
        EXPECT_EQ(QPointF(page.right, page.bottom), map.toPage(QPoint(150, 260)));
        EXPECT_EQ(map.toDeviceRect(page), dragged);
        const PageRect reversed{page.right, page.bottom, page.left, page.top};
        EXPECT_EQ(map.toDeviceBox(page), dragged);
        EXPECT_EQ(map.toDeviceBox(reversed), dragged);
    }
}

QPolygonF box(double left, double top, double right, double bottom) {
    return QPolygonF(QRectF(QPointF(left, top), QPointF(right, bottom)));
}

TEST(TextLinesTest, GlyphBoxesMergeIntoOneRectanglePerLineInReadingOrder) {
    struct Case {
        const char* name;
        QList<QPolygonF> glyphs;
        QVector<QRectF> lines;
    };
    const Case cases[] = {
        {"nothing", {}, {}},
        // Ink boxes of different heights on one baseline: a, b, a full stop.
        {"one line",
         {box(10, 93, 15, 100), box(16, 90, 21, 100), box(22, 98.5, 23.5, 100.2)},
         {QRectF(QPointF(10, 90), QPointF(23.5, 100.2))}},
        {"two lines",
         {box(10, 90, 15, 100), box(16, 90, 21, 100), box(10, 110, 15, 120), box(16, 112, 30, 120)},
         {QRectF(QPointF(10, 90), QPointF(21, 100)), QRectF(QPointF(10, 110), QPointF(30, 120))}},
        // The second line comes first when the text runs that way: order follows the characters.
        {"reading order",
         {box(10, 110, 15, 120), box(10, 90, 15, 100)},
         {QRectF(QPointF(10, 110), QPointF(15, 120)), QRectF(QPointF(10, 90), QPointF(15, 100))}},
        // A descender reaching into the next line's ascenders does not merge the lines.
        {"tight leading",
         {box(10, 90, 15, 103), box(10, 101, 15, 111)},
         {QRectF(QPointF(10, 90), QPointF(15, 103)), QRectF(QPointF(10, 101), QPointF(15, 111))}},
        // Generated line breaks have no height and belong to no line.
        {"line break",
         {box(10, 90, 15, 100), box(15, 100, 15, 100), box(10, 110, 15, 120)},
         {QRectF(QPointF(10, 90), QPointF(15, 100)), QRectF(QPointF(10, 110), QPointF(15, 120))}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mergeGlyphsIntoLines(c.glyphs), c.lines) << c.name;
    }
}

TEST(WholeWordsTest, FindsEveryWholeWordIgnoringCase) {
    struct Case {
        const char* name;
        QString text;
        QString word;
        QVector<TextRange> found;
    };
    const Case cases[] = {
        {"plain", "ada buku di sini", "buku", {{4, 4}}},
        {"not inside a longer word", "bukunya dan sebuku", "buku", {}},
        {"every case", "Buku, BUKU dan buku.", "buku", {{0, 4}, {6, 4}, {15, 4}}},
        {"line ends", "buku\r\nbuku", "buku", {{0, 4}, {6, 4}}},
        {"accented capital", "sebuah \u00e9cole dan \u00c9COLE", "\u00c9cole", {{7, 5}, {17, 5}}},
        {"accented neighbour", "caf\u00e9 cafe", "caf", {}},
        {"digits join a word", "buku2 2buku buku", "buku", {{12, 4}}},
        {"combining mark joins", "buku\u0301 buku", "buku", {{6, 4}}},
        {"phrase", "satu buku tebal, buku tebalnya", "buku tebal", {{5, 10}}},
        {"empty word", "buku", "", {}},
        {"no text", "", "buku", {}},
        {"repeated letters", "aaa aa aa", "aa", {{4, 2}, {7, 2}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(findWholeWords(c.text, c.word), c.found) << c.name;
    }
}

TEST(WholeWordsTest, LettersBeyondTheBasicPlaneAreWordCharacters) {
    // U+1D400 MATHEMATICAL BOLD CAPITAL A, a letter written as a surrogate pair.
    const QString bold = QString::fromUcs4(U"\U0001D400");
    EXPECT_EQ(findWholeWords(bold + "buku " + "buku" + bold + " buku", u"buku"),
              (QVector<TextRange>{{14, 4}}));
}

TEST(PageImagesTest, TheRenderedPageGoesOnWhitePaper) {
    QImage rendered(4, 1, QImage::Format_ARGB32);
    rendered.setPixel(0, 0, qRgba(0, 0, 0, 0));      // nothing drawn
    rendered.setPixel(1, 0, qRgba(0, 0, 0, 128));    // the edge of a glyph
    rendered.setPixel(2, 0, qRgba(200, 0, 0, 255));  // opaque
    rendered.setPixel(3, 0, qRgba(0, 0, 255, 51));   // faint blue
    const QImage page = onWhitePaper(rendered, 2.0);
    EXPECT_EQ(page.format(), QImage::Format_RGB32);
    EXPECT_EQ(page.devicePixelRatio(), 2.0);
    EXPECT_EQ(page.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(page.pixel(1, 0), qRgb(127, 127, 127));
    EXPECT_EQ(page.pixel(2, 0), qRgb(200, 0, 0));
    EXPECT_EQ(page.pixel(3, 0), qRgb(204, 204, 255));
    // Premultiplied input is taken as what it is.
    const QImage premultiplied =
        onWhitePaper(rendered.convertToFormat(QImage::Format_ARGB32_Premultiplied), 1.0);
    EXPECT_EQ(premultiplied.pixel(1, 0), qRgb(127, 127, 127));
    EXPECT_EQ(premultiplied.pixel(0, 0), qRgb(255, 255, 255));
}

}  // namespace
}  // namespace library::testing
