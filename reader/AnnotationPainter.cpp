#include "reader/AnnotationPainter.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace library {

namespace {

QImage makeNoteIcon() {
    QImage icon(48, 48, QImage::Format_ARGB32_Premultiplied);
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

void paintEntry(QPainter& painter, Json& entry, const PageMapping& map, int highlightOpacity) {
    switch (annotationType(entry)) {
        case AnnotationType::Rectangle: {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(colorFromValue(entryColor(entry)), kRectangleWidth));
            painter.drawRect(normalisedDeviceBox(readPoint(entry), map));
            break;
        }
        case AnnotationType::Notes: {
            const PageRect box = readPoint(entry);
            painter.drawImage(map.toDevice({box.left, box.top}).toPoint(), noteIcon());
            break;
        }
        case AnnotationType::Highlight: {
            QColor fill = colorFromValue(entryColor(entry));
            fill.setAlpha(highlightOpacity);
            for (const PageRect& rect : readPointData(entry)) {
                painter.fillRect(normalisedDeviceBox(rect, map), fill);
            }
            break;
        }
        case AnnotationType::Ink: {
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
    painter.setBrush(Qt::NoBrush);
    painter.setPen(
        QPen(colorFromValue(color), kInkWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // A stroke is its lines: a start alone draws nothing.
    if (points.size() > 1) {
        painter.drawPolyline(points.data(), static_cast<int>(points.size()));
    }
}

void paintAnnotations(QPainter& painter, Json& document, int page, const PageMapping& map,
                      std::optional<std::size_t> fresh) {
    if (!document.is_object()) {
        return;
    }
    const auto data = document.find("data");
    if (data == document.end() || !data->is_array()) {
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (std::size_t i = 0; i < data->size(); ++i) {
        Json& entry = (*data)[i];
        if (annotationType(entry) == AnnotationType::Other || entryPage(entry) != page) {
            continue;
        }
        paintEntry(painter, entry, map, fresh == i ? kHighlightMadeOpacity : kHighlightOpacity);
    }
}

}  // namespace library
