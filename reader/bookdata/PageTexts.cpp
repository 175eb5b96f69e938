/*
 * Keeps the text of a book's pages while it is read in the background, by helper processes when a
 * reader program is given and otherwise by one thread of this object. Readers take page numbers
 * from takePageToRead() and report back through store(), skip(), giveBack() or fail(). Callers
 * look with ifRead() or sleep in waitFor() until their page is settled, the reading has failed or
 * their token is cancelled. All of them share the page state under mutex_, and changed_ wakes the
 * sleepers.
 */
#include "reader/bookdata/PageTexts.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPdfDocument>
#include <QPdfSelection>
#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include "reader/bookdata/PageTextProcesses.h"
#include "service/Cancellation.h"
#include "service/HelperPrograms.h"

namespace library {
namespace {

const char* const kUnreadable = "Teks buku tidak dapat dibaca";

}  // namespace

// An empty result is a valid answer: the constructor then reads the book on a thread of this
// process.
QString PageTexts::readerProgram() {
    if (QString found = findHelperProgram(QStringLiteral("page-text-reader")); !found.isEmpty()) {
        return found;
    }
#ifdef LIBRARY_PAGE_TEXT_READER_IN_BUILD
    // Tests and benchmarks run from other folders of the build.
    const QFileInfo inBuild(QStringLiteral(LIBRARY_PAGE_TEXT_READER_IN_BUILD));
    if (inBuild.isFile() && inBuild.isExecutable()) {
        return inBuild.absoluteFilePath();
    }
#endif
    return {};
}

PageTexts::PageTexts(QByteArray bytes, int pageCount)
    : PageTexts(std::move(bytes), pageCount, PageTextReader{readerProgram(), {}}) {}

// A negative page count is taken as 0, and a book without pages starts no reader at all.
PageTexts::PageTexts(QByteArray bytes, int pageCount, PageTextReader reader)
    : count_(std::max(pageCount, 0)),
      texts_(static_cast<std::size_t>(count_)),
      read_(static_cast<std::size_t>(count_), false),
      unread_(static_cast<std::size_t>(count_), false),
      handedOut_(static_cast<std::size_t>(count_), false) {
    if (count_ == 0) {
        return;
    }
    if (!reader.program.isEmpty()) {
        processes_ =
            std::make_unique<PageTextProcesses>(std::move(reader), std::move(bytes), *this);
    } else {
        reader_ = std::thread(
            [this, bytes = std::move(bytes)]() mutable { readInThisProcess(std::move(bytes)); });
    }
}

// The flag comes first: it makes takePageToRead() return -1, so the reading thread leaves its loop
// after the page it is on and the join ends. Both kinds of reader call into this object, so they
// must be gone before its members are.
PageTexts::~PageTexts() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    processes_.reset();
    if (reader_.joinable()) {
        reader_.join();
    }
}

void PageTexts::prefer(int from, int step) {
    {
        const std::lock_guard lock(mutex_);
        if (count_ == 0) {
            return;
        }
        // Any start is wrapped into the book: with 10 pages, -3 becomes 7 and 12 becomes 2. A step
        // of 0 counts as forward.
        preferred_ = std::make_pair(((from % count_) + count_) % count_, step < 0 ? -1 : 1);
        preferredLeft_ = count_;
        hurried_ = true;
    }
    // Told only after hurried_ is set, so that the balancing it queues sees the new value and may
    // start more processes.
    if (processes_) {
        processes_->hurry();
    }
}

bool PageTexts::hurried() const {
    const std::lock_guard lock(mutex_);
    return hurried_;
}

// A page given up on counts as read and yields an empty string; unread() tells it from a page that
// has no text.
std::optional<QString> PageTexts::ifRead(int page) const {
    const std::lock_guard lock(mutex_);
    if (page < 0 || page >= count_ || !read_[static_cast<std::size_t>(page)]) {
        return std::nullopt;
    }
    return texts_[static_cast<std::size_t>(page)];
}

// Nothing is returned only when the wait was cancelled. A page already read is returned even after
// a failure, which otherwise is thrown.
std::optional<QString> PageTexts::waitFor(int page, CancellationToken* token) const {
    if (page < 0 || page >= count_) {
        throw std::out_of_range("no page " + std::to_string(page));
    }
    const auto index = static_cast<std::size_t>(page);
    {
        const std::lock_guard lock(mutex_);
        if (read_[index]) {
            return texts_[index];
        }
    }
    // A cancelled task wakes the wait at once (subscribe() runs the wake-up itself when the token
    // is cancelled already, so mutex_ must not be held here).
    const auto wake = [this] {
        { const std::lock_guard lock(mutex_); }
        // Taking and dropping the lock first means a waiter is either asleep or has yet to check
        // its condition. Without that, this wake-up could fall between its check and its sleep and
        // be lost.
        changed_.notify_all();
    };
    const auto subscription =
        token == nullptr ? CancellationToken::SubscriptionId{0} : token->subscribe(wake);
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] {
        return read_[index] || !failure_.empty() || (token != nullptr && token->isCancelled());
    });
    std::optional<QString> text;
    if (read_[index]) {
        text = texts_[index];
    }
    // Copied while the lock is held, which is then released before the token is used again, since
    // wake takes mutex_ too.
    const std::string failure = failure_;
    lock.unlock();
    if (token != nullptr) {
        token->unsubscribe(subscription);
    }
    if (!text && !failure.empty()) {
        throw std::runtime_error(failure);
    }
    return text;
}

bool PageTexts::unread(int page) const {
    const std::lock_guard lock(mutex_);
    return page >= 0 && page < count_ && unread_[static_cast<std::size_t>(page)];
}

std::size_t PageTexts::pagesRead() const {
    const std::lock_guard lock(mutex_);
    return pagesRead_;
}

std::size_t PageTexts::pagesUnread() const {
    const std::lock_guard lock(mutex_);
    return pagesUnread_;
}

// The preferred lap goes first, then the lowest free page. With 5 pages, prefer(3, -1) gives 3, 2,
// 1, 0, 4.
int PageTexts::takePageToRead() {
    const std::lock_guard lock(mutex_);
    if (stopping_ || !failure_.empty()) {
        return -1;
    }
    const auto free = [this](int page) {
        return !read_[static_cast<std::size_t>(page)] &&
               !handedOut_[static_cast<std::size_t>(page)];
    };
    int page = -1;
    if (preferred_) {
        auto& [next, step] = *preferred_;
        // A page found is not stepped past here; the next call sees it handed out and moves on.
        // preferredLeft_ ends the lap after one round of the book.
        for (; preferredLeft_ > 0; --preferredLeft_, next = (next + step + count_) % count_) {
            if (free(next)) {
                page = next;
                break;
            }
        }
        if (page < 0) {
            preferred_.reset();
        }
    }
    if (page < 0) {
        while (cursor_ < count_ && !free(cursor_)) {
            ++cursor_;
        }
        page = cursor_ < count_ ? cursor_ : -1;
    }
    if (page >= 0) {
        // Marked under the same lock as the choice, so two readers never get the same page.
        handedOut_[static_cast<std::size_t>(page)] = true;
    }
    return page;
}

void PageTexts::store(int page, QString text) {
    {
        const std::lock_guard lock(mutex_);
        const auto index = static_cast<std::size_t>(page);
        // The first result stands and a later one is dropped. The range test comes before index is
        // used.
        if (page < 0 || page >= count_ || read_[index]) {
            return;
        }
        texts_[index] = std::move(text);
        read_[index] = true;
        ++pagesRead_;
    }
    changed_.notify_all();
}

void PageTexts::skip(int page) {
    {
        const std::lock_guard lock(mutex_);
        const auto index = static_cast<std::size_t>(page);
        if (page < 0 || page >= count_ || read_[index]) {
            return;
        }
        // Settles the page with its text left empty, so that waiters wake instead of waiting for a
        // text that will not come.
        read_[index] = true;
        unread_[index] = true;
        ++pagesUnread_;
    }
    changed_.notify_all();
}

void PageTexts::giveBack(int page) {
    const std::lock_guard lock(mutex_);
    if (page >= 0 && page < count_) {
        handedOut_[static_cast<std::size_t>(page)] = false;
        // The cursor has passed this page, and without moving back it would not offer it again.
        cursor_ = std::min(cursor_, page);
    }
}

// Keeps the first reason. From then on no page is handed out, while texts already stored stay
// available.
void PageTexts::fail(std::string reason) {
    {
        const std::lock_guard lock(mutex_);
        if (failure_.empty()) {
            failure_ = std::move(reason);
        }
    }
    changed_.notify_all();
}

void PageTexts::readInThisProcess(QByteArray bytes) {
    // The buffer reads from bytes without copying, and the document reads from the buffer, so they
    // are declared in this order to be destroyed in reverse.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready) {
        fail(kUnreadable);
        return;
    }
    // The document may have fewer pages than the book was said to have: with 10 expected and 8
    // found, pages 8 and 9 are stored empty so that nobody waits for them.
    const int readable = std::min(count_, document.pageCount());
    for (int page = takePageToRead(); page >= 0; page = takePageToRead()) {
        store(page, page < readable ? document.getAllText(page).text() : QString());
    }
}

}  // namespace library
