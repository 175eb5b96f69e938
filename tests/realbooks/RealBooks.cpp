/*
 * Turns the tab-separated manifest of the real-book folder into RealBook values and gives tests
 * ways to pick books, read their bytes and point at words in a PdfView. Each query reads the
 * manifest again, so the calls share no state. For words, findWord fills a WordOnPage from the
 * displayed page, and wordEnds and reveal map page coordinates to device points of the same view.
 * Scrolling moves those points, so a test scrolls first and asks for the ends afterwards.
 */
#include "tests/realbooks/RealBooks.h"

#include <QFile>
#include <QPointF>
#include <QScrollBar>
#include <QStringList>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>

#include "reader/pageview/PdfView.h"

namespace library::testing {
namespace {

// An unknown name throws instead of falling back to Book, so a misspelt role cannot quietly move a
// row into the wrong suite.
RealBook::Role roleNamed(const QString& name) {
    if (name == QLatin1String("book")) {
        return RealBook::Role::Book;
    }
    if (name == QLatin1String("variant")) {
        return RealBook::Role::Variant;
    }
    if (name == QLatin1String("unopenable")) {
        return RealBook::Role::Unopenable;
    }
    throw std::runtime_error("unknown role in the manifest: " + name.toStdString());
}

QPointF centreOf(const PageRect& rect) {
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

}  // namespace

void PrintTo(const RealBook& book, std::ostream* out) {
    *out << book.file.toStdString();
}

// GoogleTest wants letters, digits and underscores that are unique within a suite: "a-b.c.pdf"
// loses its last four characters and becomes "a_b_c". Files that differ only in punctuation would
// collide.
std::string testNameOf(const ::testing::TestParamInfo<RealBook>& info) {
    std::string name = info.param.file.chopped(4).toStdString();  // less ".pdf"
    std::replace_if(
        name.begin(), name.end(),
        [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

QString realBooksDir() {
    return QStringLiteral(REAL_BOOKS_DIR);
}

std::vector<RealBook> realBooks() {
    QFile manifest(realBooksDir() + QStringLiteral("/manifest.tsv"));
    if (!manifest.open(QIODevice::ReadOnly)) {
        return {};
    }
    std::vector<RealBook> books;
    for (const QByteArray& line : manifest.readAll().split('\n')) {
        const QStringList fields = QString::fromUtf8(line).split(QLatin1Char('\t'));
        // The piece after the file's final newline is empty and splits into one field, so this
        // check drops it too. A row needs exactly seven tabs.
        if (fields.size() != 8) {
            continue;
        }
        // The values fill RealBook in the order its fields are declared, so columns and fields
        // must change together. A page count that is not a number becomes 0.
        books.push_back({fields[0], roleNamed(fields[1]), fields[2], fields[3].toInt(), fields[4],
                         fields[5], fields[6], fields[7]});
    }
    return books;
}

std::vector<RealBook> realBooks(RealBook::Role role) {
    std::vector<RealBook> books = realBooks();
    std::erase_if(books, [role](const RealBook& book) { return book.role != role; });
    return books;
}

std::vector<RealBook> readableBooks() {
    std::vector<RealBook> books = realBooks();
    std::erase_if(books,
                  [](const RealBook& book) { return book.role == RealBook::Role::Unopenable; });
    return books;
}

RealBook realBook(const QString& file) {
    for (const RealBook& book : realBooks()) {
        if (book.file == file) {
            return book;
        }
    }
    // A name the manifest lacks still gives a book, with 0 pages and no package, so the caller
    // gets no error here.
    RealBook unlisted;
    unlisted.file = file;
    return unlisted;
}

::testing::AssertionResult readBook(const RealBook& book, QByteArray& bytes) {
    QFile file(realBooksDir() + QLatin1Char('/') + book.file);
    if (!file.open(QIODevice::ReadOnly)) {
        return ::testing::AssertionFailure()
               << book.file.toStdString() << " is missing from " << realBooksDir().toStdString()
               << ": the Debian package " << book.package.toStdString()
               << " is not installed (scripts/setup.sh installs it), or make-set.sh has not run";
    }
    bytes = file.readAll();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult findWord(const PdfView& view, const QString& word, WordOnPage& found) {
    const int page = view.pageIndex();
    const QString text = view.pageText(page);
    // Set before the check: after a failure start is -1, length is the word's, and rects keeps
    // what it held.
    found.start = static_cast<int>(text.indexOf(word, 0, Qt::CaseInsensitive));
    found.length = static_cast<int>(word.size());
    if (found.start < 0) {
        return ::testing::AssertionFailure()
               << '"' << word.toStdString() << "\" is not in the text of page " << page;
    }
    found.rects = view.textRects(found.start, found.length);
    return ::testing::AssertionSuccess();
}

void reveal(PdfView& view, const PageRect& rect) {
    for (QScrollBar* const bar : view.findChildren<QScrollBar*>()) {
        // Worked out again for each bar, since moving the previous one shifted the page. In a view
        // 600 high, a centre at y 500 is 200 too low, so the vertical bar advances by 200;
        // setValue clamps at the ends.
        const QPoint centre = view.pageToDevice(centreOf(rect));
        const bool vertical = bar->orientation() == Qt::Vertical;
        const int off = vertical ? centre.y() - view.height() / 2 : centre.x() - view.width() / 2;
        bar->setValue(bar->value() + off);
    }
}

WordEnds wordEnds(const PdfView& view, const WordOnPage& word) {
    const QVector<PageRect> firstRects = view.textRects(word.start, 1);
    const QVector<PageRect> lastRects = view.textRects(word.start + word.length - 1, 1);
    if (firstRects.isEmpty() || lastRects.isEmpty()) {
        return {};
    }
    // A fifth of a character in from the word's outer edges: inside the word, and nearer its
    // bounds than any other character boundary, whether the view picks the character under the
    // pointer or the boundary nearest it. Lines run along x in page space, rightwards or not.
    const PageRect first = unite(firstRects);
    const PageRect last = unite(lastRects);
    // With characters 10 wide in a word from 100 to 140, the drag runs from 102 to 138; for a
    // leftward script, from 138 to 102. A one-character word counts as rightwards and is crossed
    // from 2 to 8.
    const bool rightwards = centreOf(last).x() >= centreOf(first).x();
    const double firstIn = (first.right - first.left) / 5;
    const double lastIn = (last.right - last.left) / 5;
    const QPointF from(rightwards ? first.left + firstIn : first.right - firstIn,
                       centreOf(first).y());
    const QPointF to(rightwards ? last.right - lastIn : last.left + lastIn, centreOf(last).y());
    return {view.pageToDevice(from), view.pageToDevice(to)};
}

PageRect unite(const QVector<PageRect>& rects) {
    // The edges start inside out, so the first rectangle replaces all four; an empty list returns
    // them unchanged. Top is the larger y. Taking both edges in each min and max copes with
    // swapped ones: left 30, right 10 counts as 10 to 30.
    PageRect united{INFINITY, -INFINITY, -INFINITY, INFINITY};
    for (const PageRect& rect : rects) {
        united.left = std::min({united.left, rect.left, rect.right});
        united.right = std::max({united.right, rect.left, rect.right});
        united.top = std::max({united.top, rect.top, rect.bottom});
        united.bottom = std::min({united.bottom, rect.top, rect.bottom});
    }
    return united;
}

bool near(const PageRect& a, const PageRect& b, double tolerance) {
    // Edges are compared by name, so a rectangle with swapped edges differs from its upright twin.
    // Two results of unite on empty lists are not near: infinity minus infinity is NaN, which
    // fails the comparison.
    return std::abs(a.left - b.left) <= tolerance && std::abs(a.top - b.top) <= tolerance &&
           std::abs(a.right - b.right) <= tolerance && std::abs(a.bottom - b.bottom) <= tolerance;
}

}  // namespace library::testing
