#pragma once

// The set of real books make-set.sh lays out in the build (PDFs typeset by other tools, and
// variants of one of them), as its manifest lists them, and what the tests do on any of them.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QVector>
#include <ostream>
#include <vector>

#include "reader/bookdata/PageGeometry.h"
#include "reader/pageview/PdfView.h"

namespace library {

// Readable failures.
inline void PrintTo(const PageRect& rect, std::ostream* out) {
    *out << "{left " << rect.left << ", top " << rect.top << ", right " << rect.right << ", bottom "
         << rect.bottom << '}';
}
inline void PrintTo(const TextSelection& selection, std::ostream* out) {
    *out << "{start " << selection.start << ", length " << selection.length << '}';
}
}  // namespace library

namespace library::testing {

struct RealBook {
    enum class Role { Book, Variant, Unopenable };

    QString file;
    Role role = Role::Book;
    QString package;    // the Debian package the source manual comes with; "-" for none
    int pages = 0;      // pdfinfo's count; 0 when the file could not be made
    QString firstWord;  // on the first page only
    QString lastWord;   // on the last page only
    QString source;     // the file a variant was made from; "-" for none
    QString about;
};

// Test names and failure messages name the file.
void PrintTo(const RealBook& book, std::ostream* out);
std::string testNameOf(const ::testing::TestParamInfo<RealBook>& info);

QString realBooksDir();
// Every row of the manifest; empty when it is missing.
std::vector<RealBook> realBooks();
std::vector<RealBook> realBooks(RealBook::Role role);
// The books read with their words: books and variants.
std::vector<RealBook> readableBooks();
RealBook realBook(const QString& file);

// The file's bytes; fails naming the package to install when make-set.sh could not make it.
::testing::AssertionResult readBook(const RealBook& book, QByteArray& bytes);

// Where the word first occurs in the text of the displayed page, ignoring case: its range and
// line rectangles in page coordinates. Fails when it is not there.
struct WordOnPage {
    int start = -1;
    int length = 0;
    QVector<PageRect> rects;
};
::testing::AssertionResult findWord(const PdfView& view, const QString& word, WordOnPage& found);

// Scrolls the view so that the page rectangle's centre is in the middle of the view, as far as
// the scroll bars go.
void reveal(PdfView& view, const PageRect& rect);
// Device points just inside the word's first and last characters: a drag from one to the other
// selects it, whichever way the page is turned or the script runs.
struct WordEnds {
    QPoint first;
    QPoint last;
};
WordEnds wordEnds(const PdfView& view, const WordOnPage& word);

PageRect unite(const QVector<PageRect>& rects);
// Each edge within the tolerance (points).
bool near(const PageRect& a, const PageRect& b, double tolerance);

}  // namespace library::testing
