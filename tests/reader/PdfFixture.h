#pragma once

#include <QByteArray>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QVector>

#include "reader/bookdata/PageGeometry.h"

namespace library::testing {

// A line of text drawn at its baseline's start, in points from the page's top left.
struct FixtureLine {
    QPointF baseline;
    QString text;
};

struct FixturePage {
    QSizeF size;  // points
    QVector<FixtureLine> lines;
};

// A PDF written with QPdfWriter, with the boxes its words were drawn in.
class FixturePdf {
public:
    explicit FixturePdf(QVector<FixturePage> pages);

    const QByteArray& bytes() const { return bytes_; }
    // The box the first occurrence of the word on the line was drawn in, in PDF space: its advance
    // across, the font's ascent and descent up and down.
    PageRect wordBox(int page, int line, const QString& word) const;

private:
    QVector<FixturePage> pages_;
    QByteArray bytes_;
    // Per page and line: the pen position before each character and after the last.
    QVector<QVector<QVector<double>>> advances_;
    double ascent_ = 0;
    double descent_ = 0;
};

// Four pages: a portrait page with the words the marks are tested on, a landscape page, a tall
// narrow page and a last page.
const FixturePdf& bookFixture();

}  // namespace library::testing
