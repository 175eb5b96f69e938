/*
 * Prepares the text that accompanies a passage copied from a book. The page label and the joined
 * passage go into a citation block with Indonesian headings, and the same label and passage can be
 * recorded in a JSON document, where a repeated copy is refused.
 */
#include "reader/bookdata/Citation.h"

#include <array>
#include <utility>

namespace library {

// Takes the largest value that still fits, again and again: 1994 gives M, CM, XC, IV. The
// subtractive pairs must stand in descending order among the others, or 4 would come out as IIII.
// Zero and negative numbers give an empty string.
std::string IntToRoman(int number) {
    static constexpr std::array<std::pair<int, const char*>, 13> kPairs = {{{1000, "M"},
                                                                            {900, "CM"},
                                                                            {500, "D"},
                                                                            {400, "CD"},
                                                                            {100, "C"},
                                                                            {90, "XC"},
                                                                            {50, "L"},
                                                                            {40, "XL"},
                                                                            {10, "X"},
                                                                            {9, "IX"},
                                                                            {5, "V"},
                                                                            {4, "IV"},
                                                                            {1, "I"}}};
    std::string numeral;
    for (const auto& [value, letters] : kPairs) {
        while (number >= value) {
            numeral += letters;
            number -= value;
        }
    }
    return numeral;
}

// With halaman_romawi at 12, page 12 is "XII" and page 13 is "1".
std::string pageLabel(int pageNumber, int halaman_romawi) {
    if (pageNumber <= halaman_romawi) {
        return IntToRoman(pageNumber);
    }
    return std::to_string(pageNumber - halaman_romawi);
}

QString joinPassageLines(const QStringList& lines) {
    QString passage;
    for (const QString& line : lines) {
        if (line.isEmpty()) {
            continue;
        }
        // A space goes in only where the text so far does not already end in one, so words neither
        // run together nor gain a double gap at the joins.
        if (!passage.isEmpty() && !passage.back().isSpace()) {
            passage += QLatin1Char(' ');
        }
        passage += line;
    }
    return passage;
}

QString citationBlock(const TDetailBook& book, const std::string& label, const QString& passage) {
    const QStringList lines = {
        QStringLiteral("Judul : ") + QString::fromStdString(book.judul),
        QStringLiteral("Penulis : ") + QString::fromStdString(book.penulis),
        QStringLiteral("Penerbit : ") + QString::fromStdString(book.penerbit),
        QStringLiteral("Tahun Terbit : ") + QString::fromStdString(book.tahun_terbit),
        QStringLiteral("Halaman : ") + QString::fromStdString(label),
        QStringLiteral("Frase : ") + passage};
    return lines.join(QStringLiteral("\r\n"));
}

bool addCopiedText(Json& document, const std::string& label, const std::string& passage) {
    // Creates the member as null when it is absent; the check below then turns that, or any other
    // value that is no array, into an empty array.
    Json& data = document["data"];
    if (!data.is_array()) {
        data = Json::array();
    }
    for (const Json& entry : data) {
        const auto page = entry.find("page");
        const auto text = entry.find("text");
        // The string checks must precede get_ref, which throws on a value of another type.
        if (page != entry.end() && text != entry.end() && page->is_string() && text->is_string() &&
            page->get_ref<const std::string&>() == label &&
            text->get_ref<const std::string&>() == passage) {
            return false;
        }
    }
    // Each inner pair starts with a string, so the list becomes one object rather than nested
    // arrays.
    data.push_back({{"page", label}, {"text", passage}});
    return true;
}

}  // namespace library
