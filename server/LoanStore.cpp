/*
 * Keeps the loan life cycle in the database: grant() opens a loan or finds the open one,
 * setReadStatus() changes it while it is open, and returnBook() closes it and records the page for
 * the next grant(). Each method holds the database lock while it works, and those that change both
 * loans and stock also use a transaction, so the two stay in step. Refusals are thrown as
 * RequestRefused.
 */
#include "server/LoanStore.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "server/Answers.h"

namespace reference_service {

namespace {

// These names are stored in the kind column and used again for lookups, so changing one would hide
// the documents already saved under it.
const char* kindName(MemberDocument kind) {
    return kind == MemberDocument::Annotations ? "annotations" : "copied_texts";
}

// Text such as "", "12x", "0" or "-3" cannot be a loan id and gets the same refusal as an id that
// does not exist.
std::int64_t loanNumber(const std::string& text) {
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || number <= 0) {
        throw RequestRefused("Peminjaman tidak ditemukan");
    }
    return number;
}

struct OpenLoan {
    std::string bookId;
    bool returned = false;
};

// The member id is part of the query, so a loan held by someone else looks exactly like an unknown
// one. Callers hold the database lock already.
OpenLoan memberLoan(Database& database, std::int64_t memberId, std::int64_t loanId) {
    auto query = database.prepare(
        "SELECT book_id, returned_at IS NOT NULL FROM loans"
        " WHERE id = ?1 AND member_id = ?2");
    query.bind(1, loanId).bind(2, memberId);
    if (!query.step()) {
        throw RequestRefused("Peminjaman tidak ditemukan");
    }
    return {query.text(0), query.integer(1) != 0};
}

}  // namespace

LoanGrant LoanStore::grant(std::int64_t memberId, const std::string& bookId) {
    // Declared before the transaction, so it is released after it: the transaction has ended by
    // the time another thread gets in.
    const auto guard = database_.lock();
    Transaction transaction(database_);
    auto book = database_.prepare("SELECT stok, nilai_rate FROM books WHERE id = ?1");
    book.bind(1, bookId);
    if (!book.step()) {
        throw RequestRefused("Buku tidak ditemukan");
    }
    LoanGrant grant;
    grant.rate = static_cast<int>(book.integer(1));

    // Looked up before the stock is checked, so a member who holds the last copy can still reopen
    // it when stok is 0.
    auto open = database_.prepare(
        "SELECT id FROM loans WHERE member_id = ?1 AND book_id = ?2 AND returned_at IS NULL"
        " ORDER BY id DESC LIMIT 1");
    open.bind(1, memberId).bind(2, bookId);
    if (open.step()) {
        grant.loanId = open.integer(0);
    } else {
        if (book.integer(0) <= 0) {
            throw RequestRefused("Stok buku sedang kosong. Silakan coba lagi nanti.");
        }
        database_.prepare("INSERT INTO loans (member_id, book_id) VALUES (?1, ?2)")
            .bind(1, memberId)
            .bind(2, bookId)
            .run();
        // Has to be read straight after the insert, before another insert replaces the value.
        grant.loanId = database_.lastInsertId();
        // Both counters change with a new loan and not with a repeated request. With stok 1 the
        // first grant leaves 0, and the next member is refused.
        database_
            .prepare("UPDATE books SET stok = stok - 1, times_read = times_read + 1 WHERE id = ?1")
            .bind(1, bookId)
            .run();
    }

    // Uses return_order rather than the loan id, since the loan opened last need not be the one
    // returned last.
    auto last = database_.prepare(
        "SELECT page_index FROM loans WHERE member_id = ?1 AND book_id = ?2"
        " AND return_order IS NOT NULL ORDER BY return_order DESC LIMIT 1");
    last.bind(1, memberId).bind(2, bookId);
    if (last.step()) {
        grant.pageIndex = static_cast<int>(last.integer(0));
    }
    // latestDocument() takes the lock again while this method still holds it, so the lock must
    // allow the same thread to enter twice.
    grant.hasAnnotations =
        latestDocument(memberId, bookId, MemberDocument::Annotations).has_value();
    transaction.commit();
    return grant;
}

void LoanStore::returnBook(std::int64_t memberId, const std::string& loanId,
                           const std::string& bookId, int pageIndex) {
    const auto guard = database_.lock();
    Transaction transaction(database_);
    const auto id = loanNumber(loanId);
    const auto loan = memberLoan(database_, memberId, id);
    if (loan.bookId != bookId) {
        throw RequestRefused("Peminjaman ini bukan untuk buku tersebut");
    }
    // Without this check a repeated return would add a second copy to the stock and overwrite the
    // saved page.
    if (loan.returned) {
        throw RequestRefused("Buku sudah dikembalikan");
    }
    auto pages = database_.prepare("SELECT halaman_total FROM books WHERE id = ?1");
    pages.bind(1, bookId);
    pages.step();
    // Page indexes start at 0, so a book with 120 pages accepts 0 to 119.
    if (pageIndex < 0 || pageIndex >= pages.integer(0)) {
        throw RequestRefused("page_index di luar halaman buku");
    }
    // return_order is one more than the highest so far over all loans, and COALESCE makes the
    // first one 1. It keeps returns in order even within the same second, which datetime('now')
    // cannot tell apart.
    database_
        .prepare(
            "UPDATE loans SET returned_at = datetime('now'), page_index = ?2, read_status = '0',"
            " return_order = (SELECT COALESCE(MAX(return_order), 0) + 1 FROM loans)"
            " WHERE id = ?1")
        .bind(1, id)
        .bind(2, std::int64_t{pageIndex})
        .run();
    // Capped at the number of copies owned: with qty 3, a stok of 2 becomes 3 and a stok of 3
    // stays 3.
    database_.prepare("UPDATE books SET stok = MIN(stok + 1, qty) WHERE id = ?1")
        .bind(1, bookId)
        .run();
    transaction.commit();
}

void LoanStore::setReadStatus(std::int64_t memberId, const std::string& loanId,
                              const std::string& status) {
    if (status != "0" && status != "1") {
        throw RequestRefused("Status baca harus 0 atau 1");
    }
    const auto guard = database_.lock();
    const auto id = loanNumber(loanId);
    if (memberLoan(database_, memberId, id).returned) {
        throw RequestRefused("Buku sudah dikembalikan");
    }
    database_.prepare("UPDATE loans SET read_status = ?2 WHERE id = ?1")
        .bind(1, id)
        .bind(2, status)
        .run();
}

void LoanStore::saveDocument(std::int64_t memberId, MemberDocument kind, const std::string& body) {
    // The last argument turns exceptions off, so malformed JSON comes back as a discarded value.
    // The order of the tests matters: each key must be known to exist before the const document is
    // indexed with it.
    const auto document = nlohmann::json::parse(body, nullptr, false);
    if (document.is_discarded() || !document.is_object() || !document.contains("id_konten") ||
        !document["id_konten"].is_string() || !document.contains("data") ||
        !document["data"].is_array()) {
        throw RequestRefused(
            "Dokumen tidak valid: diperlukan objek dengan \"id_konten\" dan larik \"data\"");
    }
    const auto bookId = document["id_konten"].get<std::string>();
    const auto guard = database_.lock();
    // Picks the newest loan that is still open or was returned within the grace time, so a
    // document sent just after the return is accepted. The bound text is "-10 minutes", and
    // SQLite's date texts compare in time order.
    auto loan = database_.prepare(
        "SELECT id FROM loans WHERE member_id = ?1 AND book_id = ?2 AND (returned_at IS NULL"
        " OR returned_at >= datetime('now', ?3)) ORDER BY id DESC LIMIT 1");
    loan.bind(1, memberId)
        .bind(2, bookId)
        .bind(3, "-" + std::to_string(DocumentGraceMinutes) + " minutes");
    if (!loan.step()) {
        throw RequestRefused("Tidak ada peminjaman untuk buku ini");
    }
    // Each save adds a row and keeps the older ones; latestDocument() takes the row with the
    // highest id.
    database_
        .prepare(
            "INSERT INTO member_documents (member_id, book_id, loan_id, kind, body)"
            " VALUES (?1, ?2, ?3, ?4, ?5)")
        .bind(1, memberId)
        .bind(2, bookId)
        .bind(3, loan.integer(0))
        .bind(4, kindName(kind))
        .bind(5, body)
        .run();
}

std::optional<std::string> LoanStore::latestDocument(std::int64_t memberId,
                                                     const std::string& bookId,
                                                     MemberDocument kind) {
    const auto guard = database_.lock();
    auto query = database_.prepare(
        "SELECT body FROM member_documents WHERE member_id = ?1 AND book_id = ?2 AND kind = ?3"
        " ORDER BY id DESC LIMIT 1");
    query.bind(1, memberId).bind(2, bookId).bind(3, kindName(kind));
    if (!query.step()) {
        return std::nullopt;
    }
    return query.text(0);
}

// Needs no loan, and adds a row of its own for each call.
void LoanStore::recordView(std::int64_t memberId, const std::string& bookId) {
    const auto guard = database_.lock();
    database_.prepare("INSERT INTO book_views (member_id, book_id) VALUES (?1, ?2)")
        .bind(1, memberId)
        .bind(2, bookId)
        .run();
}

}  // namespace reference_service
