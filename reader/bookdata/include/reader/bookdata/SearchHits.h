#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringView>
#include <QTimer>
#include <QVector>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "reader/bookdata/WholeWords.h"

namespace library {

class CancellationToken;
class PageTexts;

struct SearchHit {
    int page = 0;        // 0-based
    int occurrence = 0;  // which whole-word occurrence on the page (0-based), in text order
    // The line around the word, whitespace runs collapsed to one space, cut to about
    // kHitContextChars characters with "…" where it was cut.
    QString context;
    int wordStart = 0;  // where the word sits in `context`
    int wordLength = 0;
    friend bool operator==(const SearchHit&, const SearchHit&) = default;
};

// About as long as a hit's context gets (more only when the word itself is longer).
inline constexpr int kHitContextChars = 80;
// A line shorter than this is shown with its neighbours, so a hit in a heading or the last words
// of a paragraph still reads as a sentence.
inline constexpr int kShortLineChars = 40;

// Every whole-word hit of the word in one page's text (lines joined by CR LF), in text order, by
// the rule the view's marks use.
QVector<SearchHit> hitsOnPage(int page, QStringView text, QStringView word);

// Lists every whole-word hit of one word in one book, in page order, on a thread of its own, from
// the page texts as they are read: it never hurries or reorders the reading, and reads no page
// itself. A page no reader could read is counted apart: it is not a page without the word. The hits
// reach the owner's thread in batches at most every kBatchEvery and once at the end, so a common
// word's thousands of hits do not flood the event loop. Destroying it stops and joins the thread;
// nothing is delivered after.
//
// The word is taken as typed (a space in it is part of it), as the marks take it, so a hit's
// occurrence is the one the view marks; an empty or whitespace-only word lists nothing.
class SearchHitList final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kBatchEvery{100};

    // Starts at once. Null texts, like a book of no pages, list nothing.
    SearchHitList(std::shared_ptr<const PageTexts> texts, QString word, QObject* parent = nullptr);
    ~SearchHitList() override;
    SearchHitList(const SearchHitList&) = delete;
    SearchHitList& operator=(const SearchHitList&) = delete;

    const QString& word() const noexcept { return word_; }
    int pageCount() const noexcept { return pageCount_; }
    // What has been delivered so far.
    int pagesScanned() const noexcept { return deliveredPages_; }
    int hitCount() const noexcept { return deliveredHits_; }
    // Pages scanned whose text could not be read, once finished.
    int unreadPages() const noexcept { return unreadPages_; }
    // True once finished() or failed() has been emitted.
    bool isFinished() const noexcept { return ended_; }

signals:
    void hitsFound(const QVector<library::SearchHit>& batch, int pagesScanned, int pageCount);
    void finished(int hitCount, int unreadPages);
    // The book's texts cannot be read.
    void failed(const QString& reason);

private:
    void scan();     // the worker
    void deliver();  // the owner's thread

    const std::shared_ptr<const PageTexts> texts_;
    const QString word_;
    const int pageCount_;
    const std::unique_ptr<CancellationToken> stop_;
    QTimer batches_;

    std::mutex mutex_;  // guards the five below, shared with the worker
    QVector<SearchHit> pending_;
    int scannedPages_ = 0;
    int unreadScanned_ = 0;
    bool scanEnded_ = false;
    QString failure_;

    int deliveredPages_ = 0;
    int deliveredHits_ = 0;
    int unreadPages_ = 0;
    bool ended_ = false;
    std::thread worker_;  // last: started once everything it uses is in place
};

}  // namespace library

Q_DECLARE_METATYPE(library::SearchHit)
