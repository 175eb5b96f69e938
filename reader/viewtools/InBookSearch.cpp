#include "reader/viewtools/InBookSearch.h"

#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>
#include <vector>

#include "reader/bookdata/PageTexts.h"
#include "reader/pageview/PdfView.h"
#include "reader/windows/ReaderToolbar.h"
#include "service/Cancellation.h"
#include "service/Dialogs.h"

namespace library {

namespace {

// The end of a scan that found the word on no page it read while some page could not be read,
// those pages named (the first few) as the member counts them.
std::string unreadPagesText(std::vector<int> pages) {
    constexpr std::size_t kMostNamed = 5;
    std::sort(pages.begin(), pages.end());
    std::string named;
    for (std::size_t i = 0; i < std::min(pages.size(), kMostNamed); ++i) {
        named += (i == 0 ? "" : ", ") + std::to_string(pages[i] + 1);
    }
    if (pages.size() > kMostNamed) {
        named += " dan " + std::to_string(pages.size() - kMostNamed) + " lainnya";
    }
    return "Tidak ditemukan di halaman lain; teks halaman " + named + " tidak dapat dibaca";
}

}  // namespace

InBookSearch::InBookSearch(ReaderTextContext context)
    : InBookSearch(context, PageTextReader{PageTexts::readerProgram(), {}}) {}

InBookSearch::InBookSearch(ReaderTextContext context, PageTextReader reader)
    : context_(context), reader_(std::move(reader)) {
    const ReaderToolbar& toolbar = context_.toolbar;
    connect(toolbar.edSearch, &QLineEdit::textChanged, this,
            [this](const QString& text) { edSearchChange(text); });
    connect(toolbar.edSearch, &QLineEdit::returnPressed, this, [this] { edSearchKeyPress(); });
    // A new word ends the scan of the old one (a tab switch writing the box is no edit).
    connect(toolbar.edSearch, &QLineEdit::textEdited, this, [this] { cancelScan(); });
    connect(toolbar.btnSearchNext, &QToolButton::clicked, this, [this] { btnSearchNextClick(); });
    connect(toolbar.btnSearchPrevious, &QToolButton::clicked, this,
            [this] { btnSearchPreviousClick(); });
}

InBookSearch::~InBookSearch() {
    // A search whose completion has not run yet: that completion, which lowers the flag, will
    // not run any more.
    if (task_) {
        task_->terminate();
        context_.IsSearching.store(false);
    }
}

void InBookSearch::bookOpened(PdfView* view) {
    if (view == nullptr || view->pageCount() == 0 || texts_.contains(view)) {
        return;
    }
    if (!view->hasPainted()) {
        // Starting a reader process and handing it the book takes the processor from the first
        // page's render: the reading starts once that page is on screen.
        connect(
            view, &PdfView::firstPainted, this, [this, view] { startReading(view); },
            Qt::SingleShotConnection);
        return;
    }
    startReading(view);
}

void InBookSearch::startReading(PdfView* view) {
    if (view == nullptr || view->pageCount() == 0 || texts_.contains(view)) {
        return;
    }
    texts_[view] = std::make_shared<PageTexts>(view->documentBytes(), view->pageCount(), reader_);
    // The texts go with the book: its view is deleted when the book is returned.
    connect(view, &QObject::destroyed, this, [this, view] { texts_.erase(view); });
    // The member turned the page: the scan from the old one is no longer wanted.
    connect(view, &PdfView::pageChanged, this, [this, view] {
        if (scanned_ == view) {
            cancelScan();
        }
    });
}

std::shared_ptr<const PageTexts> InBookSearch::pageTextsOf(const PdfView* view) const {
    const auto found = texts_.find(view);
    return found == texts_.end() ? nullptr : found->second;
}

void InBookSearch::edSearchChange(const QString& text) {
    if (!text.isEmpty()) {
        return;
    }
    if (PdfView* const view = ReaderTextContext::viewIn(context_.tabs.currentWidget())) {
        view->clearHighlight();
    }
}

void InBookSearch::edSearchKeyPress() {
    if (!context_.toolbar.edSearch->text().isEmpty()) {
        btnSearchNextClick();
    }
}

void InBookSearch::btnSearchNextClick() {
    start(kTowardsEnd);
}

void InBookSearch::btnSearchPreviousClick() {
    start(kTowardsStart);
}

void InBookSearch::start(int direction) {
    QWidget* const tab = context_.tabs.currentWidget();
    TReaderSettings* const record = context_.settingsOf(tab);
    const QString keyword = context_.toolbar.edSearch->text();
    if (ReaderTextContext::viewIn(tab) == nullptr || record == nullptr || keyword.isEmpty() ||
        context_.IsSearching.load()) {
        return;
    }
    record->CurrentSearchKeyWord = keyword.toStdString();
    SearchInBook(record->CurrentSearchKeyWord, direction);
}

void InBookSearch::SearchInBook(const std::string& keyword, int direction) {
    QWidget* const tab = context_.tabs.currentWidget();
    PdfView* const view = ReaderTextContext::viewIn(tab);
    startReading(view);  // a book whose texts are not being read yet
    const auto found = texts_.find(view);
    if (found == texts_.end()) {
        return;  // a view without a document
    }
    const std::shared_ptr<PageTexts> texts = found->second;
    const std::string idBaca = context_.settingsOf(tab)->IdBaca;
    const int displayed = view->pageIndex();
    const int step = direction == kTowardsEnd ? 1 : -1;

    auto task = BackgroundTask::create(
        "searchWorker",
        [texts, displayed, step, &searching = context_.IsSearching](TaskContext& context) {
            searching.store(true);
            try {
                const QString word = QString::fromStdString(context.parameters().text("keyword"));
                const int count = texts->pageCount();
                texts->prefer(displayed + step, step);
                // Round past the end (or the start); the page shown comes last.
                using Clock = std::chrono::steady_clock;
                constexpr auto kProgressEvery = std::chrono::milliseconds(100);
                auto lastProgress = Clock::now();
                std::vector<int> unread;  // not a page without the word: its text is unknown
                for (int scanned = 1; scanned <= count; ++scanned) {
                    const int page = ((displayed + step * scanned) % count + count) % count;
                    const std::optional<QString> text =
                        texts->waitFor(page, CancellationToken::current());
                    if (!text) {
                        return;  // stopped
                    }
                    if (texts->unread(page)) {
                        unread.push_back(page);
                    } else if (text->contains(word, Qt::CaseInsensitive)) {
                        context.post(kFound, page);
                        return;
                    }
                    if (Clock::now() - lastProgress >= kProgressEvery) {
                        lastProgress = Clock::now();
                        context.post(kProgress, scanned);
                    }
                }
                if (unread.empty()) {
                    context.post(kNotFound, std::string(kNotFoundText));
                } else {
                    context.post(kFailed, std::string(kFailureTag) + unreadPagesText(unread));
                }
            } catch (const std::exception& failure) {
                context.post(kFailed, std::string(kFailureTag) + failure.what());
            }
        },
        this);
    task->setParameter("keyword", keyword).setParameter("direction", direction);
    task->onMessage([this, idBaca, word = QString::fromStdString(keyword)](std::uint16_t id,
                                                                           const TaskValue& value) {
        SearchInBookMessage(idBaca, word, id, value);
    });
    task->onCompleted([this](const BackgroundTask&) { SearchInBookTerminated(); });
    // Raised before the worker starts, so a second click or a catalogue search arriving first
    // already finds the scan in flight.
    context_.IsSearching.store(true);
    task_ = task;
    scanned_ = view;
    scanPages_ = texts->pageCount();
    scanCancelled_ = false;
    task->run();
}

void InBookSearch::SearchInBookMessage(const std::string& idBaca, const QString& keyword,
                                       std::uint16_t id, const TaskValue& value) {
    // The result is the loan's, whichever tab is active now; a returned book takes it with it.
    QWidget* const tab = context_.tabWithLoan(idBaca);
    if (tab == nullptr || scanCancelled_) {
        return;
    }
    switch (id) {
        case kFound: {
            showProgress(0);
            scanned_ = nullptr;  // its own page turn ends nothing
            PdfView* const view = ReaderTextContext::viewIn(tab);
            view->setPageIndex(std::get<std::int32_t>(value));
            view->highlightText(keyword);
            // A hit low on the page, or off to the side at a large zoom, comes into view.
            if (const QVector<PageRect> marks = view->highlightRects(); !marks.isEmpty()) {
                view->scrollToShow(marks.front());
            }
            break;
        }
        case kProgress:
            showProgress(std::get<std::int32_t>(value));
            break;
        case kNotFound:
            showProgress(0);
            context_.dialogs.acknowledge(DialogKind::Information, std::get<std::string>(value));
            break;
        case kFailed:
            showProgress(0);
            context_.dialogs.acknowledge(DialogKind::Error, std::get<std::string>(value));
            break;
        default:
            break;
    }
}

void InBookSearch::SearchInBookTerminated() {
    showProgress(0);
    context_.IsSearching.store(false);
    task_.reset();
    scanned_ = nullptr;
}

void InBookSearch::cancelScan() {
    if (!task_ || scanCancelled_) {
        return;
    }
    // The flag stays up until the completion, which follows at once: the body wakes from its
    // wait when stopped.
    scanCancelled_ = true;
    scanned_ = nullptr;
    task_->stop();
    showProgress(0);
}

void InBookSearch::showProgress(int scanned) {
    QLabel* const line = context_.toolbar.lblSearchProgress;
    if (line == nullptr) {
        return;
    }
    if (scanned <= 0) {
        line->clear();
        line->setVisible(false);
        return;
    }
    const QString widest = QStringLiteral("Mencari\u2026 %1/%1").arg(scanPages_);
    // As wide as it will get, so the line does not grow under the count.
    const QMargins margins = line->contentsMargins();
    line->setMinimumWidth(line->fontMetrics().horizontalAdvance(widest) + margins.left() +
                          margins.right());
    line->setText(QStringLiteral("Mencari\u2026 %1/%2").arg(scanned).arg(scanPages_));
    line->setVisible(true);
}

}  // namespace library
