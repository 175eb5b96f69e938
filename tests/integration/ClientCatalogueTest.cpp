// The catalogue, both searches, the lists and the loan cycle, each sent by the client's own
// service context to the real reference service with its small demo library.
#include <gtest/gtest.h>
#include <QBuffer>
#include <QByteArray>
#include <QPdfDocument>

#include <fstream>
#include <set>
#include <sstream>

#include "server/Database.h"
#include "server/DemoCatalogue.h"
#include "server/Stores.h"
#include "tests/integration/ClientContext.h"
#include "tests/server/ServiceProcess.h"

namespace library::testing {
namespace {

using reference_service::testing::SharedServiceTest;

constexpr const char* ReaderEmail = "pembaca.kedua@perpustakaan.example";
constexpr const char* ReaderPassword = "Membaca#2026";

// Keeps the order of the list, so callers can check the sorting as well as which ids are present.
std::vector<std::string> idsOf(const Json& list, const char* key) {
    std::vector<std::string> ids;
    for (const auto& item : list) {
        ids.push_back(answerText(item, key));
    }
    return ids;
}

// All tests share one service, so loans, views and saved pages outlive the test that made them. A
// test that borrows a book therefore returns it before it ends, or later tests would find fewer
// copies on the shelf.
class ClientCatalogueTest : public SharedServiceTest {
protected:
    static void SetUpTestSuite() {
        startService({"--quiet"});
        // A second member, so lists and loans of one member can be told from the other's.
        reference_service::Database database(service().databaseFile());
        // Written straight into the database file of the service that is already running, not sent
        // as a registration, so no pictures or region ids are needed.
        reference_service::NewMember reader;
        reader.partnerId = "517";
        reader.email = ReaderEmail;
        reader.password = ReaderPassword;
        reader.nama = "Pembaca Kedua";
        reader.profileJson = "{}";
        ASSERT_TRUE(reference_service::MemberStore(database).add(reader).has_value());
    }

    void SetUp() override {
        client = makeClient(dialogs, service().baseUrl());
        // Logs in anew for each test; a newer login of the demo member replaces the token of the
        // previous test's client. A failed assertion here keeps the test body from running without
        // a login.
        ASSERT_EQ(answerText(logIn(*client, DemoEmail, DemoPassword), "code"), "200");
    }

    // A fresh client logged in as the second member.
    std::unique_ptr<TFoliraLib> secondMember() {
        // Uses EXPECT because the function returns a value, and ASSERT only works in functions
        // returning void. Each call logs the second member in again and so ends the token of an
        // earlier client for that member; use one such client at a time.
        auto other = makeClient(dialogs, service().baseUrl());
        EXPECT_EQ(answerText(logIn(*other, ReaderEmail, ReaderPassword), "code"), "200");
        return other;
    }

    // Asking for a book's detail also puts it on the viewed list of the member who asks, so the
    // choice of client matters. An answer without data gives an empty object, which lets callers
    // read fields with a default.
    Json detail(TFoliraLib& who, const std::string& id) {
        Json answer = who.DetailContentRequest(id);
        EXPECT_EQ(answerText(answer, "code"), "200") << answer.dump();
        return answer.value("data", Json::object());
    }

    // The first demo book (from `from` on) with at least (or exactly) `stock` copies on the shelf.
    std::string bookWithStock(int stock, int from = 1, bool exactly = false) {
        // The demo library has 60 books with ids from 1. Stock is asked for live, so an open loan
        // can change the result: once the only copy of a book is out, the search moves on to a
        // later one.
        for (int id = from; id <= 60; ++id) {
            const int onShelf = detail(*client, std::to_string(id)).value("stok", 0);
            if (exactly ? onShelf == stock : onShelf >= stock) {
                return std::to_string(id);
            }
        }
        // The failure is already recorded at this point; the id returned merely lets the caller
        // carry on.
        ADD_FAILURE() << "no demo book has " << stock << " copies";
        return "1";
    }

    // Declared ahead of the client that is given it. Members are destroyed in reverse order, so
    // the client goes first and the dialogs outlast it.
    RecordingDialogs dialogs;
    std::unique_ptr<TFoliraLib> client;
};

TEST_F(ClientCatalogueTest, TheMenuListsDepartmentsWithTheirCategories) {
    const Json menu = client->CategoryRequest();
    ASSERT_EQ(answerText(menu, "code"), "200") << menu.dump();
    const Json& departments = menu["data_departemen"];
    ASSERT_GE(departments.size(), 3u);
    std::set<std::string> names;
    std::size_t categories = 0;
    bool someDepartmentIsEmpty = false;
    bool someCategoryHasNoSubCategory = false;
    for (const auto& department : departments) {
        names.insert(answerText(department, "nama_departemen"));
        ASSERT_TRUE(department["total_kategori"].is_number());
        // The stated number must agree with the list itself, also for a department without
        // categories, where both are 0.
        EXPECT_EQ(department["total_kategori"].get<std::size_t>(),
                  department["data_kategori"].size());
        // The two flags make sure the demo data really contains the empty cases, a department
        // without categories and a category without sub-categories. Otherwise the test would pass
        // without having met them.
        someDepartmentIsEmpty = someDepartmentIsEmpty || department["total_kategori"] == 0;
        for (const auto& category : department["data_kategori"]) {
            ++categories;
            EXPECT_FALSE(answerText(category, "id_kategori").empty());
            someCategoryHasNoSubCategory =
                someCategoryHasNoSubCategory || category["data_sub_kategori"].empty();
        }
    }
    EXPECT_TRUE(names.contains("BUKU NON KOLEKSI"));
    EXPECT_TRUE(names.contains("JURNAL"));
    EXPECT_TRUE(someDepartmentIsEmpty);
    EXPECT_TRUE(someCategoryHasNoSubCategory);
    EXPECT_GE(categories, 8u);

    // Every category and sub-category lists its own books.
    const Json& first = departments[0]["data_kategori"][0];
    // Uses the first category of the first department, so the demo data must give that category
    // books and at least one sub-category.
    const Json books = client->CategoryContentRequest(answerText(departments[0], "id_departemen"),
                                                      answerText(first, "id_kategori"));
    ASSERT_EQ(answerText(books, "code"), "200");
    ASSERT_FALSE(books["data"].empty());
    // The list is asked for by id but checked by name, through the detail of its first book, which
    // ties the menu's ids to the books they stand for.
    const Json book = detail(*client, answerText(books["data"][0], "id_konten"));
    EXPECT_EQ(answerText(book, "kategori"), answerText(first, "nama_kategori"));
    const Json subBooks = client->SubCategoryContentRequest(
        answerText(departments[0], "id_departemen"),
        answerText(first["data_sub_kategori"][0], "id_sub_kategori"));
    ASSERT_EQ(answerText(subBooks, "code"), "200");
    EXPECT_FALSE(subBooks["data"].empty());
    // Less than the size plus one means at most as many: with 8 books in the category, 8 in the
    // sub-category pass and 9 do not.
    EXPECT_LT(subBooks["data"].size(), books["data"].size() + 1);
}

TEST_F(ClientCatalogueTest, HomePagesBannersAndSections) {
    const Json banners = client->BannerRequest();
    ASSERT_EQ(answerText(banners, "code"), "200");
    std::set<std::string> links;
    for (const auto& banner : banners["data"]) {
        // A banner's link may be JSON null, and reading null as a string would throw. It goes into
        // the set as the word "null", which keeps it apart from an empty link.
        links.insert(banner["url_link"].is_null() ? "null" : banner["url_link"].get<std::string>());
    }
    EXPECT_TRUE(links.contains("null") && links.contains("#") && links.contains(""));

    const Json page1 = client->HomeRequest(1);
    ASSERT_EQ(answerText(page1, "code"), "200");
    // count is the number of sections on all pages, total the number on the page asked for. With a
    // count of 12, page 1 holds 10 and page 2 holds 2. As page 3 must be empty, the demo data may
    // have at most 20 sections.
    const int count = page1["count"].get<int>();
    EXPECT_GE(count, 12);
    EXPECT_EQ(page1["total"], 10);
    EXPECT_EQ(client->HomeRequest(2)["total"], count - 10);
    const Json past = client->HomeRequest(3);
    EXPECT_EQ(past["total"], 0);
    EXPECT_TRUE(past["data"].empty());

    const Json& section = page1["data"][0];
    // This local hides the fixture's detail() helper for the rest of the test.
    const Json detail = client->HomeDetailRequest(answerText(section, "id"));
    ASSERT_EQ(answerText(detail, "code"), "200");
    // The home page may show only part of a section, so the full list can be longer than the row
    // but never shorter.
    EXPECT_GE(detail["data"].size(), section["rows"].size());
    for (const auto& tile : detail["data"]) {
        for (const char* key : {"stok", "qty", "nilai_rate"}) {
            // Whole JSON numbers are required: neither the text "3" nor the fraction 4.5 would
            // pass.
            EXPECT_TRUE(tile[key].is_number_integer()) << key;
        }
    }
    EXPECT_NE(answerText(client->HomeDetailRequest("no-such-section"), "code"), "200");
}

TEST_F(ClientCatalogueTest, ALoanTakesACopyAndTheReturnOffersThePageForTheNextLoan) {
    const auto id = bookWithStock(1);
    // Later checks are relative to this value. With 3 copies, the loan must leave 2 and the return
    // must bring back 3.
    const int stock = detail(*client, id)["stok"].get<int>();

    const Json first = client->ReadPermissionRequest(id);
    ASSERT_EQ(answerText(first, "code"), "200") << first.dump();
    // A first loan opens at page 0, and "0" in place of a URL says there are no saved annotations.
    // This holds only while the demo member has no earlier return or annotations for the book.
    EXPECT_EQ(first["page_index"], 0);
    EXPECT_EQ(answerText(first, "file_anotasi"), "0");
    EXPECT_TRUE(first["rate"].is_number_integer());
    const auto loan = answerText(first, "id_baca");
    EXPECT_EQ(detail(*client, id)["stok"], stock - 1);

    // Asking again while the loan is open hands back the same loan, not a second copy.
    EXPECT_EQ(answerText(client->ReadPermissionRequest(id), "id_baca"), loan);
    EXPECT_EQ(detail(*client, id)["stok"], stock - 1);

    EXPECT_EQ(answerText(client->UpdateReadStatusRequest(loan, "0"), "code"), "200");
    // Names a book other than the borrowed one: "2" normally, "3" when the loan is for book 2
    // itself. The refusal must leave the loan open, as the correct return that follows has to
    // succeed.
    EXPECT_NE(answerText(client->BookReturnRequest(loan, id == "2" ? "3" : "2", "1"), "code"),
              "200");
    ASSERT_EQ(answerText(client->BookReturnRequest(loan, id, "7"), "code"), "200");
    EXPECT_EQ(detail(*client, id)["stok"], stock);
    // A loan can be returned only once; a second return that was accepted could count the same
    // copy back twice.
    EXPECT_NE(answerText(client->BookReturnRequest(loan, id, "7"), "code"), "200");
    EXPECT_NE(answerText(client->UpdateReadStatusRequest(loan, "1"), "code"), "200");

    const Json next = client->ReadPermissionRequest(id);
    ASSERT_EQ(answerText(next, "code"), "200");
    EXPECT_NE(answerText(next, "id_baca"), loan);
    // The 7 was given with the return of the previous loan, so the page belongs to member and book
    // and carries over to a new loan id.
    EXPECT_EQ(next["page_index"], 7);
    EXPECT_EQ(answerText(client->BookReturnRequest(answerText(next, "id_baca"), id, "0"), "code"),
              "200");
}

TEST_F(ClientCatalogueTest, AnEmptyShelfRefusesAndOnlyTheBorrowerActsOnALoan) {
    auto other = secondMember();
    const Json none = other->ReadPermissionRequest("11");  // a demo book with no copy left
    EXPECT_EQ(answerText(none, "code"), "500");
    EXPECT_FALSE(answerText(none, "msg").empty());
    // A refused loan must not take the stock below 0.
    EXPECT_EQ(detail(*client, "11")["stok"], 0);

    // Exactly one copy is needed, so that a single loan empties the shelf and the second member's
    // request has to fail.
    const auto id = bookWithStock(1, 1, true);
    const Json loan = client->ReadPermissionRequest(id);
    ASSERT_EQ(answerText(loan, "code"), "200");
    const auto loanId = answerText(loan, "id_baca");
    EXPECT_EQ(answerText(other->ReadPermissionRequest(id), "code"), "500");  // the last copy is out

    // The second member sends the right loan id and the right book and is still refused, so
    // knowing the ids is not enough to act on the loan.
    EXPECT_EQ(answerText(other->BookReturnRequest(loanId, id, "0"), "code"), "500");
    EXPECT_EQ(answerText(other->UpdateReadStatusRequest(loanId, "0"), "code"), "500");
    // Sent by the borrower while the loan is open, so the refusal can only be about the status
    // value itself.
    EXPECT_EQ(answerText(client->UpdateReadStatusRequest(loanId, "2"), "code"), "500");
    ASSERT_EQ(answerText(client->BookReturnRequest(loanId, id, "0"), "code"), "200");

    // The return puts the last copy back, so the request that failed before must now succeed.
    const Json second = other->ReadPermissionRequest(id);
    ASSERT_EQ(answerText(second, "code"), "200");
    EXPECT_EQ(second["page_index"], 0);  // the demo member's page stays the demo member's
    EXPECT_EQ(answerText(other->BookReturnRequest(answerText(second, "id_baca"), id, "0"), "code"),
              "200");
}

TEST_F(ClientCatalogueTest, SavedAnnotationsComeBackWithTheNextLoan) {
    // Starts at book 20 to keep clear of the low ids where the loan tests begin their search. The
    // member must not have borrowed this book yet, or the first save below would not be refused.
    const auto id = bookWithStock(1, 20);
    // Chosen to be hard to carry unchanged: quotes, an ampersand, angle brackets, a Windows line
    // break, an accented letter, and an entry of an unfamiliar type with a key of its own. All of
    // it has to come back as it was sent.
    const Json document = {
        {"id_konten", id},
        {"data",
         Json::array({{{"page", 2},
                       {"type", "NOTES"},
                       {"note_id", ""},
                       {"color", 374470},
                       {"text", "Catatan: \"penting\" & <ringkas>\r\nbaris kedua é"}},
                      {{"page", 0}, {"type", "FUTURE"}, {"anything", Json::array({1, 2})}}})}};
    // Here the page is a label in text form, while the annotations above give it as a number.
    const Json copied = {{"id_konten", id},
                         {"data", Json::array({{{"page", "IV"}, {"text", "kutipan"}}})}};

    // Nothing may be saved for a book the member never borrowed.
    EXPECT_EQ(answerText(client->SaveAnnotationRequest(document.dump(2)), "code"), "500");

    const Json loan = client->ReadPermissionRequest(id);
    ASSERT_EQ(answerText(loan, "code"), "200");
    ASSERT_EQ(answerText(client->BookReturnRequest(answerText(loan, "id_baca"), id, "3"), "code"),
              "200");
    // The client sends both documents right after the return.
    EXPECT_EQ(answerText(client->SaveAnnotationRequest(document.dump(2)), "code"), "200");
    EXPECT_EQ(answerText(client->SaveCopyText(copied.dump(2)), "code"), "200");
    // The first document is valid JSON but names no book, the second is no JSON at all. Both are
    // refused, and neither may disturb what was saved just before.
    EXPECT_EQ(answerText(client->SaveAnnotationRequest("{\"data\": []}"), "code"), "500");
    EXPECT_EQ(answerText(client->SaveAnnotationRequest("not json"), "code"), "500");

    const Json next = client->ReadPermissionRequest(id);
    ASSERT_EQ(answerText(next, "code"), "200");
    const auto url = answerText(next, "file_anotasi");
    ASSERT_NE(url, "0");
    // Searching backwards from position 0 can only match at the very start, so this checks that
    // the URL begins with the service's address.
    EXPECT_EQ(url.rfind(service().baseUrl(), 0), 0u) << url;
    const auto download = client->AnnotationFileRequest(url);
    ASSERT_TRUE(download.fetched()) << download.error;
    // Compared as parsed JSON, so indentation and key order do not matter. It also shows that the
    // copied text, saved after the annotations, did not replace them.
    EXPECT_EQ(Json::parse(download.bytes), document);

    // The document is the member's own: another member's headers do not fetch it.
    auto other = secondMember();
    // The URL is the exact one that just worked for its owner, so only the member's headers make
    // the difference.
    EXPECT_FALSE(other->AnnotationFileRequest(url).fetched());
    EXPECT_EQ(answerText(client->BookReturnRequest(answerText(next, "id_baca"), id, "0"), "code"),
              "200");
}

TEST_F(ClientCatalogueTest, SentenceSearchPagesThroughHitsWithRomanLabelsOnFrontPages) {
    // The title page of every book names the library.
    const Json page1 = client->SearchKalimatRequest("Perpustakaan Digital Nusantara", 1);
    ASSERT_EQ(answerText(page1, "code"), "200") << page1.dump().substr(0, 300);
    const int total = page1["total_rows"].get<int>();
    EXPECT_EQ(total, 60);
    EXPECT_EQ(page1["data"].size(), 10u);
    bool sawRoman = false;
    bool sawDecimal = false;
    std::set<std::string> books;
    // Rounds up to whole pages: 60 hits give (60 + 9) / 10 = 6, and 61 would give 7.
    for (int page = 1; page <= (total + 9) / 10; ++page) {
        const Json hits = client->SearchKalimatRequest("Perpustakaan Digital Nusantara", page);
        for (const auto& hit : hits["data"]) {
            books.insert(answerText(hit, "id"));
            EXPECT_EQ(hit["hal_idx"], 0);
            // The number of front pages is not part of a hit, so it is looked up in the book's
            // detail. A book with such pages labels its first page "I", a book without them "1".
            const int roman = detail(*client, answerText(hit, "id"))["halaman_romawi"].get<int>();
            EXPECT_EQ(answerText(hit, "halaman"), roman > 0 ? "I" : "1");
            sawRoman = sawRoman || roman > 0;
            sawDecimal = sawDecimal || roman == 0;
            // The mark must enclose the whole phrase, not each of its words.
            EXPECT_NE(
                answerText(hit, "hal_txt").find("<mark>Perpustakaan Digital Nusantara</mark>"),
                std::string::npos)
                << answerText(hit, "hal_txt");
        }
    }
    // 60 hits in 60 different books means one hit per book and no book repeated on a later page.
    EXPECT_EQ(books.size(), 60u);
    // Shows that both kinds of label were met, so neither half of the comparison in the loop went
    // untested.
    EXPECT_TRUE(sawRoman && sawDecimal);
    EXPECT_TRUE(client->SearchKalimatRequest("Perpustakaan Digital Nusantara", 7)["data"].empty());

    // A sentence on body pages: labels follow the book's front pages.
    const Json body = client->SearchKalimatRequest("gotong royong", 2);
    ASSERT_EQ(answerText(body, "code"), "200");
    ASSERT_FALSE(body["data"].empty());
    for (const auto& hit : body["data"]) {
        const int roman = detail(*client, answerText(hit, "id"))["halaman_romawi"].get<int>();
        EXPECT_EQ(answerText(hit, "halaman"),
                  reference_service::pageLabel(hit["hal_idx"].get<int>(), roman));
    }

    // Whatever the member types is one phrase, never query syntax.
    for (const char* keyword : {"\"gotong\" OR royong", "text:gotong", "goto*", "NEAR(a b)",
                                "' OR 1=1 --", "ab\"", "<mark>"}) {
        // Read as a query, some of these would find pages: "goto*" as a prefix would match
        // "gotong", which the books contain. Others would be syntax errors. Code 200 together with
        // no rows rules out both readings.
        const Json answer = client->SearchKalimatRequest(keyword, 1);
        EXPECT_EQ(answerText(answer, "code"), "200") << keyword;
        EXPECT_EQ(answer["total_rows"], 0) << keyword;
    }
}

TEST_F(ClientCatalogueTest, FieldSearchFindsByEachFieldAndPages) {
    const Json byAuthor = client->SearchContentRequest("Penulis", "Santoso", 1);
    ASSERT_EQ(answerText(byAuthor, "code"), "200");
    ASSERT_FALSE(byAuthor["data"].empty());
    // Each result must match in the author field itself; a match in the title alone would not do.
    for (const auto& tile : byAuthor["data"]) {
        EXPECT_NE(answerText(tile, "penulis").find("Santoso"), std::string::npos);
    }

    const Json book = detail(*client, "1");
    // An ISBN must be found with or without its hyphens, so "978-1-23" is also tried as "978123".
    std::string isbnDigits;
    for (const char c : answerText(book, "isbn")) {
        if (c != '-') {
            isbnDigits += c;
        }
    }
    // All four searches must find book 1. The ampersand in the third has to reach the service as
    // part of the keyword and not as a separator in the request.
    for (const auto& [field, keyword] : std::vector<std::pair<std::string, std::string>>{
             {"ISBN", isbnDigits},
             {"ISBN", answerText(book, "isbn")},
             {"Semua", "Hukum & Masyarakat"},
             {"Penerbit", answerText(book, "penerbit")}}) {
        const Json found = client->SearchContentRequest(field, keyword, 1);
        ASSERT_EQ(answerText(found, "code"), "200") << field;
        EXPECT_NE(std::find(idsOf(found["data"], "id_konten").begin(),
                            idsOf(found["data"], "id_konten").end(), "1"),
                  idsOf(found["data"], "id_konten").end())
            << field << " " << keyword;
    }
    // The percent sign and the underscore are searched for literally. As wildcards, "_" would
    // match nearly every book.
    EXPECT_EQ(client->SearchContentRequest("Semua", "100%", 1)["total_rows"], 0);
    EXPECT_EQ(client->SearchContentRequest("Semua", "_", 1)["total_rows"], 0);
    // An unknown field is refused and not treated as a search in all fields. The keyword is not
    // the reason, since the same "a" is accepted with "Semua" below.
    EXPECT_EQ(answerText(client->SearchContentRequest("Judul", "a", 1), "code"), "500");

    const Json all = client->SearchContentRequest("Semua", "a", 1);
    const int total = all["total_rows"].get<int>();
    // More than 20 results guarantee at least three pages for the loop.
    ASSERT_GT(total, 20);
    std::set<std::string> seen;
    for (int page = 1; page <= (total + 9) / 10; ++page) {
        const auto ids =
            idsOf(client->SearchContentRequest("Semua", "a", page)["data"], "id_konten");
        // Full pages hold 10, the last one the remainder: with 47 results, pages 1 to 4 have 10
        // and page 5 has 7. With 50, page 5 still counts as full, so the remainder of 0 is not
        // used.
        EXPECT_EQ(ids.size(), page * 10 <= total ? 10u : static_cast<std::size_t>(total % 10));
        seen.insert(ids.begin(), ids.end());
    }
    // As the page sizes add up to the total, an equal number of distinct ids means no book was
    // repeated or left out between pages.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(total));
}

TEST_F(ClientCatalogueTest, ListsAreNewestFirstAndEndWithAnEmptyPage) {
    auto reader = secondMember();
    // Most read: pages of ten until a page with none, no book twice.
    std::set<std::string> seen;
    int page = 1;
    for (;; ++page) {
        const Json chart = reader->ChartContentRequest("topRead", page);
        ASSERT_EQ(answerText(chart, "code"), "200");
        // In the charts, total counts the rows of this page and not of the whole list, so 0 marks
        // the end.
        ASSERT_EQ(chart["total"].get<std::size_t>(), chart["data"].size());
        if (chart["total"] == 0) {
            break;
        }
        for (const auto& row : chart["data"]) {
            // insert() reports false for an id already seen, which fails the test for a book
            // listed twice.
            EXPECT_TRUE(seen.insert(answerText(row, "id_konten")).second);
            EXPECT_TRUE(row.contains("sinopsis") && row.contains("isbn") &&
                        row.contains("penerbit"));
        }
    }
    // The loop stops on the first empty page, so a number above 2 means at least two pages had
    // rows.
    EXPECT_GT(page, 2);

    // Viewed: newest first, each book once.
    for (const char* id : {"5", "6", "5", "9"}) {
        // Called for its side effect: as the second member asks, each detail request counts as
        // that member's view.
        detail(*reader, id);
    }
    // The second look at book 5 moves it ahead of book 6, so 5, 6, 5, 9 becomes 9, 5, 6. An exact
    // list is expected, so no other test may ask for a detail as the second member before this
    // one.
    EXPECT_EQ(idsOf(reader->ChartContentRequest("lastView", 1)["data"], "id_konten"),
              (std::vector<std::string>{"9", "5", "6"}));
    EXPECT_EQ(reader->ChartContentRequest("lastView", 2)["total"], 0);

    // Read: the member's returns, newest first.
    for (const auto& id : {bookWithStock(1, 30), bookWithStock(1, 40)}) {
        // Each book is returned straight away, so the stock ends as it began and the same searches
        // below find the same two books.
        const Json loan = reader->ReadPermissionRequest(id);
        ASSERT_EQ(answerText(loan, "code"), "200");
        ASSERT_EQ(
            answerText(reader->BookReturnRequest(answerText(loan, "id_baca"), id, "1"), "code"),
            "200");
    }
    // Earlier tests may have left returns of their own further down the list.
    auto read = idsOf(reader->ChartContentRequest("lastRead", 1)["data"], "id_konten");
    // Must come before the resize, which would pad a shorter list with empty ids.
    ASSERT_GE(read.size(), 2u);
    read.resize(2);
    EXPECT_EQ(read, (std::vector<std::string>{bookWithStock(1, 40), bookWithStock(1, 30)}));
    // Holds only while the second member has at most ten books on the read list, counting those
    // from other tests.
    EXPECT_EQ(reader->ChartContentRequest("lastRead", 2)["total"], 0);
}

TEST_F(ClientCatalogueTest, TheBookFileIsARealPdfWithTextOnEveryPage) {
    const Json book = detail(*client, "2");  // numbers its front pages in Roman numerals
    // The label check below needs a book with Roman front pages, so the test stops if the demo
    // data no longer makes book 2 one.
    ASSERT_GT(book["halaman_romawi"].get<int>(), 0);
    const auto download = client->BookFileRequest(answerText(book, "nama_pc_file"));
    ASSERT_FALSE(download.failed()) << download.error;
    ASSERT_EQ(download.status, 200);

    // The document reads from the buffer and the buffer from these bytes. Declared in this order
    // they are destroyed in reverse, so the data outlives its readers.
    QByteArray bytes(download.bytes.data(), static_cast<qsizetype>(download.bytes.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument pdf;
    pdf.load(&buffer);
    ASSERT_EQ(pdf.status(), QPdfDocument::Status::Ready);
    const int pages = pdf.pageCount();
    // The page total the catalogue states must be that of the file itself.
    EXPECT_EQ(pages, book["halaman_total"].get<int>());
    for (int page = 0; page < pages; ++page) {
        const auto text = pdf.getAllText(page).text();
        // The threshold of 20 characters asks for real text on the page, as a page label alone
        // would be shorter.
        EXPECT_GT(text.size(), 20) << "page " << page;
        // Each page must end with the label the catalogue would give it, such as "I" on the first
        // page here. This ties the labels shown for search hits to what is printed in the book.
        const auto label = QString::fromStdString(
            reference_service::pageLabel(page, book["halaman_romawi"].get<int>()));
        EXPECT_TRUE(text.trimmed().endsWith(label)) << "page " << page;
    }
    EXPECT_TRUE(
        pdf.getAllText(0).text().contains(QString::fromStdString(answerText(book, "judul"))));

    // A name that would leave the book folder is refused before anything is sent.
    const BookDownload outside = client->BookFileRequest("../library.sqlite");
    EXPECT_TRUE(outside.failed());
    // Status 0 means there was no HTTP answer, which sets this refusal apart from one made by the
    // service.
    EXPECT_EQ(outside.status, 0);
}

}  // namespace
}  // namespace library::testing
