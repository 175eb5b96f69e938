// The demo library's contents, made from word lists and a seeded generator so every start with
// the same size yields the same catalogue.
#include "server/DemoCatalogue.h"

#include <algorithm>
#include <array>
#include <set>
#include <stdexcept>

namespace reference_service {

namespace {

// splitmix64: small, fast and the same on every platform (unlike the standard distributions).
class Sequence {
public:
    explicit Sequence(std::uint64_t seed) : state_(seed) {}

    // Moves the state by a fixed step and scrambles a copy of it. Every draw advances the state,
    // so adding, removing or reordering a draw changes all later values taken from the same
    // Sequence.
    std::uint64_t next() {
        state_ += 0x9E3779B97F4A7C15ULL;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Yields 0 to bound - 1. The bound must be positive, since zero would divide by zero.
    int below(int bound) { return static_cast<int>(next() % static_cast<std::uint64_t>(bound)); }
    template <typename List>
    const auto& pick(const List& list) {
        // The list must not be empty. The result refers to the list's own element, so it lives as
        // long as the list does.
        return list[static_cast<std::size_t>(below(static_cast<int>(list.size())))];
    }

private:
    std::uint64_t state_;
};

constexpr std::array GivenNames = {"Budi",   "Siti",  "Agus", "Dewi",   "Rahmat", "Ayu",
                                   "Hendra", "Rina",  "Joko", "Wulan",  "Teguh",  "Nur",
                                   "Yusuf",  "Fitri", "Made", "Lestari"};
constexpr std::array FamilyNames = {"Santoso",   "Wijaya",  "Hidayat",  "Pratama", "Saputra",
                                    "Kurniawan", "Nugroho", "Rahayu",   "Siregar", "Simanjuntak",
                                    "Hasibuan",  "Wibowo",  "Setiawan", "Suartana"};
constexpr std::array Publishers = {"Gramedia Pustaka Utama",
                                   "Penerbit Andi",
                                   "Erlangga",
                                   "Pustaka Pelajar",
                                   "Balai Pustaka",
                                   "Kanisius",
                                   "Mizan",
                                   "Rajawali Pers",
                                   "Deepublish",
                                   "Gadjah Mada University Press"};
constexpr std::array Cities = {"Jakarta", "Yogyakarta", "Bandung", "Surabaya", "Malang", "Medan"};
constexpr std::array TitlePrefixes = {"Pengantar", "Dasar-Dasar", "Memahami", "Menelusuri",
                                      "Kajian",    "Dinamika",    "Strategi", "Panduan Praktis",
                                      "Tantangan", "Wajah Baru"};

// Topics per category, in the order of the categories below.
const std::array<std::array<const char*, 5>, 9> CategoryTopics = {{
    {"Manajemen Koperasi", "Akuntansi Sektor Publik", "Ekonomi Kreatif", "Pemasaran Digital",
     "Keuangan Keluarga"},
    {"Kerajaan Majapahit", "Jalur Rempah", "Pergerakan Nasional", "Kota Pelabuhan",
     "Perang Dunia Kedua"},
    {"Sastra Melayu", "Puisi Angkatan 45", "Novel Indonesia Modern", "Cerita Rakyat",
     "Hikayat Lama"},
    {"Pemrograman C++", "Jaringan Komputer", "Basis Data", "Keamanan Informasi",
     "Kecerdasan Buatan"},
    {"Pendidikan Karakter", "Kurikulum Merdeka", "Literasi Anak", "Pendidikan Vokasi",
     "Belajar Sepanjang Hayat"},
    {"Gizi Seimbang", "Keperawatan Dasar", "Kesehatan Ibu dan Anak", "Pola Hidup Sehat",
     "Obat Tradisional"},
    {"Sosiologi Pedesaan", "Antropologi Maritim", "Masyarakat Urban", "Gerakan Sosial",
     "Budaya Populer"},
    {"Struktur Jembatan", "Energi Terbarukan", "Irigasi Sawah", "Sistem Tenaga Listrik",
     "Material Bangunan"},
    {"Laporan Tahunan Daerah", "Arsip Kolonial", "Catatan Musyawarah Desa", "Risalah Pembangunan",
     "Peta Lama Nusantara"},
}};

// Titles that carry the characters a page generator must escape, and letters beyond ASCII.
constexpr std::array SpecialTitles = {
    "Hukum & Masyarakat Adat",        "Logika: Ketika a < b dan b < c",
    "Jum'at Pagi di Kampung Halaman", "Kafé, Kopi & Cerita dari Bandung",
    "Señor Ramírez dan Pulau Rempah", "Ekonomi Kerakyatan: \"Teori\" dan Praktik",
};

// sentence() joins one entry from each of the next four lists, which gives 10 * 8 * 10 * 8 = 6400
// different sentences.
constexpr std::array Subjects = {"Masyarakat desa",  "Perpustakaan daerah", "Generasi muda",
                                 "Pemerintah kota",  "Para peneliti",       "Kebudayaan lokal",
                                 "Pendidikan dasar", "Teknologi informasi", "Koperasi nelayan",
                                 "Sekolah rakyat"};
constexpr std::array Verbs = {"membangun",   "mengembangkan", "melestarikan", "memperkuat",
                              "mempelajari", "mendorong",     "menjaga",      "mengubah"};
constexpr std::array Objects = {"pengetahuan bersama", "tradisi lisan",      "ekonomi kerakyatan",
                                "jaringan informasi",  "kesehatan keluarga", "lingkungan hidup",
                                "sejarah bangsa",      "semangat membaca",   "sumber daya alam",
                                "kearifan lokal"};
constexpr std::array Endings = {"di seluruh nusantara",       "dari masa ke masa",
                                "dengan cara yang sederhana", "bagi kemajuan bersama",
                                "sejak awal abad ini",        "di tengah perubahan zaman",
                                "melalui kerja sama",         "untuk generasi berikutnya"};

// Found by sentence search on many pages of many books.
constexpr const char* SharedSentence = "Semangat gotong royong menjadi dasar kehidupan bersama.";
constexpr const char* TitlePageLine = "Diterbitkan untuk Perpustakaan Digital Nusantara";

// A title's position plus one becomes its section's id, so inserting a title in the middle
// renumbers the sections after it.
constexpr std::array<const char*, 14> SectionTitles = {
    "Buku Terbaru",        "Rekomendasi Pustakawan",
    "Sejarah Nusantara",   "Ekonomi & Bisnis",
    "Sastra Indonesia",    "Teknologi untuk Semua",
    "Pendidikan Karakter", "Hidup Sehat",
    "Jurnal Pilihan",      "Koleksi Arsip",
    "Bacaan Akhir Pekan",  "Kisah Inspiratif",
    "Favorit Pembaca",     "Penulis Muda"};

std::string sentence(Sequence& random) {
    std::string text = random.pick(Subjects);
    text += ' ';
    text += random.pick(Verbs);
    text += ' ';
    text += random.pick(Objects);
    text += ' ';
    text += random.pick(Endings);
    text += '.';
    return text;
}

std::string paragraph(Sequence& random, int sentences) {
    std::string text;
    for (int i = 0; i < sentences; ++i) {
        if (i > 0) {
            text += ' ';
        }
        text += sentence(random);
    }
    return text;
}

// Builds a 13-digit ISBN: a fixed six-digit start, six drawn digits and a check digit, hyphenated
// as 3-3-4-2-1.
std::string isbnFor(Sequence& random) {
    std::string digits = "978602";
    for (int i = 0; i < 6; ++i) {
        digits += static_cast<char>('0' + random.below(10));
    }
    int sum = 0;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // The weights alternate between 1 and 3. With six drawn zeros, 978602000000 sums to 9 + 21
        // + 8 + 18 + 0 + 6 = 62.
        sum += (digits[i] - '0') * (i % 2 == 0 ? 1 : 3);
    }
    // A sum of 62 gives 10 - 2 = 8. The outer remainder turns a 10 into 0 when the sum is already
    // a multiple of ten, which keeps the check to one digit.
    const char check = static_cast<char>('0' + (10 - sum % 10) % 10);
    return digits.substr(0, 3) + "-" + digits.substr(3, 3) + "-" + digits.substr(6, 4) + "-" +
           digits.substr(10, 2) + "-" + check;
}

// Both lists hold single words, and bibliographyOf relies on that when it splits a name at its
// last space.
std::string authorName(Sequence& random) {
    return std::string(random.pick(GivenNames)) + " " + random.pick(FamilyNames);
}

// Pads with zeros on the left: 7 at width 4 becomes "0007". A number already wider than that is
// kept whole, because the max keeps the count of zeros from going negative.
std::string paddedNumber(int number, int width) {
    std::string text = std::to_string(number);
    return std::string(static_cast<std::size_t>(std::max(0, width - static_cast<int>(text.size()))),
                       '0') +
           text;
}

// A category as written in the table below, before addStructure gives it and its sub-categories
// their ids.
struct CategorySeed {
    const char* departmentId;
    const char* nama;
    std::vector<const char*> subCategories;
};

void addStructure(DemoCatalogue& catalogue) {
    catalogue.departments = {{"1", "BUKU UMUM"},
                             {"2", "JURNAL"},
                             {"3", "BUKU NON KOLEKSI"},
                             {"4", "REFERENSI"}};  // no categories yet
    // The order must match CategoryTopics, because makeBook uses one index for both. A new
    // category here needs a topic row at the same position, or the lookup runs past the end of
    // that array.
    const std::vector<CategorySeed> categories = {
        {"1", "Ekonomi & Bisnis", {"Manajemen", "Akuntansi"}},
        {"1", "Sejarah", {"Sejarah Indonesia", "Sejarah Dunia"}},
        {"1", "Sastra", {"Novel", "Puisi"}},
        {"1", "Teknologi Informasi", {"Pemrograman", "Jaringan Komputer"}},
        {"1", "Pendidikan", {}},
        {"1", "Kesehatan", {"Gizi", "Keperawatan"}},
        {"2", "Jurnal Sosial", {"Sosiologi", "Antropologi"}},
        {"2", "Jurnal Teknik", {"Teknik Sipil", "Teknik Elektro"}},
        {"3", "Arsip Daerah", {"Laporan Tahunan"}},
    };
    // Runs on across categories, so a sub-category id is unique in the whole catalogue: the first
    // category gets 1 and 2, the second 3 and 4.
    int subId = 0;
    for (std::size_t i = 0; i < categories.size(); ++i) {
        const auto id = std::to_string(i + 1);
        catalogue.categories.push_back({id, categories[i].departmentId, categories[i].nama});
        for (const auto* name : categories[i].subCategories) {
            catalogue.subCategories.push_back({std::to_string(++subId), id, name});
        }
    }
}

// Returns pointers into catalogue.subCategories, which stay valid only while that vector is
// unchanged. The list is empty for a category without sub-categories.
std::vector<const DemoSubCategory*> subCategoriesOf(const DemoCatalogue& catalogue,
                                                    const std::string& categoryId) {
    std::vector<const DemoSubCategory*> list;
    for (const auto& sub : catalogue.subCategories) {
        if (sub.categoryId == categoryId) {
            list.push_back(&sub);
        }
    }
    return list;
}

// The result is HTML and the topic goes in unescaped, so topics must not contain markup
// characters.
std::string synopsisFor(Sequence& random, const std::string& topic) {
    return "<p>Buku ini membahas <b>" + topic + "</b> secara runtut. " + paragraph(random, 2) +
           "</p><p><i>" + sentence(random) + "</i><br>" + sentence(random) + "</p>";
}

// Needs the departments and categories in place. The titles set is shared by all calls for one
// catalogue and gains this book's title.
DemoBook makeBook(const DemoCatalogue& catalogue, int number, DemoSize size,
                  std::set<std::string>& titles) {
    // Each book has its own sequence, seeded from its number, so its draws do not depend on the
    // books made before it.
    Sequence random(0xB00C0000ULL + static_cast<std::uint64_t>(number) * 7919ULL);
    DemoBook book;
    // Kept with the book so that demoPageText can make any page later without storing the text.
    book.seed = random.next();
    book.id = std::to_string(number);

    // Books go round the categories in turn: with nine categories, book 1 and book 10 both land in
    // the first one.
    const auto categoryIndex = static_cast<std::size_t>(number - 1) % catalogue.categories.size();
    const auto& category = catalogue.categories[categoryIndex];
    book.categoryId = category.id;
    book.departmentId = category.departmentId;
    const auto subs = subCategoriesOf(catalogue, category.id);
    if (!subs.empty()) {
        // The division counts completed rounds through the categories, and the remainder turns
        // that into a sub-category. In a category with two, book 1 gets the first, book 10 (9 / 9
        // = 1) the second and book 19 the first again.
        book.subCategoryId =
            subs[static_cast<std::size_t>(number - 1) / catalogue.categories.size() % subs.size()]
                ->id;
    }
    // departmentOf looks the book up by departmentId, so that field has to be set before this
    // call.
    const bool journal = catalogue.departmentOf(book).nama == "JURNAL";
    book.kode = (journal ? "JR-" : "BK-") + paddedNumber(number, 4);

    // The bound of 5 is the number of topics in each row of CategoryTopics.
    const auto& topic = CategoryTopics[categoryIndex][static_cast<std::size_t>(random.below(5))];
    // The first six books take the special titles whatever their category; the drawn topic still
    // goes into their synopsis.
    if (static_cast<std::size_t>(number) <= SpecialTitles.size()) {
        book.judul = SpecialTitles[static_cast<std::size_t>(number - 1)];
    } else {
        book.judul = journal ? std::string("Jurnal ") + topic + " Vol. " +
                                   std::to_string(1 + random.below(12))
                             : std::string(random.pick(TitlePrefixes)) + " " + topic;
    }
    // Repeats until the title is unused, so no two books of a catalogue share one.
    for (int edition = 2; titles.contains(book.judul); ++edition) {
        book.judul += " Jilid " + std::to_string(edition);
    }
    titles.insert(book.judul);

    book.penulis = authorName(random);
    // One value in four adds a second author. The " dan " between the names is the separator that
    // bibliographyOf searches for, so the two must change together.
    if (random.below(4) == 0) {
        book.penulis += " dan " + authorName(random);
    }
    book.penerbit = random.pick(Publishers);
    book.kota = random.pick(Cities);
    // Gives a year from 1995 to 2025.
    book.tahunTerbit = std::to_string(1995 + random.below(31));
    book.isbn = isbnFor(random);
    book.qty = 1 + random.below(5);
    // Every eleventh book has no copy in stock. For the others the draw is below qty, so stock
    // lies between 1 and qty: a qty of 3 gives 3, 2 or 1.
    book.stok = number % 11 == 0 ? 0 : book.qty - random.below(book.qty);
    book.nilaiRate = random.below(6);
    // Every third book has been read 5 to 44 times and the rest not at all.
    book.timesRead = number % 3 == 0 ? 5 + random.below(40) : 0;
    // Even-numbered books get 4 to 8 front pages with Roman numerals, odd-numbered books none.
    book.halamanRomawi = number % 2 == 0 ? 4 + random.below(5) : 0;
    // 20 to 26 pages in the small catalogue, 20 to 400 in the full one. Either branch uses one
    // draw, so the synopsis that follows is the same in both sizes. The minimum of 20 also leaves
    // body pages after at most 8 front pages.
    book.pageCount = size == DemoSize::Small ? 20 + random.below(7) : 20 + random.below(381);
    book.sinopsis = synopsisFor(random, topic);
    // False for books 3, 10, 17 and so on, which makes bibliographyOf answer "N/A" for them.
    book.withBibliography = number % 7 != 3;
    return book;
}

void addSections(DemoCatalogue& catalogue) {
    // The books must already be there: an empty catalogue would make the remainder below divide by
    // zero.
    const int books = static_cast<int>(catalogue.books.size());
    for (std::size_t s = 0; s < SectionTitles.size(); ++s) {
        DemoSection section{std::to_string(s + 1), SectionTitles[s], {}};
        // Sections hold 6 to 12 books, and the length starts again at 6 after every seven
        // sections.
        const int rows = 6 + static_cast<int>(s % 7);
        for (int k = 0; k < rows; ++k) {
            // Starts five books further on for each section and then steps by seven, wrapping at
            // the end. The second section begins with indexes 5, 12 and 19. Seven shares no factor
            // with 60 or 90, so a section does not repeat a book; another book count needs the
            // same check.
            const int index = (static_cast<int>(s) * 5 + k * 7) % books;
            section.bookIds.push_back(catalogue.books[static_cast<std::size_t>(index)].id);
        }
        catalogue.sections.push_back(std::move(section));
    }
}

void addBanners(DemoCatalogue& catalogue) {
    // The second field is optional: one banner has no link value at all, so readers must test for
    // it before using it.
    catalogue.banners = {
        {"banner-1.png", "https://perpustakaan.example/festival-literasi",
         "Festival Literasi Nusantara"},
        {"banner-2.png", std::nullopt, "Jam Layanan Baru: Setiap Hari 07.00-22.00"},
        {"banner-3.png", "#", "Koleksi Jurnal Terbaru"},
        {"banner-4.png", "", "Pekan Membaca Nasional"},
        {"banner-5.png", "https://perpustakaan.example/panduan-meminjam", "Panduan Meminjam Buku"},
    };
}

// Makes the title page, preface, contents and further front pages by index. Index 0 is also used
// for books without numbered front pages; the later ones are reached only when halamanRomawi is
// larger than the index.
std::string frontPageText(const DemoBook& book, int pageIndex, Sequence& random) {
    if (pageIndex == 0) {
        return book.judul + "\n" + book.penulis + "\n" + book.penerbit + ", " + book.kota + ", " +
               book.tahunTerbit + "\n" + TitlePageLine;
    }
    if (pageIndex == 1) {
        return "Kata Pengantar\n" + paragraph(random, 4) + "\n" + paragraph(random, 3);
    }
    if (pageIndex == 2) {
        std::string contents = "Daftar Isi";
        const int bodyPages = book.pageCount - book.halamanRomawi;
        // Lists the first page of each chapter in the Arabic numbering that pageLabel uses, for at
        // most twelve chapters. With 26 pages, 4 of them front pages, there are 22 body pages:
        // chapter 1 starts at 1 and chapter 2 at 13, while a third would need more than 24.
        for (int chapter = 1; (chapter - 1) * 12 < bodyPages && chapter <= 12; ++chapter) {
            contents += "\nBab " + std::to_string(chapter) + " ........ " +
                        std::to_string((chapter - 1) * 12 + 1);
        }
        return contents;
    }
    return "Prakata\n" + paragraph(random, 4);
}

}  // namespace

std::string DemoBook::coverFile() const {
    // The id must be a decimal number, since std::stoi throws otherwise. Book 7 gives
    // "cover-0007.png".
    return "cover-" + paddedNumber(std::stoi(id), 4) + ".png";
}

std::string DemoBook::pdfFile() const {
    return kode + ".pdf";
}

// Searches by id and returns a reference into this catalogue, so it must not outlive it. An
// unknown id throws, because it means the demo data contradicts itself.
const DemoDepartment& DemoCatalogue::departmentOf(const DemoBook& book) const {
    for (const auto& department : departments) {
        if (department.id == book.departmentId) {
            return department;
        }
    }
    throw std::logic_error("book " + book.id + " names an unknown department");
}

const DemoCategory& DemoCatalogue::categoryOf(const DemoBook& book) const {
    for (const auto& category : categories) {
        if (category.id == book.categoryId) {
            return category;
        }
    }
    throw std::logic_error("book " + book.id + " names an unknown category");
}

// The order matters: makeBook reads the departments and categories, and the sections pick from the
// finished books.
DemoCatalogue makeDemoCatalogue(DemoSize size) {
    DemoCatalogue catalogue;
    addStructure(catalogue);
    const int bookCount = size == DemoSize::Small ? 60 : 90;
    std::set<std::string> titles;
    for (int number = 1; number <= bookCount; ++number) {
        catalogue.books.push_back(makeBook(catalogue, number, size, titles));
    }
    addSections(catalogue);
    addBanners(catalogue);
    return catalogue;
}

// Makes one page from the book's fields and seed alone, so pages can be requested in any order and
// repeated with the same text. The index starts at 0 and is not checked against pageCount.
std::string demoPageText(const DemoBook& book, int pageIndex) {
    // Mixing in the page gives each one its own sequence; the + 1 keeps page 0 from using the bare
    // book seed.
    Sequence random(book.seed ^ (static_cast<std::uint64_t>(pageIndex + 1) * 0x100000001B3ULL));
    // The title page is page 0 whether or not the book numbers its front pages.
    if (pageIndex == 0 || pageIndex < book.halamanRomawi) {
        return frontPageText(book, pageIndex, random);
    }
    // Chapters of twelve pages from the first page after the front pages (or the title page),
    // each with two numbered sections: the book's outline.
    const int bodyIndex = pageIndex - std::max(book.halamanRomawi, 1);
    const int chapter = bodyIndex / 12 + 1;
    std::string text;
    // Headings fall on the first, fifth and ninth page of a chapter; the pages between have plain
    // text only.
    if (bodyIndex % 12 == 0) {
        text = "Bab " + std::to_string(chapter) + "\n";
    } else if (bodyIndex % 12 == 4) {
        text = std::to_string(chapter) + ".1 Pembahasan\n";
    } else if (bodyIndex % 12 == 8) {
        text = std::to_string(chapter) + ".2 Rangkuman\n";
    }
    const int paragraphs = 3 + random.below(2);
    for (int i = 0; i < paragraphs; ++i) {
        if (i > 0) {
            text += '\n';
        }
        text += paragraph(random, 3 + random.below(2));
    }
    // Adds the shared sentence to every ninth page by index, shifted by the book's id: book 5 has
    // it on body pages 4, 13, 22 and so on. Front pages have returned before this point.
    if ((std::stoi(book.id) + pageIndex) % 9 == 0) {
        text += std::string("\n") + SharedSentence;
    }
    return text;
}

Bibliography bibliographyOf(const DemoBook& book) {
    if (!book.withBibliography) {
        return {"N/A", "N/A", "N/A", "N/A", "N/A", "N/A"};
    }
    // The first author, "Family, Given" and "G. Family".
    const auto firstAuthor = book.penulis.substr(0, book.penulis.find(" dan "));
    // Splits the first author at the last space. "Budi Santoso dan Siti Wijaya" is first cut to
    // "Budi Santoso", then gives "Santoso" and "Budi". Without " dan " the whole text is the first
    // author.
    const auto space = firstAuthor.rfind(' ');
    const auto given = firstAuthor.substr(0, space);
    const auto family = firstAuthor.substr(space + 1);
    const auto inverted = family + ", " + given;
    // Takes a single byte, which is a whole letter only while given names begin with an ASCII
    // character.
    const auto initial = given.substr(0, 1) + ".";
    const bool several = book.penulis.find(" dan ") != std::string::npos;
    const std::string others = several ? ", dkk" : "";
    Bibliography entries;
    entries.mla = inverted + others + ". " + book.judul + ". " + book.penerbit + ", " +
                  book.tahunTerbit + ".";
    entries.chicago = inverted + others + ". " + book.judul + ". " + book.kota + ": " +
                      book.penerbit + ", " + book.tahunTerbit + ".";
    entries.turabian = inverted + others + ". " + book.judul + ". " + book.kota + ": " +
                       book.penerbit + ", " + book.tahunTerbit + ".";
    entries.apa = family + ", " + initial + others + " (" + book.tahunTerbit + "). " + book.judul +
                  ". " + book.penerbit + ".";
    entries.harvard = family + ", " + initial + others + " (" + book.tahunTerbit + ") " +
                      book.judul + ". " + book.kota + ": " + book.penerbit + ".";
    entries.ieee = initial + " " + family + others + ", " + book.judul + ". " + book.kota + ": " +
                   book.penerbit + ", " + book.tahunTerbit + ".";
    return entries;
}

// Takes the largest value that still fits until nothing is left. Pairs must stay in descending
// order with the subtractive forms included: 14 becomes X and then IV, not XIIII. Zero or less
// gives an empty string.
std::string romanNumeral(int number) {
    static constexpr std::array<std::pair<int, const char*>, 13> Pairs = {{{1000, "M"},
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
    for (const auto& [value, letters] : Pairs) {
        while (number >= value) {
            numeral += letters;
            number -= value;
        }
    }
    return numeral;
}

// Front pages count in Roman numerals and the body starts again at 1. With 6 front pages, index 5
// is "VI" and index 6 is "1"; with none, index 0 is "1".
std::string pageLabel(int pageIndex, int halamanRomawi) {
    const int number = pageIndex + 1;
    return number <= halamanRomawi ? romanNumeral(number) : std::to_string(number - halamanRomawi);
}

}  // namespace reference_service
