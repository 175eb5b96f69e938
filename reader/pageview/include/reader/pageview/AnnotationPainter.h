#pragma once

#include <QHash>
#include <QImage>
#include <QPoint>
#include <QVector>
#include <cstddef>
#include <optional>

#include "reader/bookdata/AnnotationDocument.h"
#include "reader/bookdata/AnnotationStore.h"
#include "reader/bookdata/PageGeometry.h"

class QPainter;

namespace library {

// The highlight fill's constant opacity (of 255): as a highlight is made, and as the document is
// painted afterwards.
inline constexpr int kHighlightMadeOpacity = 127;
inline constexpr int kHighlightOpacity = 130;
// Pen widths of rectangles and ink strokes.
inline constexpr int kRectangleWidth = 2;
inline constexpr int kInkWidth = 3;

// The note icon: a 48 x 48 speech bubble with transparency, made once.
const QImage& noteIcon();

// Images of ink strokes, by colour and shape (device points from the image's corner), kept from
// one frame to the next: drawing a stroke's image costs a fraction of tracing its lines. A frame
// keeps those it draws and drops the rest, so they take the room of one frame's strokes.
class InkSprites {
public:
    // Strokes wider or taller than this are traced each time.
    static constexpr int kMaxSide = 160;
    // The images one frame keeps, at most; strokes past it are traced each time.
    static constexpr qsizetype kMaxBytes = 16 * 1024 * 1024;

    struct Shape {
        int color = 0;
        QVector<QPoint> points;
        friend bool operator==(const Shape&, const Shape&) = default;
    };

    // The stroke's image, of the given size; null when it is too large to keep.
    const QImage* sprite(int color, const QVector<QPoint>& points, QSize size);
    void frameDone();

private:
    QHash<Shape, QImage> current_;
    QHash<Shape, QImage> previous_;
    qsizetype currentBytes_ = 0;
};
std::size_t qHash(const InkSprites::Shape& shape, std::size_t seed = 0);

// Paints a page's entries, in document order, over what the painter holds (device coordinates of
// the mapping). The highlight at position `fresh` of the document, when given, is painted at the
// opacity of one just made. Strokes are drawn as their images in `sprites`, when given, which
// the paints of one view share.
void paintAnnotations(QPainter& painter, const AnnotationPage& page, const PageMapping& map,
                      std::optional<std::size_t> fresh = std::nullopt,
                      InkSprites* sprites = nullptr);
// The same straight from a document: entries of other types and pages are left alone; reading the
// page's entries adds their missing members (see AnnotationDocument.h).
void paintAnnotations(QPainter& painter, Json& document, int page, const PageMapping& map,
                      std::optional<std::size_t> fresh = std::nullopt);

// One ink stroke through device points.
void paintInk(QPainter& painter, const QVector<QPoint>& points, int color);

}  // namespace library
