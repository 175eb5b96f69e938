/*
 * Builds PDFs in memory from lines of text placed on pages. FixturePdf draws the pages once in its
 * constructor and keeps the font metrics, from which wordBox later works out where a word landed.
 * bodyTextPages fills A4 pages with words picked by a seeded generator, and bodyTextBook runs
 * those pages through FixturePdf and keeps just the bytes.
 */
#include "tests/support/pdf/GeneratedPdf.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <random>
#include <stdexcept>

namespace library::testing {

namespace {

// Zero margins put the painter's origin at the page's top left corner, which the baselines and
// wordBox rely on.
QPageLayout layoutOf(QSizeF size) {
    return QPageLayout(QPageSize(size, QPageSize::Point), QPageLayout::Portrait, QMarginsF());
}

constexpr int kBodyLines = 52;
constexpr int kBodyLineChars = 78;  // a line takes words until it is at least this long
// Counted from 0, so this is the 31st line of the page.
constexpr int kLastPageWordLine = 30;

}  // namespace

QFont fixtureFont() {
    QFont font(QStringLiteral("Noto Sans"));
    font.setPointSizeF(12);
    return font;
}

FixturePdf::FixturePdf(QVector<FixturePage> pages, const QFont& font) : pages_(std::move(pages)) {
    QBuffer out(&bytes_);
    out.open(QIODevice::WriteOnly);
    QPdfWriter writer(&out);
    // One painter unit is one point.
    writer.setResolution(72);
    // The first page begins with the painter, so its size must be set before that; pages must
    // therefore hold at least one page.
    writer.setPageLayout(layoutOf(pages_.front().size));
    QPainter painter(&writer);
    painter.setFont(font);
    // Measured against the writer, not the screen, so that advances and heights come out in its 72
    // dpi units, which are points.
    metrics_.emplace(font, &writer);
    for (qsizetype p = 0; p < pages_.size(); ++p) {
        if (p > 0) {
            // A new layout applies from the next page on, so it is set before newPage.
            writer.setPageLayout(layoutOf(pages_[p].size));
            if (!writer.newPage()) {
                throw std::runtime_error("QPdfWriter refused a new page");
            }
        }
        for (const FixtureLine& line : pages_[p].lines) {
            painter.drawText(line.baseline, line.text);
        }
    }
    // Ending the painter completes the document in bytes_.
    painter.end();
}

// page and line count from 0 and are not checked. The word is matched as plain text, so "an" is
// also found inside "dan".
PageRect FixturePdf::wordBox(int page, int line, const QString& word) const {
    const FixtureLine& drawn = pages_[page].lines[line];
    const qsizetype at = drawn.text.indexOf(word);
    if (at < 0) {
        throw std::invalid_argument("the word is not on that line");
    }
    // Measures the whole text before the position, so spacing between its characters counts as it
    // does when the line is drawn.
    const auto penAt = [&](qsizetype characters) {
        return drawn.baseline.x() + metrics_->horizontalAdvance(drawn.text.left(characters));
    };
    // PDF space counts y up from the bottom. On a page 800 high with the baseline at 100, ascent
    // 12 and descent 3, the top is 800 - 88 = 712 and the bottom 800 - 103 = 697.
    const double height = pages_[page].size.height();
    return {penAt(at), height - (drawn.baseline.y() - metrics_->ascent()), penAt(at + word.size()),
            height - (drawn.baseline.y() + metrics_->descent())};
}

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
    // The fixed seed repeats the same picks on every run. Changing the seed, the word list or its
    // order changes the text of the pages.
    std::mt19937 random(20240611);
    // The list must not be empty, or the upper bound wraps around.
    std::uniform_int_distribution<size_t> pick(0, static_cast<size_t>(text.words.size()) - 1);
    const QSizeF a4(QPageSize(QPageSize::A4).sizePoints());
    QVector<FixturePage> pages;
    pages.reserve(text.pages);
    for (int page = 0; page < text.pages; ++page) {
        FixturePage drawn{a4, {}};
        for (int line = 0; line < kBodyLines; ++line) {
            QString words;
            if (page == text.pages - 1 && line == kLastPageWordLine &&
                !text.lastPageWord.isEmpty()) {
                // The given word uses up part of the line's length, so fewer words may be picked
                // here and the lines after it can differ from a book without it; everything before
                // stays the same.
                words = text.lastPageWord + ' ';
            }
            // The length includes the trailing blank that trimmed removes, so a line of the
            // default words ends up 77 to 89 characters long.
            while (words.size() < kBodyLineChars) {
                words += text.words[static_cast<qsizetype>(pick(random))] + ' ';
            }
            // Baselines run from 70 to 70 + 51 * 14 = 784, which leaves the page number at 810
            // clear below them.
            drawn.lines.append({QPointF(60, 70 + line * 14), words.trimmed()});
        }
        if (text.pageNumbers) {
            drawn.lines.append({QPointF(290, 810), QString::number(page + 1)});
        }
        pages.append(std::move(drawn));
    }
    return pages;
}

QByteArray bodyTextBook(const BodyText& text) {
    QFont font(QStringLiteral("Noto Serif"));
    font.setPointSizeF(10.5);
    return FixturePdf(bodyTextPages(text), font).bytes();
}

}  // namespace library::testing
