#pragma once

#include <QByteArray>
#include <QString>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace library {

class CancellationToken;

// The text of every page of one open book, read once and kept while the book is open. A thread
// of its own reads them, from the first page on, with a document of its own over the book's
// bytes, never the view's (Qt PDF serialises the library's calls, so the view only ever waits for
// the one page being read). A search asks for the pages it needs first and waits for each.
class PageTexts {
public:
    // Starts reading at once. pageCount is the view's count of the same bytes.
    PageTexts(QByteArray bytes, int pageCount);
    // Stops reading; waits for the page being read.
    ~PageTexts();
    PageTexts(const PageTexts&) = delete;
    PageTexts& operator=(const PageTexts&) = delete;

    int pageCount() const noexcept { return count_; }
    // The pages from `from` on in steps of `step` (1 or -1) are read next, before the others.
    void prefer(int from, int step);
    // The page's text (lines joined by CR LF), waiting until it has been read. Nothing when the
    // token is cancelled first. Throws std::runtime_error when the book cannot be read.
    std::optional<QString> waitFor(int page, CancellationToken* token) const;
    // Pages read from the document so far; each page is read once.
    std::size_t pagesRead() const;

private:
    void readPages(QByteArray bytes);
    int nextPageToRead();  // under mutex_; -1 when every page has been read

    const int count_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<QString> texts_;
    std::vector<bool> read_;
    std::size_t pagesRead_ = 0;
    std::string failure_;
    int cursor_ = 0;
    std::optional<std::pair<int, int>> preferred_;  // from, step
    bool stopping_ = false;
    std::thread reader_;  // last: starts once everything above is set
};

}  // namespace library
