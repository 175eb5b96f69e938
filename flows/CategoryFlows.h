#pragma once

// Browsing by department and category: the category list in Chromium4, generated from the menu
// answer of the login, and the books of a category or sub-category in Chromium5.
#include <string>

#include "flows/CatalogueWindow.h"

namespace library::category_flows {

// "loadKategori": the category page at once, without a request; the running request is left
// alone.
void loadKategori(CatalogueWindow& window);

// "changeDept": the category boxes of the page in Chromium4 become those of department `id_dept`.
void changeDept(CatalogueWindow& window, const std::string& id_dept);

// The four values a content message carries. `page` travels with the task but the content
// requests are not paged.
struct ContentChoice {
    std::string id_dept;
    std::string id;  // id_kategori or id_sub_kategori
    std::string page;
    std::string nama;  // nama_kategori or nama_sub_kategori
};

// "kategoriKonten" and "subKategoriKonten": Chromium5 with the loading page, then the task
// "CategoryContentRequest" whose page shows the books of the category or sub-category.
void kategoriKonten(CatalogueWindow& window, const ContentChoice& category);
void subKategoriKonten(CatalogueWindow& window, const ContentChoice& subCategory);

}  // namespace library::category_flows
