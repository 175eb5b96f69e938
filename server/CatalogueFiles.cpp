/*
 * Draws the catalogue's missing pictures and book files from what the database holds. Banners come
 * first, on the calling thread; then the book rows are copied out, the books with something to
 * draw are listed, and up to four threads take them from that list through a shared counter.
 * Database reads take the database's lock, while covers and book files are drawn outside it. The
 * version stamp is written last, once every book has succeeded.
 */
#include "server/CatalogueFiles.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "server/BookPdf.h"

namespace reference_service {

namespace {

struct BookFiles {
    std::string id;
    std::string judul;
    std::string penulis;
    std::string cover;
    std::string pdf;
};

// Copies the rows so that the lock is released before any drawing starts. The rowid order also
// fixes each book's index, which is later passed to writeCoverPng().
std::vector<BookFiles> booksOf(Database& database) {
    const auto guard = database.lock();
    std::vector<BookFiles> books;
    auto query = database.prepare(
        "SELECT id, judul, penulis, cover_file, nama_pc_file FROM books ORDER BY rowid");
    while (query.step()) {
        books.push_back(
            {query.text(0), query.text(1), query.text(2), query.text(3), query.text(4)});
    }
    return books;
}

// Called from several threads at once; the lock is held for the read only, not while the file is
// written.
std::vector<BookPdfPage> pagesOf(Database& database, const std::string& bookId) {
    const auto guard = database.lock();
    std::vector<BookPdfPage> pages;
    auto query = database.prepare(
        "SELECT label, text FROM book_pages WHERE book_id = ?1 ORDER BY page_index");
    query.bind(1, bookId);
    while (query.step()) {
        pages.push_back({query.text(0), query.text(1)});
    }
    return pages;
}

// The book files' writer: raised when what it writes changes, so that older files are redrawn.
constexpr int kBookFilesVersion = 2;  // 2: with the chapters' outline

bool stampIsCurrent(const std::filesystem::path& stamp) {
    std::ifstream in(stamp, std::ios::binary);
    int version = 0;
    // A missing or unreadable stamp fails the extraction and counts as old, as does any number
    // other than the current one.
    return static_cast<bool>(in >> version) && version == kBookFilesVersion;
}

void ensureBanners(const ServiceFolders& folders, Database& database) {
    const auto guard = database.lock();
    auto query = database.prepare("SELECT id, img, caption FROM banners ORDER BY id");
    while (query.step()) {
        const auto file = folders.publicPictures("banner") / query.text(1);
        if (!std::filesystem::exists(file)) {
            writeBannerPng(file, query.text(2), static_cast<unsigned>(query.integer(0)));
        }
    }
}

}  // namespace

void ensureCatalogueFiles(const ServiceFolders& folders, Database& database) {
    ensureBanners(folders, database);
    const auto books = booksOf(database);
    // Book files drawn by an older writer (without the chapters' outline) are drawn again, once.
    const std::filesystem::path stamp = folders.bookFiles() / kBookFilesStampName;
    const bool redrawBooks = !stampIsCurrent(stamp);
    std::vector<std::size_t> missing;  // books with a cover or a book file to draw
    for (std::size_t i = 0; i < books.size(); ++i) {
        // An outdated stamp lists every book, but work() then redraws only the book files; covers
        // that exist are kept.
        if (redrawBooks ||
            !std::filesystem::exists(folders.publicPictures("cover") / books[i].cover) ||
            !std::filesystem::exists(folders.bookFiles() / books[i].pdf)) {
            missing.push_back(i);
        }
    }
    std::atomic<std::size_t> next{0};
    std::mutex failureMutex;
    std::exception_ptr failure;
    const auto work = [&] {
        try {
            // Each next++ hands out a different index, so no two threads draw the same book.
            for (std::size_t i = next++; i < missing.size(); i = next++) {
                const auto& book = books[missing[i]];
                const auto cover = folders.publicPictures("cover") / book.cover;
                if (!std::filesystem::exists(cover)) {
                    writeCoverPng(cover, book.judul, book.penulis,
                                  static_cast<unsigned>(missing[i]));
                }
                const auto pdf = folders.bookFiles() / book.pdf;
                if (redrawBooks || !std::filesystem::exists(pdf)) {
                    writeBookPdf(pdf, book.judul, pagesOf(database, book.id));
                }
            }
        } catch (...) {
            const std::lock_guard guard(failureMutex);
            failure = std::current_exception();
            // Moves the counter to the end, so the other threads finish their current book and
            // stop.
            next = missing.size();
        }
    };
    // hardware_concurrency() may return 0, which becomes 1; 16 becomes 4.
    const auto threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
    std::vector<std::jthread> workers;
    // Starts at 1 because the calling thread is a worker too.
    for (std::size_t i = 1; i < threads; ++i) {
        workers.emplace_back(work);
    }
    work();
    workers.clear();  // joins
    if (failure) {
        std::rethrow_exception(failure);
    }
    // Reached only without a failure, so an interrupted redraw starts again on the next run.
    if (redrawBooks) {
        std::ofstream(stamp, std::ios::binary | std::ios::trunc) << kBookFilesVersion << '\n';
    }
}

}  // namespace reference_service
