/*
 * Reads a book's page texts on a background thread and lets callers wait for single pages.
 * readPages takes page numbers from nextPageToRead, extracts the text and stores it under mutex_,
 * then signals changed_, on which waitFor sleeps. prefer changes only the order of reading. If the
 * document cannot be loaded, the thread ends and leaves failure_ for the waiters.
 */
#include "reader/PageTexts.h"

#include <QBuffer>
#include <QPdfDocument>
#include <QPdfSelection>
#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include "service/Cancellation.h"

namespace library {

PageTexts::PageTexts(QByteArray bytes, int pageCount)
    : count_(std::max(pageCount, 0)),
      texts_(static_cast<std::size_t>(count_)),
      read_(static_cast<std::size_t>(count_), false),
      reader_([this, bytes = std::move(bytes)]() mutable { readPages(std::move(bytes)); }) {}

PageTexts::~PageTexts() {
    {
        // The reader never sleeps on changed_, so setting the flag is enough. The join must come
        // before the members are destroyed, because the thread uses them until it ends.
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    reader_.join();
}

void PageTexts::prefer(int from, int step) {
    const std::lock_guard lock(mutex_);
    preferred_ = std::make_pair(from, step);
}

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
        // Taking and releasing mutex_ first means this signal cannot fall between a waiter's check
        // of its condition and its sleep, where it would be lost.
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
    const std::string failure = failure_;
    // The wake-up takes mutex_ too, so the lock is given up before the token is called again.
    lock.unlock();
    if (token != nullptr) {
        token->unsubscribe(subscription);
    }
    if (!text && !failure.empty()) {
        throw std::runtime_error(failure);
    }
    return text;
}

std::size_t PageTexts::pagesRead() const {
    const std::lock_guard lock(mutex_);
    return pagesRead_;
}

int PageTexts::nextPageToRead() {
    if (preferred_) {
        // `from` refers into preferred_, so the position reached is kept for the next call.
        // prefer(4, -1) yields 4, 3, 2, 1, 0 without those already read, then the ordinary order
        // resumes.
        auto& [from, step] = *preferred_;
        for (; from >= 0 && from < count_; from += step) {
            if (!read_[static_cast<std::size_t>(from)]) {
                return from;
            }
        }
        preferred_.reset();
    }
    while (cursor_ < count_ && read_[static_cast<std::size_t>(cursor_)]) {
        ++cursor_;
    }
    return cursor_ < count_ ? cursor_ : -1;
}

void PageTexts::readPages(QByteArray bytes) {
    // The document reads from the buffer and the buffer from `bytes`; declared in this order, they
    // are destroyed in reverse, the document first.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready) {
        {
            const std::lock_guard lock(mutex_);
            failure_ = "Teks buku tidak dapat dibaca";
        }
        changed_.notify_all();
        return;
    }
    const int readable = std::min(count_, document.pageCount());
    while (true) {
        int page = 0;
        {
            const std::lock_guard lock(mutex_);
            page = nextPageToRead();
            if (page < 0 || stopping_) {
                return;
            }
        }
        // Extracted without the lock, so callers can fetch finished pages meanwhile. Pages beyond
        // this document's own count get an empty text, or their waiters would never wake.
        QString text = page < readable ? document.getAllText(page).text() : QString();
        {
            const std::lock_guard lock(mutex_);
            texts_[static_cast<std::size_t>(page)] = std::move(text);
            read_[static_cast<std::size_t>(page)] = true;
            ++pagesRead_;
        }
        changed_.notify_all();
    }
}

}  // namespace library
