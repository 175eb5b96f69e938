// Copy with citation without a screen: Roman numerals, page labels, the clipboard block byte for
// byte, the joining of a passage's lines and the copied-text document's one entry per label and
// passage.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "reader/bookdata/Citation.h"
#include "reader/bookdata/ReaderDocuments.h"

namespace library::testing {
namespace {

TEST(IntToRoman, GreedySubtractiveNumeralsInCapitals) {
    const std::vector<std::pair<int, std::string>> cases = {
        {0, ""},           {1, "I"},           {2, "II"},   {3, "III"}, {4, "IV"},   {5, "V"},
        {6, "VI"},         {7, "VII"},         {8, "VIII"}, {9, "IX"},  {10, "X"},   {11, "XI"},
        {12, "XII"},       {13, "XIII"},       {14, "XIV"}, {15, "XV"}, {16, "XVI"}, {17, "XVII"},
        {18, "XVIII"},     {19, "XIX"},        {20, "XX"},  {40, "XL"}, {90, "XC"},  {400, "CD"},
        {1994, "MCMXCIV"}, {3999, "MMMCMXCIX"}};
    for (const auto& [number, numeral] : cases) {
        EXPECT_EQ(IntToRoman(number), numeral) << number;
    }
}

TEST(PageLabel, FrontPagesInRomanNumeralsThenCountingFromOne) {
    struct Case {
        int pageNumber;  // as the page box shows it
        int halaman_romawi;
        std::string label;
    };
    const std::vector<Case> cases = {
        {1, 3, "I"}, {3, 3, "III"}, {4, 3, "1"}, {11, 3, "8"},
        {1, 0, "1"}, {3, 0, "3"},   {4, 0, "4"}, {11, 0, "11"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pageLabel(c.pageNumber, c.halaman_romawi), c.label)
            << c.pageNumber << " with " << c.halaman_romawi;
    }
}

TEST(PassageLines, JoinedWithOneSpaceUnlessTheLineEndsInWhiteSpace) {
    const std::vector<std::pair<QStringList, QString>> cases = {
        {{"membaca buku", "setiap hari"}, "membaca buku setiap hari"},
        {{"membaca buku ", "setiap hari"}, "membaca buku setiap hari"},
        {{"membaca\t", "buku", "setiap hari"}, "membaca\tbuku setiap hari"},
        {{"satu", "", "dua"}, "satu dua"},
        {{"", "dua"}, "dua"},
        {{"hanya satu baris"}, "hanya satu baris"},
        {{}, ""},
    };
    for (const auto& [lines, passage] : cases) {
        EXPECT_EQ(joinPassageLines(lines).toStdString(), passage.toStdString())
            << lines.join('|').toStdString();
    }
}

TEST(CitationBlock, SixLinesJoinedByCrLfWithoutAFinalLineBreak) {
    TDetailBook book;
    book.judul = "Sejarah Kota \xC3\x89tampes";  // É survives as UTF-8
    book.penulis = "Rina Wulandari";
    book.penerbit = "Penerbit Nusantara";
    book.tahun_terbit = "2019";
    const QString block = citationBlock(book, "XII", QStringLiteral("membaca buku setiap hari"));
    EXPECT_EQ(block.toUtf8().toStdString(),
              "Judul : Sejarah Kota \xC3\x89tampes\r\n"
              "Penulis : Rina Wulandari\r\n"
              "Penerbit : Penerbit Nusantara\r\n"
              "Tahun Terbit : 2019\r\n"
              "Halaman : XII\r\n"
              "Frase : membaca buku setiap hari");
    EXPECT_TRUE(citationBlock(book, "1", QString()).endsWith(QStringLiteral("\r\nFrase : ")));
}

TEST(CopiedTexts, OneEntryPerLabelAndPassageInCopyOrder) {
    Json document = newReaderDocument("42");
    EXPECT_TRUE(addCopiedText(document, "3", "membaca buku"));
    EXPECT_FALSE(addCopiedText(document, "3", "membaca buku"));  // same passage, same page
    EXPECT_TRUE(addCopiedText(document, "4", "membaca buku"));   // same passage, another page
    EXPECT_TRUE(addCopiedText(document, "3", "Membaca buku"));   // exact comparison
    EXPECT_TRUE(addCopiedText(document, "3", ""));               // nothing selected, once a label
    EXPECT_FALSE(addCopiedText(document, "3", ""));
    EXPECT_TRUE(addCopiedText(document, "4", ""));
    EXPECT_EQ(document.dump(),
              R"({"id_konten":"42","data":[{"page":"3","text":"membaca buku"},)"
              R"({"page":"4","text":"membaca buku"},{"page":"3","text":"Membaca buku"},)"
              R"({"page":"3","text":""},{"page":"4","text":""}]})");
}

TEST(CopiedTexts, EntriesOfAnotherShapeNeverMatchAndStay) {
    Json document =
        Json::parse(R"({"id_konten":"7","data":[{"page":3,"text":"a"},"loose",{"page":"3"}]})");
    EXPECT_TRUE(addCopiedText(document, "3", "a"));
    EXPECT_EQ(document["data"].size(), 4u);
    EXPECT_EQ(document["data"][3], (Json{{"page", "3"}, {"text", "a"}}));
}

}  // namespace
}  // namespace library::testing
