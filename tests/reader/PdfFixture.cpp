#include "tests/reader/PdfFixture.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <stdexcept>

namespace library::testing {

namespace {

QPageLayout layoutOf(QSizeF size) {
    return QPageLayout(QPageSize(size, QPageSize::Point), QPageLayout::Portrait, QMarginsF());
}

}  // namespace

FixturePdf::FixturePdf(QVector<FixturePage> pages) : pages_(std::move(pages)) {
    QBuffer out(&bytes_);
    out.open(QIODevice::WriteOnly);
    QPdfWriter writer(&out);
    // One painter unit is one point.
    writer.setResolution(72);
    writer.setPageLayout(layoutOf(pages_.front().size));
    QPainter painter(&writer);
    QFont font(QStringLiteral("Noto Sans"));
    font.setPointSizeF(12);
    painter.setFont(font);
    const QFontMetricsF metrics(font, &writer);
    ascent_ = metrics.ascent();
    descent_ = metrics.descent();
    for (qsizetype p = 0; p < pages_.size(); ++p) {
        if (p > 0) {
            writer.setPageLayout(layoutOf(pages_[p].size));
            if (!writer.newPage()) {
                throw std::runtime_error("QPdfWriter refused a new page");
            }
        }
        QVector<QVector<double>> lineAdvances;
        for (const FixtureLine& line : pages_[p].lines) {
            painter.drawText(line.baseline, line.text);
            QVector<double> positions;
            for (qsizetype i = 0; i <= line.text.size(); ++i) {
                positions.append(line.baseline.x() + metrics.horizontalAdvance(line.text.left(i)));
            }
            lineAdvances.append(positions);
        }
        advances_.append(lineAdvances);
    }
    painter.end();
}

PageRect FixturePdf::wordBox(int page, int line, const QString& word) const {
    const FixtureLine& drawn = pages_[page].lines[line];
    const qsizetype at = drawn.text.indexOf(word);
    if (at < 0) {
        throw std::invalid_argument("the word is not on that line");
    }
    const QVector<double>& positions = advances_[page][line];
    const double height = pages_[page].size.height();
    return {positions[at], height - (drawn.baseline.y() - ascent_), positions[at + word.size()],
            height - (drawn.baseline.y() + descent_)};
}

const FixturePdf& bookFixture() {
    static const FixturePdf fixture({
        {{420, 595},
         {{{50, 100}, QStringLiteral("Buku pertama dan bukunya")},
          {{50, 130}, QStringLiteral("ada BUKU lain, buku.")},
          {{50, 160}, QStringLiteral("Sebuah \u00e9cole di kota")},
          {{50, 500}, QStringLiteral("bawah halaman")}}},
        {{600, 400},
         {{{40, 80}, QStringLiteral("Halaman lebar dengan kata penanda")},
          {{40, 110}, QStringLiteral("baris kedua di sini")}}},
        {{300, 900},
         {{{30, 60}, QStringLiteral("Halaman tinggi")},
          {{30, 850}, QStringLiteral("ujung halaman tinggi")}}},
        {{420, 595}, {{{50, 100}, QStringLiteral("Halaman akhir")}}},
    });
    return fixture;
}

}  // namespace library::testing
