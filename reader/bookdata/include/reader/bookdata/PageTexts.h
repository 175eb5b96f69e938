#pragma once

#include <QByteArray>
#include <QString>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "reader/bookdata/PageTextLimits.h"

namespace library {

class CancellationToken;
class PageTextProcesses;

// The text of every page of one open book, read once and kept while the book is open.
//
// The texts are read by processes of the page-text-reader program, each with a document of its
// own over the book's bytes: Qt PDF serialises its library's calls inside a process, so reading
// them here would hold up the view's rendering, and processes read in parallel. One process
// reads in the background from opening on; a search that waits for pages hurries the reading
// with one process a core. Where the program cannot be found, a thread of this process reads
// them instead, one page at a time.
//
// Each page is handed out to be read once, in the preferred order when there is one, else
// from the first page on; a search asks for its pages in its order and waits for each. A page
// no process could read is given up on: it is done, but unread, which is not a page without
// text.
class PageTexts {
public:
    // Starts reading at once. pageCount is the view's count of the same bytes.
    PageTexts(QByteArray bytes, int pageCount);
    // The same with another reader program or other limits.
    PageTexts(QByteArray bytes, int pageCount, PageTextReader reader);
    // Stops reading: the processes are ended, the thread waited for.
    ~PageTexts();
    PageTexts(const PageTexts&) = delete;
    PageTexts& operator=(const PageTexts&) = delete;

    int pageCount() const noexcept { return count_; }
    // The pages from `from` on in steps of `step` (1 or -1), going round past either end, are
    // read next, before the others; and the reading is hurried.
    void prefer(int from, int step);
    // The page's text (lines joined by CR LF), waiting until the page is done: empty for a page
    // given up on (see unread()). Nothing when the token is cancelled first. Throws
    // std::runtime_error when the book cannot be read.
    std::optional<QString> waitFor(int page, CancellationToken* token) const;
    // The text when the page is done already.
    std::optional<QString> ifRead(int page) const;
    // True for a page done without its text: no process could read it.
    bool unread(int page) const;
    // Pages read from the document so far; each page is read once.
    std::size_t pagesRead() const;
    // Pages given up on so far.
    std::size_t pagesUnread() const;
    // True when the texts are read by processes of the page-text-reader program.
    bool readsInProcesses() const noexcept { return processes_ != nullptr; }

    // Where the page-text-reader program is looked for: beside the running program, then in the
    // installed tree's helper folder, then where the build put it. Empty when there is none.
    static QString readerProgram();

    // For the readers: the next page to read (marked as handed out), or -1 when none is left.
    int takePageToRead();
    // A page handed out and read.
    void store(int page, QString text);
    // A page handed out that no reader could read: done, unread.
    void skip(int page);
    // A page handed out whose reader ended before reading it: handed out again.
    void giveBack(int page);
    // The document cannot be read at all: every wait fails with the reason.
    void fail(std::string reason);
    // True once a search has asked to hurry.
    bool hurried() const;

private:
    void readInThisProcess(QByteArray bytes);

    const int count_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<QString> texts_;
    std::vector<bool> read_;  // done: read or given up on
    std::vector<bool> unread_;
    std::vector<bool> handedOut_;
    std::size_t pagesRead_ = 0;
    std::size_t pagesUnread_ = 0;
    std::string failure_;
    int cursor_ = 0;
    std::optional<std::pair<int, int>> preferred_;  // next page, step
    int preferredLeft_ = 0;                         // pages of the preferred round not yet passed
    bool hurried_ = false;
    bool stopping_ = false;
    std::unique_ptr<PageTextProcesses> processes_;
    std::thread reader_;  // in-process reading only
};

}  // namespace library
