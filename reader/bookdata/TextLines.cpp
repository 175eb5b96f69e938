/*
 * Merges glyph outlines, in the order given, into line rectangles by growing the latest one.
 */
#include "reader/bookdata/TextLines.h"

#include <algorithm>

namespace library {

namespace {

bool onSameLine(const QRectF& line, const QRectF& glyph) {
    const double overlap =
        std::min(line.bottom(), glyph.bottom()) - std::max(line.top(), glyph.top());
    // A line from 0 to 10 and a glyph from 6 to 12 share 4, at least half of 6, so they match.
    return overlap >= 0.5 * std::min(line.height(), glyph.height());
}

}  // namespace

QVector<QRectF> mergeGlyphsIntoLines(const QList<QPolygonF>& glyphs) {
    QVector<QRectF> lines;
    for (const QPolygonF& polygon : glyphs) {
        const QRectF glyph = polygon.boundingRect().normalized();
        if (glyph.height() <= 0) {
            continue;
        }
        if (!lines.isEmpty() && onSameLine(lines.back(), glyph)) {
            lines.back() = lines.back().united(glyph);
        } else {
            lines.append(glyph);
        }
    }
    return lines;
}

}  // namespace library
