/*
 * Moves the member about inside the open books: by typed page number, and by outline, bookmark or
 * search hit from a side panel. Each opened view gets a Side in sides_, made by bookOpened and
 * dropped by viewGone; later callbacks look it up again through sideOf, since the book may have
 * been closed meanwhile. The toolbar is shared by the tabs, so its boxes and buttons act on the
 * active view, and activeTabChanged brings the panel button into line with the tab in front.
 * Outlines and hits are gathered in the background and reach the panel through signals. Bookmarks
 * live in the member's journal under id_konten, and the panel is refilled from there after each
 * edit.
 */
#include "reader/loans/ReaderNavigation.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QEvent>
#include <QFutureWatcher>
#include <QKeyEvent>
#include <QLineEdit>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

#include "reader/bookdata/PageTexts.h"
#include "reader/bookdata/SearchHits.h"
#include "reader/bookdata/WholeWords.h"
#include "reader/pageview/PdfView.h"
#include "reader/windows/OutlineView.h"
#include "reader/windows/ReaderSidePanel.h"
#include "reader/windows/ReaderToolbar.h"
#include "reader/windows/SearchHitsView.h"

namespace library {

namespace {

// Typing in the search box restarts the hit list once the member pauses.
constexpr int kHitsDelayMilliseconds = 300;

// The thread that reads the books' outlines: one, since a long book's outline takes it a second
// and the pages on screen come first. Its pool waits for a reading still running at exit.
QThreadPool& outlineReader() {
    static QThreadPool* const pool = [] {
        // The application object becomes the parent and deletes the pool, so nothing here has to.
        // It should exist before the first call.
        auto* const threads = new QThreadPool(QCoreApplication::instance());
        threads->setMaxThreadCount(1);
        threads->setThreadPriority(QThread::LowPriority);
        return threads;
    }();
    return *pool;
}

// The page number the member typed, counted from 1: the number before a "/" when the box's own
// "n/total" was edited. Nothing when it is not a number.
std::optional<long long> typedPageNumber(const QString& typed) {
    // "12 / 340" gives 12, and "/340" leaves nothing before the slash and so no number. Zero and
    // negative numbers pass through; goToTypedPage clamps them.
    QString text = typed.trimmed();
    if (const qsizetype slash = text.indexOf(QLatin1Char('/')); slash >= 0) {
        text = text.left(slash).trimmed();
    }
    // Any 18 digits fit in a long long, and longer text counts as no number.
    if (text.isEmpty() || text.size() > 18) {
        return std::nullopt;
    }
    bool isNumber = false;
    const long long number = text.toLongLong(&isNumber);
    return isNumber ? std::optional<long long>(number) : std::nullopt;
}

// The view counts pages from 0 and the box from 1: index 4 of 120 pages reads "5/120".
QString pageBoxText(const PdfView& view) {
    return QStringLiteral("%1/%2").arg(view.pageIndex() + 1).arg(view.pageCount());
}

}  // namespace

ReaderNavigation::ReaderNavigation(NavigationContext context) : context_(std::move(context)) {
    QLineEdit* const box = context_.toolbar.edPage;
    connect(box, &QLineEdit::returnPressed, this, [this] { goToTypedPage(); });
    // Leaving the box without Enter: what was typed is dropped.
    connect(box, &QLineEdit::editingFinished, this, [this] {
        // Qt emits editingFinished for Enter as well as for lost focus. While the box still has
        // the focus it was Enter, which goToTypedPage deals with.
        if (!context_.toolbar.edPage->hasFocus()) {
            restorePageBox();
        }
    });
    box->installEventFilter(this);
    connect(context_.toolbar.btnNavigationPanel, &QToolButton::clicked, this,
            [this](bool checked) { showSidePanel(checked); });
    connect(context_.toolbar.btnBookmark, &QToolButton::clicked, this,
            [this] { emit bookmarkWindowAsked(); });
    connect(context_.toolbar.edSearch, &QLineEdit::textChanged, this,
            [this](const QString& word) { searchWordEdited(word); });
}

ReaderNavigation::~ReaderNavigation() = default;

// Escape in the page box brings back the page on screen. Returning true ends the key press here,
// so it has no further effect elsewhere in the window.
bool ReaderNavigation::eventFilter(QObject* watched, QEvent* event) {
    if (watched == context_.toolbar.edPage && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        restorePageBox();
        context_.toolbar.edPage->selectAll();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void ReaderNavigation::restorePageBox() {
    PdfView* const view = context_.activeView();
    QLineEdit* const box = context_.toolbar.edPage;
    if (view == nullptr) {
        box->clear();
    } else {
        box->setText(pageBoxText(*view));
    }
}

void ReaderNavigation::goToTypedPage() {
    PdfView* const view = context_.activeView();
    QLineEdit* const box = context_.toolbar.edPage;
    // Without pages the upper bound of the clamp below would be under its lower bound of 1, which
    // std::clamp doesn't allow.
    if (view == nullptr || view->pageCount() <= 0) {
        restorePageBox();
        return;
    }
    const std::optional<long long> number = typedPageNumber(box->text());
    if (!number) {
        // A short word beside the box, never a box of its own: the member simply types again.
        QToolTip::showText(box->mapToGlobal(QPoint(0, box->height())),
                           QString::fromLatin1(kNotANumberText).arg(view->pageCount()), box);
        restorePageBox();
        box->selectAll();
        return;
    }
    // Out of range goes to the nearest page.
    const long long page = std::clamp<long long>(*number, 1, view->pageCount());
    goToPage(static_cast<int>(page - 1));
    // Read back from the view after the turn, so the box shows where the member really is;
    // selecting it lets the next number typed replace it.
    restorePageBox();
    box->selectAll();
}

void ReaderNavigation::goToPage(int page) {
    if (PdfView* const view = context_.activeView()) {
        context_.showReader();
        // The page is an index from 0. The inner max keeps the upper bound from becoming -1 in a
        // document without pages.
        view->setPageIndex(std::clamp(page, 0, std::max(0, view->pageCount() - 1)));
        view->setFocus(Qt::OtherFocusReason);
    }
}

// Builds the hidden panel of a freshly loaded book and ties it to the view. The panel is a child
// of the tab, not of the view, so viewGone has to delete it when only the view goes.
void ReaderNavigation::bookOpened(PdfView* view, QWidget* tab) {
    auto* const panel = new ReaderSidePanel(tab);
    panel->hide();
    if (auto* const row = qobject_cast<QBoxLayout*>(tab->layout())) {
        row->insertWidget(0, panel);
    }
    Side& side = sides_[view];
    side.panel = panel;
    // As a child of the panel, the timer can't fire once the panel is deleted.
    side.hitsDelay = new QTimer(panel);
    side.hitsDelay->setSingleShot(true);
    side.hitsDelay->setInterval(kHitsDelayMilliseconds);
    // The word is read when the pause ends, not when it began, so the list is made for the latest
    // text.
    connect(side.hitsDelay, &QTimer::timeout, this, [this, view] {
        if (Side* const found = sideOf(view)) {
            listHits(view, *found, context_.toolbar.edSearch->text());
        }
    });
    const auto turnTo = [this, view](int page) {
        if (sideOf(view) != nullptr) {
            view->setPageIndex(page);
            view->setFocus(Qt::OtherFocusReason);
        }
    };
    connect(&panel->outline(), &OutlineView::pageChosen, this, turnTo);
    connect(panel, &ReaderSidePanel::bookmarkChosen, this, turnTo);
    connect(&panel->hits(), &SearchHitsView::hitChosen, this,
            [this, view](int page, int occurrence) { goToHit(view, page, occurrence); });
    connect(view, &PdfView::pageChanged, this, [this, view](int) { pageShown(view); });
    // The outline is read once the first page is on screen, so that it never holds it up.
    if (view->hasPainted()) {
        readOutline(view, side);
    } else {
        connect(view, &PdfView::firstPainted, this, [this, view] {
            // The test for outlineReading keeps a repeated signal from starting a second reading.
            if (Side* const found = sideOf(view); found != nullptr && !found->outlineReading) {
                readOutline(view, *found);
            }
        });
    }
    // QObject emits this from its own destructor, when the PdfView part no longer exists. viewGone
    // may therefore use the pointer only as a key into sides_ and must not call the view.
    connect(view, &QObject::destroyed, this, [this, view] { viewGone(view); });
    // The tab came to the front before its book was loaded: the button follows it now.
    activeTabChanged();
}

// Null for a view without a Side and also for one whose panel has been deleted along with its tab,
// so callers may use the panel of what they get without a further check.
ReaderNavigation::Side* ReaderNavigation::sideOf(const PdfView* view) {
    const auto found = sides_.find(view);
    return found == sides_.end() || found->second.panel.isNull() ? nullptr : &found->second;
}

ReaderSidePanel* ReaderNavigation::sidePanelOf(const PdfView* view) const {
    const auto found = sides_.find(view);
    return found == sides_.end() ? nullptr : found->second.panel.data();
}

void ReaderNavigation::viewGone(const PdfView* view) {
    const auto found = sides_.find(view);
    if (found == sides_.end()) {
        return;
    }
    // Nothing of the closed book acts any more: the list's worker is stopped first.
    found->second.hits.reset();
    // The flag exists only once a reading was asked for. Clearing it spares a reading still
    // waiting in the pool; one already running goes on to its end, but its watcher is deleted with
    // the panel and nobody hears the result.
    if (found->second.outlineWanted) {
        found->second.outlineWanted->store(false);
    }
    // The panel goes with its view, at once: no choice of it acts after its book is closed.
    const QPointer<ReaderSidePanel> panel = found->second.panel;
    // The Side is erased before its panel is deleted, so whatever the deletion sets off finds no
    // book here. The pointer is copied first because the erase destroys the one in the Side; it is
    // null if the tab has already deleted the panel.
    sides_.erase(found);
    delete panel.data();
    activeTabChanged();
}

void ReaderNavigation::toggleSidePanel() {
    PdfView* const view = context_.activeView();
    const Side* const side = sideOf(view);
    showSidePanel(side != nullptr && side->panel->isHidden());
}

void ReaderNavigation::showSidePanel(bool shown) {
    PdfView* const view = context_.activeView();
    Side* const side = sideOf(view);
    if (side == nullptr) {
        // The click has already checked the button, which must be undone when there is no book to
        // show a panel for.
        context_.toolbar.btnNavigationPanel->setChecked(false);
        return;
    }
    if (shown) {
        openPanel(view, *side);
    } else {
        side->panel->hide();
        view->setFocus(Qt::OtherFocusReason);
    }
    // setChecked emits toggled but not clicked, so this doesn't call showSidePanel again.
    context_.toolbar.btnNavigationPanel->setChecked(shown);
}

// Reads the outline on the pool's thread and hands it to the panel through a watcher, whose
// finished slot runs back on this object's thread. The slot is connected before setFuture, so even
// a reading that ends at once is noticed.
void ReaderNavigation::readOutline(PdfView* view, Side& side) {
    auto* const reading = new QFutureWatcher<BookOutline>(side.panel);
    side.outlineReading = reading;
    connect(reading, &QFutureWatcher<BookOutline>::finished, this, [this, view, reading] {
        Side* const found = sideOf(view);
        // Only the watcher last stored for the book may deliver, and only while the book still has
        // its panel.
        if (found == nullptr || found->outlineReading != reading) {
            return;
        }
        found->outline = reading->result();
        found->panel->outline().setOutline(*found->outline);
        found->panel->outline().markPage(view->pageIndex());
    });
    side.outlineWanted = std::make_shared<std::atomic<bool>>(true);
    // The bytes are shared, not copied; the reading never touches the view's document.
    reading->setFuture(QtConcurrent::run(
        &outlineReader(), [bytes = view->documentBytes(), wanted = side.outlineWanted] {
            // The flag is looked at once, when the task's turn comes: a book closed while waiting
            // behind another one's outline costs no reading. The task shares ownership of the
            // flag, so it can test it after the Side is gone.
            return wanted->load() ? BookOutline::read(bytes) : BookOutline();
        }));
}

// Catches up on what was left undone while the panel was hidden, before showing it;
// searchWordEdited, for one, ignores typing during that time.
void ReaderNavigation::openPanel(PdfView* view, Side& side) {
    refreshBookmarks(view);
    if (side.outline) {
        side.panel->outline().markPage(view->pageIndex());
    }
    const QString word = context_.toolbar.edSearch->text();
    // Both sides are trimmed, so "cat " after "cat" keeps the list that is already there.
    if (word.trimmed() != side.hitsWord) {
        listHits(view, side, word);
    }
    side.panel->show();
}

void ReaderNavigation::activeTabChanged() {
    const Side* const side = sideOf(context_.activeView());
    context_.toolbar.btnNavigationPanel->setEnabled(side != nullptr);
    // isHidden tells whether the panel itself was closed. isVisible would also be false for an
    // open panel whose window or tab isn't on screen.
    context_.toolbar.btnNavigationPanel->setChecked(side != nullptr && !side->panel->isHidden());
    emit activeBookChanged();
}

void ReaderNavigation::pageShown(PdfView* view) {
    Side* const side = sideOf(view);
    if (side == nullptr) {
        return;
    }
    if (side->outline) {
        side->panel->outline().markPage(view->pageIndex());
    }
    refreshBookmarks(view);
    // A page can turn in a tab behind the front one. Its panel is updated, but the signal concerns
    // only the active book.
    if (view == context_.activeView()) {
        emit activeBookChanged();
    }
}

void ReaderNavigation::refreshBookmarks(PdfView* view) {
    Side* const side = sideOf(view);
    const std::optional<NavigationContext::Book> book = context_.bookOf(view);
    if (side == nullptr || !book) {
        return;
    }
    // A book without a journal shows an empty list. When the book isn't known at all, the panel
    // keeps what it had.
    side->panel->setBookmarks(
        book->journal ? book->journal->bookmarks(book->id_konten) : std::vector<Bookmark>{},
        view->pageIndex());
}

std::optional<ReaderNavigation::ShownBook> ReaderNavigation::shownBook() const {
    PdfView* const view = context_.activeView();
    const std::optional<NavigationContext::Book> book = context_.bookOf(view);
    if (!book) {
        return std::nullopt;
    }
    return ShownBook{book->title, view->pageIndex()};
}

// The places in this list are the indexes that removeBookmark takes, since both read the same list
// from the journal. A caller that sorts or filters it has to map its choice back.
std::vector<Bookmark> ReaderNavigation::activeBookmarks() const {
    const std::optional<NavigationContext::Book> book = context_.bookOf(context_.activeView());
    if (!book || !book->journal) {
        return {};
    }
    return book->journal->bookmarks(book->id_konten);
}

// Reads the book's whole list, appends to it and writes it back. A blank title becomes the page
// number as the member sees it: index 6 is stored as "7". Nothing here stops a second bookmark on
// the same page.
void ReaderNavigation::addBookmark(const QString& title) {
    PdfView* const view = context_.activeView();
    const std::optional<NavigationContext::Book> book = context_.bookOf(view);
    if (view == nullptr || !book || !book->journal) {
        return;
    }
    const QString trimmed = title.trimmed();
    std::vector<Bookmark> bookmarks = book->journal->bookmarks(book->id_konten);
    bookmarks.push_back(
        {view->pageIndex(),
         (trimmed.isEmpty() ? QString::number(view->pageIndex() + 1) : trimmed).toStdString()});
    book->journal->setBookmarks(book->id_konten, std::move(bookmarks));
    refreshBookmarks(view);
    emit activeBookChanged();
}

void ReaderNavigation::removeBookmark(int index) {
    PdfView* const view = context_.activeView();
    const std::optional<NavigationContext::Book> book = context_.bookOf(view);
    if (view == nullptr || !book || !book->journal) {
        return;
    }
    std::vector<Bookmark> bookmarks = book->journal->bookmarks(book->id_konten);
    // An index outside the journal's present list, such as one chosen before the list became
    // shorter, removes nothing.
    if (index < 0 || index >= static_cast<int>(bookmarks.size())) {
        return;
    }
    bookmarks.erase(bookmarks.begin() + index);
    book->journal->setBookmarks(book->id_konten, std::move(bookmarks));
    refreshBookmarks(view);
    emit activeBookChanged();
}

// An emptied box clears the list at once, while a new word waits for the pause, so that a search
// isn't started for each letter.
void ReaderNavigation::searchWordEdited(const QString& word) {
    PdfView* const view = context_.activeView();
    Side* const side = sideOf(view);
    if (side == nullptr || side->panel->isHidden()) {
        return;  // listed when the panel opens
    }
    if (word.trimmed().isEmpty()) {
        side->hitsDelay->stop();
        listHits(view, *side, {});
    } else if (word.trimmed() != side->hitsWord) {
        side->hitsDelay->start();
    } else {
        // The member is back at the word already listed: "cat", "cats" and "cat" again within 300
        // ms cancels the pending search and keeps the hits.
        side->hitsDelay->stop();
    }
}

// Replaces the hit list with one for the given word. The old worker must be gone before hitsWord
// changes and the list restarts, or its hits would be appended under the new word.
void ReaderNavigation::listHits(PdfView* view, Side& side, const QString& word) {
    side.hitsDelay->stop();
    side.hits.reset();  // stopped and joined: nothing of the old word arrives after this
    side.hitsWord = word.trimmed();
    SearchHitsView& list = side.panel->hits();
    if (side.hitsWord.isEmpty()) {
        list.clear();
        return;
    }
    const std::shared_ptr<const PageTexts> texts = context_.pageTexts(view);
    if (!texts) {
        list.clear();
        return;
    }
    list.start(side.hitsWord);
    side.hits = std::make_unique<SearchHitList>(texts, side.hitsWord);
    // Only for the connections below; side.hits stays the owner, and resetting it also ends them.
    SearchHitList* const hits = side.hits.get();
    connect(hits, &SearchHitList::hitsFound, &list, &SearchHitsView::append);
    connect(hits, &SearchHitList::finished, &list, &SearchHitsView::finish);
    connect(hits, &SearchHitList::failed, &list, &SearchHitsView::fail);
}

// Turns to the hit's page, marks the word and scrolls to the chosen place. It uses hitsWord rather
// than the search box, which may already hold a newer word whose hits aren't listed yet.
void ReaderNavigation::goToHit(PdfView* view, int page, int occurrence) {
    const Side* const side = sideOf(view);
    if (side == nullptr) {
        return;
    }
    view->setPageIndex(page);
    view->highlightText(side->hitsWord);
    const QVector<TextRange> words = findWholeWords(view->pageText(page), side->hitsWord);
    // The occurrence counts whole-word matches on the page from 0, so 2 means the third. If the
    // page yields fewer, or no rectangle for that one, the member still lands on the page.
    if (occurrence >= 0 && occurrence < words.size()) {
        const TextRange& word = words[occurrence];
        if (const QVector<PageRect> rects = view->textRects(word.start, word.length);
            !rects.isEmpty()) {
            view->scrollToShow(rects.front());
        }
    }
    view->setFocus(Qt::OtherFocusReason);
}

}  // namespace library
