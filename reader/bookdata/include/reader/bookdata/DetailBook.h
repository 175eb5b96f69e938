#pragma once

#include <nlohmann/json.hpp>
#include <string>

class QWidget;

namespace library {

using Json = nlohmann::ordered_json;

// One open book: its loan and what the detail answer said of it. Kept by content id from the
// moment the loan is granted until the book is returned.
struct TDetailBook {
    std::string id;
    QWidget* TabSheet = nullptr;
    std::string id_baca;
    int page_index = 0;
    std::string file_anotasi;
    int rate = 0;
    std::string kode;
    std::string judul;
    std::string tahun_terbit;
    std::string sinopsis;
    int halaman_romawi = 0;
    int halaman_total = 0;
    std::string penulis;
    std::string penerbit;
    std::string isbn;
    std::string kategori;
    std::string dept;
    std::string mla_style;
    std::string chicago_style;
    std::string turabian_style;
    std::string apa_style;
    std::string harvard_style;
    std::string ieee_style;
};

// The record of a granted loan, field by field from the detail answer's "data" and the
// permission answer.
TDetailBook makeDetailBook(const Json& detail, const Json& permission);

// An integer member read from a number or a numeric text; anything else reads as 0.
int answerInteger(const Json& object, const char* key);

}  // namespace library
