#pragma once

#include <QList>
#include <QPolygonF>
#include <QRectF>
#include <QVector>

namespace library {

// Merges the glyph boxes of a character range, in character order, into one rectangle per line,
// in reading order. A glyph joins the line before it when the two overlap vertically by at least
// half the smaller height; anything else starts a new line. Boxes without height (generated
// line breaks) belong to no line.
QVector<QRectF> mergeGlyphsIntoLines(const QList<QPolygonF>& glyphs);

}  // namespace library
