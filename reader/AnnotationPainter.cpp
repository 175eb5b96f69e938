/*
 * Draws the annotations stored for a page onto a painter, with plain fills and one-pixel lines
 * instead of antialiased paths. paintAnnotations walks the document's "data" array, picks out the
 * entries of one page and hands them to paintEntry, which chooses the drawing by type and turns
 * page points into device pixels through the mapping. Ink strokes end in paintInk, which needs
 * only device points and a colour, so it does not depend on a document. The note icon is the one
 * antialiased drawing: it is made once as an image and copied from then on.
 */
#include "reader/AnnotationPainter.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cstdlib>

namespace library {

namespace {

QImage makeNoteIcon() {
    // The artwork below is drawn for a side of 48.
    static_assert(kNoteIconSize == 48);
    QImage icon(kNoteIconSize, kNoteIconSize, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(3, 3, 42, 32), 7, 7);
    QPainterPath tail;
    tail.moveTo(12, 33);
    tail.lineTo(10, 45);
    tail.lineTo(24, 33);
    tail.closeSubpath();
    // The tail starts at y 33, inside the bubble, which reaches down to 35. Uniting the two leaves
    // one outline, so the pen draws no edge across the root of the tail.
    bubble = bubble.united(tail);
    p.setPen(QPen(QColor(0x8a, 0x6d, 0x00), 2));
    p.setBrush(QColor(0xff, 0xd8, 0x3b));
    p.drawPath(bubble);
    p.setPen(QPen(QColor(0x5c, 0x48, 0x00), 2.5, Qt::SolidLine, Qt::RoundCap));
    for (const int y : {13, 19, 25}) {
        p.drawLine(QPointF(11, y), QPointF(y == 25 ? 27 : 37, y));
    }
    return icon;
}

// A rectangle's outline two pixels wide, centred on its edges as a two-pixel pen draws it, in
// four fills (a wide pen goes through Qt's path stroker, which is many times slower).
void paintFrame(QPainter& painter, const QRect& box, const QColor& color) {
    // For a box at x 10 with width 5, left is 9, right is 14 and across is 7: the bars cover
    // columns 9-10 and 14-15, and the horizontal fills run from 9 to 15. A box of width 0 still
    // gives a bar two pixels wide.
    const int left = box.left() - 1;
    const int top = box.top() - 1;
    const int right = box.left() + box.width() - 1;
    const int bottom = box.top() + box.height() - 1;
    const int across = box.width() + kRectangleWidth;
    const int down = box.height() + kRectangleWidth;
    painter.fillRect(left, top, across, kRectangleWidth, color);
    painter.fillRect(left, bottom, across, kRectangleWidth, color);
    painter.fillRect(left, top, kRectangleWidth, down, color);
    painter.fillRect(right, top, kRectangleWidth, down, color);
}

void paintEntry(QPainter& painter, AnnotationType type, Json& entry, const PageMapping& map,
                int highlightOpacity) {
    switch (type) {
        case AnnotationType::Rectangle:
            paintFrame(painter, normalisedDeviceBox(readPoint(entry), map),
                       colorFromValue(entryColor(entry)));
            break;
        case AnnotationType::Notes:
            painter.drawImage(noteIconBox(entry, map).topLeft(), noteIcon());
            break;
        case AnnotationType::Highlight: {
            QColor fill = colorFromValue(entryColor(entry));
            fill.setAlpha(highlightOpacity);
            // The rectangles are filled one by one, so where two of them overlap the translucent
            // colour is laid on twice and looks darker.
            for (const PageRect& rect : readPointData(entry)) {
                painter.fillRect(normalisedDeviceBox(rect, map), fill);
            }
            break;
        }
        case AnnotationType::Ink: {
            // The start point is stored apart from the points that follow it, so it has to go in
            // first for the line to begin there.
            QVector<QPoint> points{map.toDevice(readInkStart(entry)).toPoint()};
            for (const QPointF& point : readDrawData(entry)) {
                points.append(map.toDevice(point).toPoint());
            }
            paintInk(painter, points, entryColor(entry));
            break;
        }
        case AnnotationType::Other:
            break;
    }
}

}  // namespace

const QImage& noteIcon() {
    static const QImage icon = makeNoteIcon();
    return icon;
}

void paintInk(QPainter& painter, const QVector<QPoint>& points, int color) {
    // A stroke is its lines: a start alone draws nothing.
    if (points.size() < 2) {
        return;
    }
    // The one-pixel line traced with a plus-shaped brush three pixels across: the pixels of a
    // three-pixel pen with rounded corners, without Qt's path stroker (many times slower).
    QPen pen(colorFromValue(color), 1);
    pen.setCosmetic(true);
    painter.setPen(pen);
    // One buffer serves all five passes. On a horizontal line at y 10 they cover rows 9, 10 and
    // 11, and the sideways passes lengthen the middle row by a pixel at both ends.
    QVector<QPoint> moved(points.size());
    for (const QPoint offset :
         {QPoint(0, 0), QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1)}) {
        for (qsizetype i = 0; i < points.size(); ++i) {
            moved[i] = points[i] + offset;
        }
        painter.drawPolyline(moved.data(), static_cast<int>(moved.size()));
    }
}

void paintAnnotations(QPainter& painter, Json& document, int page, const PageMapping& map,
                      std::optional<std::size_t> fresh) {
    // A document without an array under "data" draws nothing and leaves the painter's settings as
    // they were.
    if (!document.is_object()) {
        return;
    }
    const auto data = document.find("data");
    if (data == document.end() || !data->is_array()) {
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The index counts entries of all pages and types, because `fresh` is a position in this same
    // array.
    for (std::size_t i = 0; i < data->size(); ++i) {
        Json& entry = (*data)[i];
        const AnnotationType type = annotationType(entry);
        if (type == AnnotationType::Other || entryPage(entry) != page) {
            continue;
        }
        // An empty `fresh` equals no index, so highlights then get the ordinary opacity. The other
        // types ignore the value.
        paintEntry(painter, type, entry, map,
                   fresh == i ? kHighlightMadeOpacity : kHighlightOpacity);
    }
}

}  // namespace library
