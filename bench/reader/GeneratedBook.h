#pragma once

// The generated long book the reader benchmarks measure on: pages of dense body text written with
// QPdfWriter, the same words in the same order on every run.
#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <random>

namespace library::bench {

// Dense pages of words in lines, like a book's body text; the keyword, when given, on the last
// page only.
inline QByteArray makeBook(int pages, const QString& keyword) {
    static const char* const words[] = {
        "buku", "perpustakaan", "membaca", "halaman", "pengetahuan", "sejarah", "bahasa",
        "anak", "sekolah",      "kota",    "desa",    "penulis",     "cerita",  "waktu",
        "dan",  "yang",         "di",      "dari",    "untuk",       "dengan",  "ini",
        "itu",  "pada",         "adalah",  "tidak",   "akan",        "juga",    "sebagai"};
    std::mt19937 random(20240611);
    std::uniform_int_distribution<size_t> pick(0, std::size(words) - 1);
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    QPdfWriter writer(&out);
    writer.setResolution(72);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(),
                                     QPageLayout::Point));
    QPainter painter(&writer);
    QFont font(QStringLiteral("Noto Serif"));
    font.setPointSizeF(10.5);
    painter.setFont(font);
    for (int page = 0; page < pages; ++page) {
        if (page > 0) {
            writer.newPage();
        }
        for (int line = 0; line < 52; ++line) {
            QString text;
            if (page == pages - 1 && line == 30 && !keyword.isEmpty()) {
                text = keyword + ' ';
            }
            while (text.size() < 78) {
                text += QString::fromLatin1(words[pick(random)]) + ' ';
            }
            painter.drawText(QPointF(60, 70 + line * 14), text.trimmed());
        }
        painter.drawText(QPointF(290, 810), QString::number(page + 1));
    }
    painter.end();
    return bytes;
}

}  // namespace library::bench
