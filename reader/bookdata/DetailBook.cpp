/*
 * Combines two JSON answers, the book's details and the reader's permission, into one TDetailBook.
 * Numbers are read leniently, so a missing or unusable one becomes 0 instead of stopping the whole
 * record.
 */
#include "reader/bookdata/DetailBook.h"

#include <charconv>
#include <limits>

#include "service/ServiceAnswer.h"

namespace library {

// Accepts an integer, a float or text; null, booleans, arrays and objects leave the result at 0.
int answerInteger(const Json& object, const char* key) {
    if (!object.is_object() || !object.contains(key)) {
        return 0;
    }
    const Json& value = object.at(key);
    long long number = 0;
    if (value.is_number_integer()) {
        number = value.get<long long>();
    } else if (value.is_number_float()) {
        // The fraction is cut off, not rounded: 3.9 becomes 3.
        number = static_cast<long long>(value.get<double>());
    } else if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        // Reads the leading digits and ignores what follows, so "12a" gives 12, while "a12", " 12"
        // and "+12" give 0.
        if (std::from_chars(text.data(), text.data() + text.size(), number).ec != std::errc{}) {
            number = 0;
        }
    }
    constexpr long long kMin = std::numeric_limits<int>::min();
    constexpr long long kMax = std::numeric_limits<int>::max();
    // Clamps instead of wrapping: the text "3000000000" ends as 2147483647.
    return static_cast<int>(number < kMin ? kMin : number > kMax ? kMax : number);
}

// The reading id, page index, annotation file and rating come from the permission answer, the
// other fields from the detail answer, so swapping the arguments would compile but lose them.
TDetailBook makeDetailBook(const Json& detail, const Json& permission) {
    TDetailBook book;
    book.id = answerText(detail, "id");
    book.id_baca = answerText(permission, "id_baca");
    book.page_index = answerInteger(permission, "page_index");
    book.file_anotasi = answerText(permission, "file_anotasi");
    book.rate = answerInteger(permission, "rate");
    book.kode = answerText(detail, "kode");
    book.judul = answerText(detail, "judul");
    book.tahun_terbit = answerText(detail, "tahun_terbit");
    book.sinopsis = answerText(detail, "sinopsis");
    book.halaman_romawi = answerInteger(detail, "halaman_romawi");
    book.halaman_total = answerInteger(detail, "halaman_total");
    book.penulis = answerText(detail, "penulis");
    book.penerbit = answerText(detail, "penerbit");
    book.isbn = answerText(detail, "isbn");
    book.kategori = answerText(detail, "kategori");
    book.dept = answerText(detail, "dept");
    book.mla_style = answerText(detail, "mla_style");
    book.chicago_style = answerText(detail, "chicago_style");
    book.turabian_style = answerText(detail, "turabian_style");
    book.apa_style = answerText(detail, "apa_style");
    book.harvard_style = answerText(detail, "harvard_style");
    book.ieee_style = answerText(detail, "ieee_style");
    return book;
}

}  // namespace library
