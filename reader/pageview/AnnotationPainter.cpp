#include "reader/pageview/AnnotationPainter.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cstdlib>
#include <utility>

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

// Qt's raster engine hands a fill of more than 96 rows to its thread pool, which for a frame's
// thin side or a highlight costs many times the fill itself: taller fills go in bands of 64 rows.
// The bands cover each pixel once, so a translucent fill blends as one fill would.
constexpr int kBandRows = 64;

void fillInBands(QPainter& painter, const QRect& area, const QColor& color) {
    const int end = area.top() + area.height();
    for (int top = area.top(); top < end; top += kBandRows) {
        painter.fillRect(area.left(), top, area.width(), std::min(kBandRows, end - top), color);
    }
}

// A rectangle's outline two pixels wide, centred on its edges as a two-pixel pen draws it, in
// four fills (a wide pen goes through Qt's path stroker, which is many times slower).
void paintFrame(QPainter& painter, const QRect& box, const QColor& color) {
    const int left = box.left() - 1;
    const int top = box.top() - 1;
    const int right = box.left() + box.width() - 1;
    const int bottom = box.top() + box.height() - 1;
    const int across = box.width() + kRectangleWidth;
    const int down = box.height() + kRectangleWidth;
    painter.fillRect(left, top, across, kRectangleWidth, color);
    painter.fillRect(left, bottom, across, kRectangleWidth, color);
    fillInBands(painter, QRect(left, top, kRectangleWidth, down), color);
    fillInBands(painter, QRect(right, top, kRectangleWidth, down), color);
}

QPen inkPen(int color) {
    QPen pen(colorFromValue(color), 1);
    pen.setCosmetic(true);
    return pen;
}

// The one-pixel line traced with a plus-shaped brush three pixels across: the pixels of a
// three-pixel pen with rounded corners, without Qt's path stroker (many times slower). The pen is
// the painter's; `moved` is room for the moved points.
void traceInk(QPainter& painter, const QVector<QPoint>& points, QVector<QPoint>& moved) {
    moved.resize(points.size());
    for (const QPoint offset :
         {QPoint(0, 0), QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1)}) {
        for (qsizetype i = 0; i < points.size(); ++i) {
            moved[i] = points[i] + offset;
        }
        painter.drawPolyline(moved.data(), static_cast<int>(moved.size()));
    }
}

// The plus-shaped brush reaches a pixel past the line, a cosmetic pen's cap half a pixel more.
constexpr int kSpriteMargin = 2;

// What stays the same from one entry to the next: the pen of the last ink stroke and a buffer for
// its points, so a paint changes the painter's state only where the colour changes.
class PaintRun {
public:
    PaintRun(QPainter& painter, const PageMapping& map, InkSprites* sprites)
        : painter_(painter), map_(map), sprites_(sprites) {
        const QPaintDevice* const device = painter.device();
        if (sprites != nullptr && device != nullptr && device->devicePixelRatio() == 1 &&
            painter.deviceTransform().isIdentity()) {
            spriteDevice_ = QRect(0, 0, device->width(), device->height());
        }
    }

    void paint(const DrawnAnnotation& drawn, int highlightOpacity) {
        switch (drawn.type) {
            case AnnotationType::Rectangle:
                paintFrame(painter_, normalisedDeviceBox(drawn.box, map_),
                           colorFromValue(drawn.color));
                break;
            case AnnotationType::Notes:
                painter_.drawImage(map_.toDevice({drawn.box.left, drawn.box.top}).toPoint(),
                                   noteIcon());
                break;
            case AnnotationType::Highlight: {
                QColor fill = colorFromValue(drawn.color);
                fill.setAlpha(highlightOpacity);
                for (const PageRect& rect : drawn.rects) {
                    fillInBands(painter_, normalisedDeviceBox(rect, map_), fill);
                }
                break;
            }
            case AnnotationType::Ink:
                paintStroke(drawn);
                break;
            case AnnotationType::Other:
                break;
        }
    }

private:
    void paintStroke(const DrawnAnnotation& drawn) {
        if (drawn.stroke.size() < 2) {
            return;
        }
        points_.resize(drawn.stroke.size());
        for (qsizetype i = 0; i < drawn.stroke.size(); ++i) {
            points_[i] = map_.toDevice(drawn.stroke[i]).toPoint();
        }
        if (sprites_ != nullptr && paintSprite(drawn.color)) {
            return;
        }
        if (penColor_ != drawn.color) {
            painter_.setPen(inkPen(drawn.color));
            penColor_ = drawn.color;
        }
        traceInk(painter_, points_, moved_);
    }

    // The stroke as the image of its pixels, when it lies wholly on the device (a line the
    // device cuts short is traced in other pixels) and is small enough to keep.
    bool paintSprite(int color) {
        const auto [left, right] = std::minmax_element(
            points_.cbegin(), points_.cend(), [](QPoint a, QPoint b) { return a.x() < b.x(); });
        const auto [top, bottom] = std::minmax_element(
            points_.cbegin(), points_.cend(), [](QPoint a, QPoint b) { return a.y() < b.y(); });
        const QPoint corner(left->x() - kSpriteMargin, top->y() - kSpriteMargin);
        const QRect area(corner, QPoint(right->x() + kSpriteMargin, bottom->y() + kSpriteMargin));
        if (!spriteDevice_.contains(area)) {
            return false;
        }
        relative_.resize(points_.size());
        for (qsizetype i = 0; i < points_.size(); ++i) {
            relative_[i] = points_[i] - corner;
        }
        const QImage* const sprite = sprites_->sprite(color, relative_, area.size());
        if (sprite == nullptr) {
            return false;
        }
        painter_.drawImage(corner, *sprite);
        return true;
    }

    QPainter& painter_;
    const PageMapping& map_;
    std::optional<int> penColor_;
    InkSprites* const sprites_;
    // Where a sprite may go: the device, when the painter draws on it pixel for pixel.
    QRect spriteDevice_;
    QVector<QPoint> points_;
    QVector<QPoint> moved_;
    QVector<QPoint> relative_;
};

}  // namespace

std::size_t qHash(const InkSprites::Shape& shape, std::size_t seed) {
    return qHashMulti(seed, shape.color, qHashRange(shape.points.cbegin(), shape.points.cend()));
}

const QImage* InkSprites::sprite(int color, const QVector<QPoint>& points, QSize size) {
    if (size.width() > kMaxSide || size.height() > kMaxSide) {
        return nullptr;
    }
    Shape shape{color, points};
    if (const auto kept = current_.constFind(shape); kept != current_.cend()) {
        return &*kept;
    }
    const qsizetype bytes = qsizetype{size.width()} * size.height() * 4;
    if (currentBytes_ + bytes > kMaxBytes) {
        return nullptr;
    }
    currentBytes_ += bytes;
    QImage image = previous_.take(shape);
    if (image.isNull()) {
        image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setPen(inkPen(color));
        QVector<QPoint> moved;
        traceInk(painter, points, moved);
    }
    return &*current_.insert(std::move(shape), std::move(image));
}

void InkSprites::frameDone() {
    previous_ = std::exchange(current_, {});
    currentBytes_ = 0;
}

const QImage& noteIcon() {
    static const QImage icon = makeNoteIcon();
    return icon;
}

void paintInk(QPainter& painter, const QVector<QPoint>& points, int color) {
    // A stroke is its lines: a start alone draws nothing.
    if (points.size() < 2) {
        return;
    }
    painter.setPen(inkPen(color));
    QVector<QPoint> moved;
    traceInk(painter, points, moved);
}

void paintAnnotations(QPainter& painter, const AnnotationPage& page, const PageMapping& map,
                      std::optional<std::size_t> fresh, InkSprites* sprites) {
    painter.setRenderHint(QPainter::Antialiasing, false);
    PaintRun run(painter, map, sprites);
    for (const DrawnAnnotation& drawn : page.entries) {
        run.paint(drawn, fresh == drawn.index ? kHighlightMadeOpacity : kHighlightOpacity);
    }
    if (sprites != nullptr) {
        sprites->frameDone();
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
    for (Json& entry : *data) {
        if (annotationType(entry) != AnnotationType::Other && entryPage(entry) == page) {
            addMissingMembers(entry);
        }
    }
    const AnnotationPages pages = AnnotationPages::read(document);
    const auto found = pages.pages.find(page);
    if (found != pages.pages.end()) {
        paintAnnotations(painter, found->second, map, fresh);
    }
}

}  // namespace library
