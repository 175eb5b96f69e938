#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/DataModules.h"

namespace reference_service {

struct DemoDepartment {
    std::string id;
    std::string nama;
};

struct DemoCategory {
    std::string id;
    std::string departmentId;
    std::string nama;
};

struct DemoSubCategory {
    std::string id;
    std::string categoryId;
    std::string nama;
};

struct DemoBook {
    std::string id;
    std::string kode;
    std::string judul;
    std::string tahunTerbit;
    std::string penulis;
    std::string penerbit;
    std::string kota;
    std::string isbn;
    std::string departmentId;
    std::string categoryId;
    std::string subCategoryId;  // empty when the category has none
    int stok = 0;
    int qty = 0;
    int nilaiRate = 0;
    int timesRead = 0;  // loans before the demo starts, for the most-read list
    int halamanRomawi = 0;
    int pageCount = 0;
    std::string sinopsis;  // simple HTML markup
    bool withBibliography = true;
    std::uint64_t seed = 0;

    std::string coverFile() const;
    std::string pdfFile() const;
};

struct DemoSection {
    std::string id;
    std::string judul;
    std::vector<std::string> bookIds;
};

struct DemoBanner {
    std::string img;
    std::optional<std::string> urlLink;  // nothing: a banner without a link
    std::string caption;                 // drawn onto the picture
};

// The demo library: departments, categories, books with their page texts, home sections and
// banners. The same size always gives the same catalogue, byte for byte.
struct DemoCatalogue {
    std::vector<DemoDepartment> departments;
    std::vector<DemoCategory> categories;
    std::vector<DemoSubCategory> subCategories;
    std::vector<DemoBook> books;
    std::vector<DemoSection> sections;
    std::vector<DemoBanner> banners;

    const DemoDepartment& departmentOf(const DemoBook& book) const;
    const DemoCategory& categoryOf(const DemoBook& book) const;
};

DemoCatalogue makeDemoCatalogue(DemoSize size);

// The text of one page, paragraphs separated by "\n". Front pages (below halamanRomawi) hold the
// title page, foreword and contents; the title page of every book names the partner library.
std::string demoPageText(const DemoBook& book, int pageIndex);

// The six ready-made bibliography entries, or "N/A" for books without them.
struct Bibliography {
    std::string mla;
    std::string chicago;
    std::string turabian;
    std::string apa;
    std::string harvard;
    std::string ieee;
};
Bibliography bibliographyOf(const DemoBook& book);

// "" for 0; the standard subtractive numeral in capitals otherwise.
std::string romanNumeral(int number);

// The label printed on a page: Roman numerals on the front pages, then 1, 2, ... after them.
std::string pageLabel(int pageIndex, int halamanRomawi);

}  // namespace reference_service
