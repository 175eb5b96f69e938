/*
 * Builds PDF files in memory in two ways. `FixturePdf` draws lines through QPdfWriter and keeps
 * the font metrics, so word boxes can be computed later from the same measurements; `bodyTextBook`
 * feeds it generated pages. The other builders write PDF syntax by hand: they compose object
 * bodies whose references depend on their position in the list, and `rawPdf` adds numbers, offsets
 * and the cross-reference table. `inflatingBook` writes its own file instead, since it needs a
 * cross-reference stream.
 */
#include "tests/support/pdf/GeneratedPdf.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <random>
#include <stdexcept>

namespace library::testing {

namespace {

// Margins are zero so that the painter's origin is the page's corner; a margin would shift the
// drawn text away from the boxes `wordBox` computes.
QPageLayout layoutOf(QSizeF size) {
    return QPageLayout(QPageSize(size, QPageSize::Point), QPageLayout::Portrait, QMarginsF());
}

constexpr int kBodyLines = 52;
constexpr int kBodyLineChars = 78;  // a line takes words until it is at least this long
constexpr int kLastPageWordLine = 30;

}  // namespace

QFont fixtureFont() {
    QFont font(QStringLiteral("Noto Sans"));
    font.setPointSizeF(12);
    return font;
}

// There must be at least one page, as the first one's size sets up the writer. The body reads
// `pages_`, since the parameter has been moved from.
FixturePdf::FixturePdf(QVector<FixturePage> pages, const QFont& font) : pages_(std::move(pages)) {
    QBuffer out(&bytes_);
    out.open(QIODevice::WriteOnly);
    QPdfWriter writer(&out);
    // One painter unit is one point.
    writer.setResolution(72);
    // The painter opens the first page when it is constructed, so the layout has to be set before
    // that. Later pages likewise get their layout before `newPage`.
    writer.setPageLayout(layoutOf(pages_.front().size));
    QPainter painter(&writer);
    painter.setFont(font);
    // Measuring against the writer uses its 72 units an inch; metrics for the screen could give
    // other widths.
    metrics_.emplace(font, &writer);
    for (qsizetype p = 0; p < pages_.size(); ++p) {
        if (p > 0) {
            writer.setPageLayout(layoutOf(pages_[p].size));
            if (!writer.newPage()) {
                throw std::runtime_error("QPdfWriter refused a new page");
            }
        }
        for (const FixtureLine& line : pages_[p].lines) {
            painter.drawText(line.baseline, line.text);
        }
    }
    // Ending the painter finishes the document, so `bytes_` is complete when the constructor
    // returns.
    painter.end();
}

// Matching is by characters, not whole words: "itu" is also found inside "situ". `page` and `line`
// count from 0 and must exist.
PageRect FixturePdf::wordBox(int page, int line, const QString& word) const {
    const FixtureLine& drawn = pages_[page].lines[line];
    const qsizetype at = drawn.text.indexOf(word);
    if (at < 0) {
        throw std::invalid_argument("the word is not on that line");
    }
    // The pen position is the width of all text before it, measured in one piece so that kerning
    // counts. For "kota" in "buku kota" the edges are the widths of the first 5 and the first 9
    // characters.
    const auto penAt = [&](qsizetype characters) {
        return drawn.baseline.x() + metrics_->horizontalAdvance(drawn.text.left(characters));
    };
    const double height = pages_[page].size.height();
    // Drawing counts y downwards and PDF upwards, hence the subtraction from the height. On a page
    // 842 high with the baseline at 70, an ascent of 12 and a descent of 3, the box runs from 784
    // down to 769.
    return {penAt(at), height - (drawn.baseline.y() - metrics_->ascent()), penAt(at + word.size()),
            height - (drawn.baseline.y() + metrics_->descent())};
}

// The picker chooses by index, so adding, removing or reordering words changes the generated text.
QStringList BodyText::bodyWords() {
    return {QStringLiteral("buku"),    QStringLiteral("perpustakaan"), QStringLiteral("membaca"),
            QStringLiteral("halaman"), QStringLiteral("pengetahuan"),  QStringLiteral("sejarah"),
            QStringLiteral("bahasa"),  QStringLiteral("anak"),         QStringLiteral("sekolah"),
            QStringLiteral("kota"),    QStringLiteral("desa"),         QStringLiteral("penulis"),
            QStringLiteral("cerita"),  QStringLiteral("waktu"),        QStringLiteral("dan"),
            QStringLiteral("yang"),    QStringLiteral("di"),           QStringLiteral("dari"),
            QStringLiteral("untuk"),   QStringLiteral("dengan"),       QStringLiteral("ini"),
            QStringLiteral("itu"),     QStringLiteral("pada"),         QStringLiteral("adalah"),
            QStringLiteral("tidak"),   QStringLiteral("akan"),         QStringLiteral("juga"),
            QStringLiteral("sebagai")};
}

QVector<FixturePage> bodyTextPages(const BodyText& text) {
    // Seeding on each call gives the same text for the same input. How the distribution maps
    // numbers to indices is left to the standard library, so another implementation may pick other
    // words. `words` must not be empty, because the upper bound is its size less one.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<size_t> pick(0, static_cast<size_t>(text.words.size()) - 1);
    const QSizeF a4(QPageSize(QPageSize::A4).sizePoints());
    QVector<FixturePage> pages;
    pages.reserve(text.pages);
    for (int page = 0; page < text.pages; ++page) {
        FixturePage drawn{a4, {}};
        for (int line = 0; line < kBodyLines; ++line) {
            QString words;
            // Lines count from 0, so this is the 31st. The word takes up room that picks would
            // have filled, so text can differ from this line on; everything before it stays the
            // same.
            if (page == text.pages - 1 && line == kLastPageWordLine &&
                !text.lastPageWord.isEmpty()) {
                words = text.lastPageWord + ' ';
            }
            // The length includes the trailing space that is trimmed later: 70 characters plus
            // "sekolah " reach 78 and end the loop, leaving a line of 77.
            while (words.size() < kBodyLineChars) {
                words += text.words[static_cast<qsizetype>(pick(random))] + ' ';
            }
            // Baselines run from 70 to 70 + 51 * 14 = 784, which leaves the page number at 810
            // clear below them on a page 842 points high.
            drawn.lines.append({QPointF(60, 70 + line * 14), words.trimmed()});
        }
        if (text.pageNumbers) {
            drawn.lines.append({QPointF(290, 810), QString::number(page + 1)});
        }
        pages.append(std::move(drawn));
    }
    return pages;
}

// `text.pages` must be at least 1, as `FixturePdf` needs a first page. The result is returned by
// value because `bytes()` refers into a temporary.
QByteArray bodyTextBook(const BodyText& text) {
    QFont font(QStringLiteral("Noto Serif"));
    font.setPointSizeF(10.5);
    return FixturePdf(bodyTextPages(text), font).bytes();
}

QByteArray rawPdf(const QList<QByteArray>& objects) {
    QByteArray file = "%PDF-1.7\n";
    QList<qsizetype> offsets;
    offsets.reserve(objects.size());
    for (qsizetype index = 0; index < objects.size(); ++index) {
        // The offset is taken before the object is appended, so it points at the object's number.
        // The first is 9, the length of the header line; after a 5-byte body the second is 9 + 8 +
        // 5 + 8 = 30.
        offsets.append(file.size());
        file += QByteArray::number(index + 1) + " 0 obj\n" + objects[index] + "\nendobj\n";
    }
    const qsizetype table = file.size();
    // The count is one more than the objects because entry 0 heads the free list. Each entry must
    // be exactly 20 bytes, including the space before the newline, since readers find entries by
    // multiplication.
    file += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets) {
        file += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    }
    // The root is fixed as object 1, so callers must put the catalog first.
    file += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
            " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(table) + "\n%%EOF\n";
    return file;
}

namespace {

QByteArray reference(qsizetype object) {
    return QByteArray::number(object) + " 0 R";
}

// The page carries its own MediaBox, so it needs nothing inherited from the nodes above, and has
// no contents.
QByteArray pageUnder(qsizetype parent) {
    return "<< /Type /Page /Parent " + reference(parent) + " /MediaBox [0 0 200 200] >>";
}

}  // namespace

QByteArray deepPageTreeBook(int levels) {
    // 1 catalog, 2 .. levels + 1 the nodes, then the page.
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>"};
    // With 2 levels, node 2 lists 3, node 3 lists 4, and object 4 is the page. The root alone gets
    // no parent. `levels` must be at least 1, or object 2 would be the page itself.
    for (int node = 2; node <= levels + 1; ++node) {
        objects.append("<< /Type /Pages /Kids [" + reference(node + 1) + "] /Count 1" +
                       (node > 2 ? " /Parent " + reference(node - 1) : QByteArray()) + " >>");
    }
    objects.append(pageUnder(levels + 1));
    return rawPdf(objects);
}

QByteArray sharedPageTreeBook(int fanOut, int levels) {
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>"};
    // `below` is the number of pages under the current node, starting with the root's
    // fanOut^levels, which must fit in a `long long`. For 3 and 2 it is 9 at node 2 and 3 at node
    // 3, with four objects in the file. `fanOut` must be at least 1.
    long long below = 1;
    for (int level = 0; level < levels; ++level) {
        below *= fanOut;
    }
    for (int node = 2; node <= levels + 1; ++node) {
        QByteArray kids;
        for (int kid = 0; kid < fanOut; ++kid) {
            kids += reference(node + 1) + ' ';
        }
        objects.append("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(below) +
                       " >>");
        below /= fanOut;
    }
    objects.append(pageUnder(levels + 1));
    return rawPdf(objects);
}

QByteArray pageCountLieBook(long long claimed) {
    return rawPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                   "<< /Type /Pages /Kids [3 0 R] /Count " + QByteArray::number(claimed) + " >>",
                   pageUnder(2)});
}

QByteArray longOutlineBook(int entries) {
    // 1 catalog, 2 pages, 3 the page, 4 the outline, then its entries.
    constexpr qsizetype kFirst = 5;
    // `entries` must be at least 1 for the first and last references to name real entries. With 3
    // they are objects 5 and 7.
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>",
                              "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", pageUnder(2),
                              "<< /Type /Outlines /First " + reference(kFirst) + " /Last " +
                                  reference(kFirst + entries - 1) + " /Count " +
                                  QByteArray::number(entries) + " >>"};
    objects.reserve(kFirst + entries);
    for (qsizetype entry = kFirst; entry < kFirst + entries; ++entry) {
        // Entries are chained by /Next, and the last has none, which ends the list.
        objects.append(
            "<< /Title (e) /Parent 4 0 R /Dest [3 0 R /Fit]" +
            (entry + 1 < kFirst + entries ? " /Next " + reference(entry + 1) : QByteArray()) +
            " >>");
    }
    return rawPdf(objects);
}

QByteArray deepOutlineBook(int levels) {
    // 1 catalog, 2 pages, 3 the page, 4 the outline, then one entry a level.
    constexpr qsizetype kFirst = 5;
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>",
                              "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", pageUnder(2),
                              "<< /Type /Outlines /First " + reference(kFirst) + " /Count 1 >>"};
    for (qsizetype entry = kFirst; entry < kFirst + levels; ++entry) {
        // Each entry's parent is the object before it, except that the first hangs from the
        // outline, object 4. With 3 levels, 5 leads to 6 and 6 to 7, which has no child.
        objects.append("<< /Title (e) /Parent " + reference(entry == kFirst ? 4 : entry - 1) +
                       " /Dest [3 0 R /Fit]" +
                       (entry + 1 < kFirst + levels
                            ? " /First " + reference(entry + 1) + " /Count 1"
                            : QByteArray()) +
                       " >>");
    }
    return rawPdf(objects);
}

QByteArray inflatingBook(qsizetype inflated) {
    // 1 catalog, 2 pages, 3 the object stream holding 4, the page; 5 the cross-reference
    // stream, which alone can point into an object stream.
    const QByteArray page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>";
    // An object stream opens with pairs of object number and offset, the offset counted from
    // /First. Here object 4 starts at 0 past this header, so /First is the header's length.
    const QByteArray header = "4 0 ";
    QByteArray text = header + page;
    // The padding is whitespace after the page object, so it changes the inflated size but not the
    // content, and it compresses well. When `inflated` is below the size of header and page,
    // nothing is added.
    text.append(QByteArray(std::max<qsizetype>(inflated - text.size(), 0), ' '));
    // qCompress: the length in four bytes, then a zlib stream as FlateDecode reads it.
    const QByteArray packed = qCompress(text, 9).mid(4);
    QByteArray file = "%PDF-1.7\n";
    QList<qsizetype> offsets;
    // The number of offsets after the append is the object's number, so the three calls below must
    // stay in order to yield 1, 2 and 3.
    const auto add = [&](const QByteArray& body) {
        offsets.append(file.size());
        file += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    add("<< /Type /Catalog /Pages 2 0 R >>");
    add("<< /Type /Pages /Kids [4 0 R] /Count 1 >>");
    add("<< /Type /ObjStm /N 1 /First " + QByteArray::number(header.size()) +
        " /Filter /FlateDecode /Length " + QByteArray::number(packed.size()) + " >>\nstream\n" +
        packed + "\nendstream");
    const qsizetype xrefAt = file.size();
    // Entries of 1 + 4 + 2 bytes: type, offset or stream, generation or index.
    QByteArray rows;
    // Numbers go in high byte first, in the widths /W declares: `row(1, 300, 0)` gives the bytes
    // 01 00 00 01 2c 00 00.
    const auto row = [&rows](int type, quint32 field, quint16 second) {
        rows.append(char(type));
        for (int shift = 24; shift >= 0; shift -= 8) {
            rows.append(char((field >> shift) & 0xff));
        }
        rows.append(char(second >> 8)).append(char(second & 0xff));
    };
    // Rows have no numbers of their own: their order stands for objects 0 to 5, matching /Size 6.
    row(0, 0, 65535);
    for (const qsizetype offset : offsets) {
        row(1, static_cast<quint32>(offset), 0);
    }
    // Type 2 places object 4 inside object stream 3 at index 0, where the other rows in use give
    // file offsets.
    row(2, 3, 0);
    // The cross-reference stream lists itself as object 5, at the offset taken before it is
    // appended.
    row(1, static_cast<quint32>(xrefAt), 0);
    file += "5 0 obj\n<< /Type /XRef /Size 6 /W [1 4 2] /Root 1 0 R /Length " +
            QByteArray::number(rows.size()) + " >>\nstream\n" + rows + "\nendstream\nendobj\n";
    // No trailer is written, as the stream's own dictionary holds /Size and /Root.
    file += "startxref\n" + QByteArray::number(xrefAt) + "\n%%EOF\n";
    return file;
}

}  // namespace library::testing
