#pragma once

#include <QImage>
#include <cstddef>
#include <optional>

#include "reader/AnnotationDocument.h"
#include "reader/PageGeometry.h"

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

// Paints the document's entries of the page, in document order, over what the painter holds
// (device coordinates of the mapping). Entries of other types and pages are left alone; reading
// the entries adds their missing members (see AnnotationDocument.h). The highlight at position
// `fresh`, when given, is painted at the opacity of one just made.
void paintAnnotations(QPainter& painter, Json& document, int page, const PageMapping& map,
                      std::optional<std::size_t> fresh = std::nullopt);

// One ink stroke through device points.
void paintInk(QPainter& painter, const QVector<QPoint>& points, int color);

}  // namespace library
