// The catalogue: departments, categories, books with their page texts (searchable with FTS5),
// home sections, banners; and what members do with books: loans, views, saved documents.
#include "server/DataModules.h"
#include "server/DemoCatalogue.h"

namespace reference_service {

namespace {

// Creates the tables with parents ahead of the tables that refer to them. The rules kept here are
// that a book's stock stays between 0 and its quantity, that a sub-category is optional while
// department and category are not, that a book has one row per page index, and that book codes and
// book file names are unique. The member_id columns declare no reference, since the members table
// is not created here.
void createCatalogueTables(Database& database) {
    // book_pages_fts is an FTS5 table with external content: it holds the index and reads the text
    // itself from book_pages by id. No trigger keeps the two in step, so pages written later stay
    // out of the search until the index is updated. In loans, return_order stays NULL until a
    // value is set, and the "last read" chart skips such rows.
    database.execute(R"sql(
CREATE TABLE departments (
    id TEXT PRIMARY KEY,
    nama TEXT NOT NULL,
    position INTEGER NOT NULL
);
CREATE TABLE categories (
    id TEXT PRIMARY KEY,
    department_id TEXT NOT NULL REFERENCES departments(id),
    nama TEXT NOT NULL,
    position INTEGER NOT NULL
);
CREATE TABLE sub_categories (
    id TEXT PRIMARY KEY,
    category_id TEXT NOT NULL REFERENCES categories(id),
    nama TEXT NOT NULL,
    position INTEGER NOT NULL
);
CREATE TABLE books (
    id TEXT PRIMARY KEY,
    kode TEXT NOT NULL UNIQUE,
    judul TEXT NOT NULL,
    tahun_terbit TEXT NOT NULL,
    penulis TEXT NOT NULL,
    penerbit TEXT NOT NULL,
    isbn TEXT NOT NULL,
    department_id TEXT NOT NULL REFERENCES departments(id),
    category_id TEXT NOT NULL REFERENCES categories(id),
    sub_category_id TEXT REFERENCES sub_categories(id),
    stok INTEGER NOT NULL,
    qty INTEGER NOT NULL,
    nilai_rate INTEGER NOT NULL,
    times_read INTEGER NOT NULL DEFAULT 0,
    sinopsis TEXT NOT NULL,
    cover_file TEXT NOT NULL,
    nama_pc_file TEXT NOT NULL UNIQUE,
    halaman_romawi INTEGER NOT NULL,
    halaman_total INTEGER NOT NULL,
    mla_style TEXT NOT NULL,
    chicago_style TEXT NOT NULL,
    turabian_style TEXT NOT NULL,
    apa_style TEXT NOT NULL,
    harvard_style TEXT NOT NULL,
    ieee_style TEXT NOT NULL,
    CHECK (stok >= 0 AND stok <= qty)
);
CREATE INDEX books_by_category ON books(category_id);
CREATE INDEX books_by_sub_category ON books(sub_category_id);
CREATE TABLE book_pages (
    id INTEGER PRIMARY KEY,
    book_id TEXT NOT NULL REFERENCES books(id),
    page_index INTEGER NOT NULL,
    label TEXT NOT NULL,
    text TEXT NOT NULL,
    UNIQUE (book_id, page_index)
);
CREATE VIRTUAL TABLE book_pages_fts USING fts5(
    text, content='book_pages', content_rowid='id', tokenize='unicode61 remove_diacritics 2');
CREATE TABLE home_sections (
    id TEXT PRIMARY KEY,
    judul_section TEXT NOT NULL,
    position INTEGER NOT NULL
);
CREATE TABLE home_section_books (
    section_id TEXT NOT NULL REFERENCES home_sections(id),
    position INTEGER NOT NULL,
    book_id TEXT NOT NULL REFERENCES books(id),
    PRIMARY KEY (section_id, position)
);
CREATE TABLE banners (
    id INTEGER PRIMARY KEY,
    img TEXT NOT NULL,
    url_link TEXT,
    caption TEXT NOT NULL
);
CREATE TABLE loans (
    id INTEGER PRIMARY KEY,
    member_id INTEGER NOT NULL,
    book_id TEXT NOT NULL REFERENCES books(id),
    read_status TEXT NOT NULL DEFAULT '1',
    started_at TEXT NOT NULL DEFAULT (datetime('now')),
    returned_at TEXT,
    return_order INTEGER,
    page_index INTEGER
);
CREATE INDEX loans_by_member ON loans(member_id, book_id);
CREATE TABLE book_views (
    id INTEGER PRIMARY KEY,
    member_id INTEGER NOT NULL,
    book_id TEXT NOT NULL REFERENCES books(id),
    viewed_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX book_views_by_member ON book_views(member_id, book_id);
CREATE TABLE member_documents (
    id INTEGER PRIMARY KEY,
    member_id INTEGER NOT NULL,
    book_id TEXT NOT NULL REFERENCES books(id),
    loan_id INTEGER NOT NULL REFERENCES loans(id),
    kind TEXT NOT NULL CHECK (kind IN ('annotations', 'copied_texts')),
    body TEXT NOT NULL,
    saved_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX member_documents_by_book ON member_documents(member_id, book_id, kind);
)sql");
}

// Inserts departments, then categories, then sub-categories, because each level refers to the ids
// of the one before.
void seedStructure(Database& database, const DemoCatalogue& catalogue) {
    // One counter runs through all three lists. With 2 departments the first category gets
    // position 3, which does no harm because readers only sort by position within one table and
    // never expect it to start at 1.
    int position = 0;
    for (const auto& department : catalogue.departments) {
        database.prepare("INSERT INTO departments (id, nama, position) VALUES (?1, ?2, ?3)")
            .bind(1, department.id)
            .bind(2, department.nama)
            .bind(3, std::int64_t{++position})
            .run();
    }
    for (const auto& category : catalogue.categories) {
        database
            .prepare(
                "INSERT INTO categories (id, department_id, nama, position) VALUES (?1, ?2, ?3, "
                "?4)")
            .bind(1, category.id)
            .bind(2, category.departmentId)
            .bind(3, category.nama)
            .bind(4, std::int64_t{++position})
            .run();
    }
    for (const auto& sub : catalogue.subCategories) {
        database
            .prepare(
                "INSERT INTO sub_categories (id, category_id, nama, position)"
                " VALUES (?1, ?2, ?3, ?4)")
            .bind(1, sub.id)
            .bind(2, sub.categoryId)
            .bind(3, sub.nama)
            .bind(4, std::int64_t{++position})
            .run();
    }
}

// Writes one book and all its pages. The book row goes in first because book_pages refers to it,
// and its department, category and sub-category must already be there.
void seedBook(Database& database, const DemoBook& book) {
    // The citations are worked out once here and stored as plain text, so a later change to a
    // book's title or author would not alter them.
    const auto entries = bibliographyOf(book);
    auto insert = database.prepare(
        "INSERT INTO books (id, kode, judul, tahun_terbit, penulis, penerbit, isbn, department_id,"
        " category_id, sub_category_id, stok, qty, nilai_rate, times_read, sinopsis, cover_file,"
        " nama_pc_file, halaman_romawi, halaman_total, mla_style, chicago_style, turabian_style,"
        " apa_style, harvard_style, ieee_style) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10,"
        " ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23, ?24, ?25)");
    insert.bind(1, book.id)
        .bind(2, book.kode)
        .bind(3, book.judul)
        .bind(4, book.tahunTerbit)
        .bind(5, book.penulis)
        .bind(6, book.penerbit)
        .bind(7, book.isbn)
        .bind(8, book.departmentId)
        .bind(9, book.categoryId);
    // A book without a sub-category is stored with NULL, which a foreign key accepts; an empty
    // text would count as an id and need a matching row in sub_categories.
    if (book.subCategoryId.empty()) {
        insert.bindNull(10);
    } else {
        insert.bind(10, book.subCategoryId);
    }
    // The numbers continue from the chain above, and 10 is bound in either branch, so all 25
    // parameters are set before run(). The file names bound as 16 and 17 are the ones under which
    // ensureCatalogueFiles() later looks for the files and draws them.
    insert.bind(11, std::int64_t{book.stok})
        .bind(12, std::int64_t{book.qty})
        .bind(13, std::int64_t{book.nilaiRate})
        .bind(14, std::int64_t{book.timesRead})
        .bind(15, book.sinopsis)
        .bind(16, book.coverFile())
        .bind(17, book.pdfFile())
        .bind(18, std::int64_t{book.halamanRomawi})
        .bind(19, std::int64_t{book.pageCount})
        .bind(20, entries.mla)
        .bind(21, entries.chicago)
        .bind(22, entries.turabian)
        .bind(23, entries.apa)
        .bind(24, entries.harvard)
        .bind(25, entries.ieee)
        .run();

    // Prepared once and reused for each page; every pass binds all four parameters anew.
    auto page = database.prepare(
        "INSERT INTO book_pages (book_id, page_index, label, text) VALUES (?1, ?2, ?3, ?4)");
    // The index counts from 0 through pageCount - 1, whatever the printed label says. The label is
    // derived from the index and the book's halamanRomawi, and both are stored because search
    // results show the one and return the other.
    for (int index = 0; index < book.pageCount; ++index) {
        page.bind(1, book.id)
            .bind(2, std::int64_t{index})
            .bind(3, pageLabel(index, book.halamanRomawi))
            .bind(4, demoPageText(book, index))
            .run();
    }
}

// Needs the books in place, since each row of home_section_books refers to one.
void seedHomeAndBanners(Database& database, const DemoCatalogue& catalogue) {
    int position = 0;
    for (const auto& section : catalogue.sections) {
        database
            .prepare("INSERT INTO home_sections (id, judul_section, position) VALUES (?1, ?2, ?3)")
            .bind(1, section.id)
            .bind(2, section.judul)
            .bind(3, std::int64_t{++position})
            .run();
        // Restarts for each section, as (section_id, position) is the key. The books of every
        // section are thus numbered 1, 2, 3 in the order of the list, which is the order their
        // tiles are shown in.
        std::int64_t row = 0;
        for (const auto& bookId : section.bookIds) {
            database
                .prepare(
                    "INSERT INTO home_section_books (section_id, position, book_id)"
                    " VALUES (?1, ?2, ?3)")
                .bind(1, section.id)
                .bind(2, ++row)
                .bind(3, bookId)
                .run();
        }
    }
    for (const auto& banner : catalogue.banners) {
        // The id is left out, so SQLite assigns rising ones. CatalogueQueries::banners() sorts by
        // id, which makes the order of this list the order of display.
        auto insert =
            database.prepare("INSERT INTO banners (img, url_link, caption) VALUES (?1, ?2, ?3)");
        insert.bind(1, banner.img).bind(3, banner.caption);
        if (banner.urlLink) {
            insert.bind(2, *banner.urlLink);
        } else {
            // A banner without a link keeps NULL here and reaches the client as a JSON null, not
            // as an empty text.
            insert.bindNull(2);
        }
        insert.run();
    }
}

// A little history for the demo member of the full demo, so "last read" and "last viewed" have
// something to show on the first start. Tests use the small demo and start from none.
void seedDemoHistory(Database& database) {
    auto member = database.prepare("SELECT id FROM members WHERE email = ?1");
    member.bind(1, "demo@perpustakaan.example");
    // Without that member there is nobody to attach the history to, so the demo simply starts
    // without one. The members must therefore be seeded before this runs for the history to
    // appear.
    if (!member.step()) {
        return;
    }
    const auto memberId = member.integer(0);
    // Becomes return_order, where a higher number means returned later. The loans below get 1, 2
    // and 3, so the "last read" chart lists books 3, 8 and 14 in that order, although all three
    // share the same return date.
    std::int64_t order = 0;
    for (const auto& [bookId, pageIndex] :
         {std::pair{"14", 0}, std::pair{"8", 2}, std::pair{"3", 5}}) {
        // These loans are written as already returned: they have a returned_at and the status '0'
        // in place of the column's default '1'.
        database
            .prepare(
                "INSERT INTO loans (member_id, book_id, read_status, started_at, returned_at,"
                " return_order, page_index) VALUES (?1, ?2, '0', datetime('now', '-3 days'),"
                " datetime('now', '-2 days'), ?3, ?4)")
            .bind(1, memberId)
            .bind(2, bookId)
            .bind(3, ++order)
            .bind(4, std::int64_t{pageIndex})
            .run();
    }
    // The "last viewed" chart ranks by row id, so the last insert comes first and the list reads
    // 2, 3, 8, 14, 21.
    for (const char* bookId : {"21", "14", "8", "3", "2"}) {
        database.prepare("INSERT INTO book_views (member_id, book_id) VALUES (?1, ?2)")
            .bind(1, memberId)
            .bind(2, bookId)
            .run();
    }
}

// The order matters: the structure before the books that refer to it, all pages before the index
// is built, and the books before the home sections and the history that name them.
void seedCatalogue(Database& database, const SeedContext& context) {
    const auto catalogue = makeDemoCatalogue(context.demo);
    seedStructure(database, catalogue);
    for (const auto& book : catalogue.books) {
        seedBook(database, book);
    }
    // Fills the full-text index from book_pages in one pass. Run before the last book was
    // inserted, it would leave that book's pages out of the sentence search.
    database.execute("INSERT INTO book_pages_fts (book_pages_fts) VALUES ('rebuild')");
    seedHomeAndBanners(database, catalogue);
    if (context.demo == DemoSize::Full) {
        seedDemoHistory(database);
    }
}

}  // namespace

// Hands the two functions over under the module's name. Seeding inserts into the tables that the
// first function creates, so it can only run after it.
DataModule catalogueModule() {
    return {"catalogue", createCatalogueTables, seedCatalogue};
}

}  // namespace reference_service
