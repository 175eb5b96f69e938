#pragma once

// PDFs written with QPdfWriter for the tests and benchmarks: lines of text at given places on
// pages of given sizes, with the boxes the words were drawn in; or pages of body text like a
// book's, the same words in the same order on every run.
#include <QByteArray>
#include <QFont>
#include <QFontMetricsF>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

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

// Noto Sans at 12 points: the tests' pages.
QFont fixtureFont();

// A PDF of the pages, one painter unit a point, with the boxes its words were drawn in.
class FixturePdf {
public:
    explicit FixturePdf(QVector<FixturePage> pages, const QFont& font = fixtureFont());

    const QByteArray& bytes() const { return bytes_; }
    // The box the first occurrence of the word on the line was drawn in, in PDF space: its advance
    // across, the font's ascent and descent up and down.
    PageRect wordBox(int page, int line, const QString& word) const;

private:
    QVector<FixturePage> pages_;
    QByteArray bytes_;
    // Measured as the writer lays the text out.
    std::optional<QFontMetricsF> metrics_;
};

// Pages of body text on A4: 52 lines of words picked from a seeded sequence, set in Noto Serif
// at 10.5 points.
struct BodyText {
    int pages = 1;
    // The words the lines are made of, in the order the sequence picks from.
    QStringList words = bodyWords();
    // When given: the start of line 30 of the last page, the one place it is unless the words
    // hold it too.
    QString lastPageWord = {};
    bool pageNumbers = true;  // each page's number at its foot

    static QStringList bodyWords();
};

QVector<FixturePage> bodyTextPages(const BodyText& text);
QByteArray bodyTextBook(const BodyText& text);

// Hand-written files of hostile shapes, small and made in milliseconds. Objects are numbered
// from 1 in the order given, object 1 the catalog; the cross-reference table is exact.
QByteArray rawPdf(const QList<QByteArray>& objects);
// One page at the bottom of a chain of `levels` page tree nodes.
QByteArray deepPageTreeBook(int levels);
// `levels` nodes each listing the one below `fanOut` times: fanOut^levels pages in a few objects.
QByteArray sharedPageTreeBook(int fanOut, int levels);
// One page under a root that claims `claimed` pages.
QByteArray pageCountLieBook(long long claimed);
// One page and an outline of `entries` entries on one level.
QByteArray longOutlineBook(int entries);
// One page and an outline of one entry a level, `levels` deep.
QByteArray deepOutlineBook(int levels);
// One page whose object lies in a compressed object stream that inflates to `inflated` bytes.
QByteArray inflatingBook(qsizetype inflated);

}  // namespace library::testing
