/*
 * Finds where a word occurs in a book's pages and turns each match into a short excerpt that
 * records the word's place in it. For one page, hitsOnPage() widens a match to its line, flattens
 * the whitespace and cuts the result to length. For a whole book, a worker thread does this page
 * by page and leaves the results behind mutex_, while deliver(), on the object's own thread,
 * collects them on a timer and emits them in batches. A last queued deliver() reports the end,
 * unless the object is destroyed first.
 */
#include "reader/bookdata/SearchHits.h"

#include <QChar>
#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include "reader/bookdata/PageTexts.h"
#include "service/Cancellation.h"

namespace library {
namespace {

const QChar kCut(u'\u2026');
// How far a cut end may move to fall between words rather than inside one.
constexpr int kSnapChars = 12;

bool isLineBreak(QChar c) {
    return c == u'\r' || c == u'\n';
}

qsizetype lineStartBefore(QStringView text, qsizetype position) {
    while (position > 0 && !isLineBreak(text[position - 1])) {
        --position;
    }
    return position;
}

qsizetype lineEndAfter(QStringView text, qsizetype position) {
    while (position < text.size() && !isLineBreak(text[position])) {
        ++position;
    }
    return position;
}

qsizetype visibleLength(QStringView line) {
    return line.trimmed().size();
}

// The line holding the range; a short one with the lines either side of it.
std::pair<qsizetype, qsizetype> contextLines(QStringView text, TextRange range) {
    qsizetype start = lineStartBefore(text, range.start);
    // Sought from the end of the range, so a match that runs over a line break keeps both of its
    // lines.
    qsizetype end = lineEndAfter(text, range.start + range.length);
    if (visibleLength(text.mid(start, end - start)) < kShortLineChars) {
        // Steps over the whole run of breaks: stopping after one would find the empty gap inside a
        // CR LF pair rather than the line before it.
        qsizetype before = start;
        while (before > 0 && isLineBreak(text[before - 1])) {
            --before;
        }
        start = lineStartBefore(text, before);
        qsizetype after = end;
        while (after < text.size() && isLineBreak(text[after])) {
            ++after;
        }
        end = lineEndAfter(text, after);
    }
    return {start, end};
}

struct FlatText {
    QString text;
    qsizetype wordStart = 0;
    qsizetype wordEnd = 0;
};

// The span with its whitespace runs collapsed to one space and trimmed, and where the word went.
FlatText flatten(QStringView text, qsizetype from, qsizetype to, TextRange range) {
    FlatText flat;
    flat.text.reserve(to - from);
    bool space = false;
    std::optional<qsizetype> wordStart;
    for (qsizetype i = from; i < to; ++i) {
        const QChar c = text[i];
        if (c.isSpace()) {
            // A space is only noted here and written before the next visible character, so none
            // leads or trails: "  a \r\n b " becomes "a b".
            space = !flat.text.isEmpty();
            continue;
        }
        if (space) {
            flat.text += u' ';
            space = false;
        }
        const bool inWord = i >= range.start && i < range.start + range.length;
        if (inWord && !wordStart) {
            // Taken after the pending space is written, so it points at the word itself and not at
            // the gap before it.
            wordStart = flat.text.size();
        }
        flat.text += c;
        if (inWord) {
            flat.wordEnd = flat.text.size();
        }
    }
    // A range with no visible character leaves an empty word at 0, so the word's length is never
    // negative in cutAround().
    flat.wordStart = wordStart.value_or(0);
    flat.wordEnd = std::max(flat.wordEnd, flat.wordStart);
    return flat;
}

// About kHitContextChars of the text with the word in the middle, cut between words where one
// is near; the cut ends marked.
SearchHit cutAround(const FlatText& flat) {
    const QString& text = flat.text;
    const qsizetype size = text.size();
    qsizetype from = 0;
    qsizetype to = size;
    if (size > kHitContextChars) {
        // Were the limit 80, a word at 100 to 105 would leave room 75: 37 before it and 38 after,
        // a cut from 63 to 143.
        const qsizetype room =
            std::max<qsizetype>(0, kHitContextChars - (flat.wordEnd - flat.wordStart));
        from = flat.wordStart - room / 2;
        to = flat.wordEnd + (room - room / 2);
        // Room unused on one side goes to the other: with the same limit, a word at 10 to 15 gives
        // -27 to 53, which becomes 0 to 80.
        if (from < 0) {
            to = std::min(size, to - from);
            from = 0;
        }
        if (to > size) {
            from = std::max<qsizetype>(0, from - (to - size));
            to = size;
        }
        if (from > 0) {
            const qsizetype space = text.indexOf(u' ', from);
            // The cut moves only inwards and never into the word. With no space near enough, it
            // still steps past half a surrogate pair.
            if (space >= 0 && space < flat.wordStart && space - from <= kSnapChars) {
                from = space + 1;
            } else if (text[from].isLowSurrogate()) {
                ++from;
            }
        }
        if (to < size) {
            const qsizetype space = text.lastIndexOf(u' ', to);
            if (space >= flat.wordEnd && to - space <= kSnapChars) {
                to = space;
            } else if (text[to - 1].isHighSurrogate()) {
                --to;
            }
        }
    }
    SearchHit hit;
    const bool cutBefore = from > 0;
    if (cutBefore) {
        hit.context += kCut;
    }
    hit.context += QStringView(text).mid(from, to - from);
    if (to < size) {
        hit.context += kCut;
    }
    // The mark put in front is one QChar, which shifts the word by one.
    hit.wordStart = static_cast<int>(flat.wordStart - from + (cutBefore ? 1 : 0));
    hit.wordLength = static_cast<int>(flat.wordEnd - flat.wordStart);
    return hit;
}

bool listsNothing(const QString& word) {
    return word.trimmed().isEmpty();
}

}  // namespace

QVector<SearchHit> hitsOnPage(int page, QStringView text, QStringView word) {
    QVector<SearchHit> hits;
    const QVector<TextRange> found = findWholeWords(text, word);
    hits.reserve(found.size());
    for (int occurrence = 0; occurrence < found.size(); ++occurrence) {
        const TextRange range = found[occurrence];
        const auto [from, to] = contextLines(text, range);
        SearchHit hit = cutAround(flatten(text, from, to, range));
        hit.page = page;
        hit.occurrence = occurrence;
        hits.append(std::move(hit));
    }
    return hits;
}

SearchHitList::SearchHitList(std::shared_ptr<const PageTexts> texts, QString word, QObject* parent)
    : QObject(parent),
      texts_(std::move(texts)),
      word_(std::move(word)),
      pageCount_(texts_ ? texts_->pageCount() : 0),
      stop_(std::make_unique<CancellationToken>()) {
    batches_.setInterval(kBatchEvery);
    connect(&batches_, &QTimer::timeout, this, [this] { deliver(); });
    if (pageCount_ == 0 || listsNothing(word_)) {
        scanEnded_ = true;
        // Queued, so the end is reported after the constructor returns and the caller can connect
        // to the signals first.
        QMetaObject::invokeMethod(
            this, [this] { deliver(); }, Qt::QueuedConnection);
        return;
    }
    batches_.start();
    worker_ = std::thread([this] { scan(); });
}

SearchHitList::~SearchHitList() {
    // Wakes the worker from its wait for a page; what it posted afterwards goes with this object.
    stop_->cancel();
    // An empty search started no thread. Otherwise the join keeps the members scan() uses alive
    // until it has returned.
    if (worker_.joinable()) {
        worker_.join();
    }
}

void SearchHitList::scan() {
    QString failure;
    try {
        for (int page = 0; page < pageCount_; ++page) {
            const std::optional<QString> text = texts_->waitFor(page, stop_.get());
            if (!text) {
                return;  // stopped
            }
            const bool unread = texts_->unread(page);
            QVector<SearchHit> hits =
                unread ? QVector<SearchHit>() : hitsOnPage(page, *text, word_);
            // Locked only once the page is searched, so deliver() never waits for a search; hits
            // and page count change together.
            const std::lock_guard lock(mutex_);
            pending_.append(std::move(hits));
            scannedPages_ = page + 1;
            unreadScanned_ += unread ? 1 : 0;
        }
    } catch (const std::exception& error) {
        // Hits from the pages before the failure stay in pending_ and are delivered ahead of
        // failed().
        failure = QString::fromStdString(error.what());
    }
    {
        const std::lock_guard lock(mutex_);
        scanEnded_ = true;
        failure_ = std::move(failure);
    }
    // The end is delivered at once rather than at the next tick.
    QMetaObject::invokeMethod(
        this, [this] { deliver(); }, Qt::QueuedConnection);
}

void SearchHitList::deliver() {
    // A timer tick may see scanEnded_ before the queued call arrives; that later call must not
    // report the end again.
    if (ended_) {
        return;
    }
    QVector<SearchHit> batch;
    int scanned = 0;
    int unread = 0;
    bool ended = false;
    QString failure;
    {
        const std::lock_guard lock(mutex_);
        // Swapped out so that the signals are emitted without the lock held.
        batch.swap(pending_);
        scanned = scannedPages_;
        unread = unreadScanned_;
        ended = scanEnded_;
        failure = failure_;
    }
    // Pages without hits are reported too, so progress moves on.
    if (!batch.isEmpty() || scanned != deliveredPages_) {
        deliveredPages_ = scanned;
        deliveredHits_ += static_cast<int>(batch.size());
        emit hitsFound(batch, scanned, pageCount_);
    }
    if (!ended) {
        return;
    }
    ended_ = true;
    unreadPages_ = unread;
    batches_.stop();
    if (failure.isEmpty()) {
        emit finished(deliveredHits_, unreadPages_);
    } else {
        emit failed(failure);
    }
}

}  // namespace library
