#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "reader/bookdata/BookOutline.h"
#include "reader/bookdata/ReadingJournal.h"

class QTimer;
template <typename T>
class QFutureWatcher;

namespace library {

class PageTexts;
class PdfView;
class ReaderSidePanel;
class SearchHitList;
struct ReaderToolbar;

// What finding one's way in a book needs of the reader.
struct NavigationContext {
    ReaderToolbar& toolbar;
    std::function<PdfView*()> activeView;
    std::function<std::shared_ptr<const PageTexts>(const PdfView*)> pageTexts;
    // The book in the view and the journal of its loan's member (null when there is none).
    struct Book {
        std::string id_konten;
        QString title;
        std::shared_ptr<ReadingJournal> journal;
    };
    std::function<std::optional<Book>(const PdfView*)> bookOf;
    // Brings the reader to the front of the main window (a bookmark opened from its window).
    std::function<void()> showReader;
};

// Finding one's way in an open book: a page typed into the page box, and each tab's side panel
// with the book's own contents, the member's bookmarks and every hit of the search word. Each
// book's panel lives in its tab beside its view and goes with the view, so a tab keeps its own
// panel, contents position and hit list.
class ReaderNavigation final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kNotANumberText = "Ketik nomor halaman: 1 sampai %1";

    explicit ReaderNavigation(NavigationContext context);
    ~ReaderNavigation() override;

    // A book has been loaded into this view of this tab: its panel is made, closed.
    void bookOpened(PdfView* view, QWidget* tab);

    // The page box: Enter turns to the number typed; Escape or leaving the box puts back the page.
    void goToTypedPage();
    void restorePageBox();
    // The active tab's panel opens (or closes); the toolbar button follows.
    void toggleSidePanel();
    void showSidePanel(bool shown);
    // The tab in front changed: the toolbar button shows its panel's state.
    void activeTabChanged();

    // The panel of the view, while its book is open.
    ReaderSidePanel* sidePanelOf(const PdfView* view) const;

    // The book in front and its page, when there is one.
    struct ShownBook {
        QString title;
        int page = 0;
    };
    std::optional<ShownBook> shownBook() const;
    // The bookmarks of the book in front.
    std::vector<Bookmark> activeBookmarks() const;
    void addBookmark(const QString& title);
    void removeBookmark(int index);
    void goToPage(int page);

signals:
    // The book in front, its page or its bookmarks changed (or no book is in front any more).
    void activeBookChanged();
    // The member asked for the bookmark window.
    void bookmarkWindowAsked();

private:
    struct Side {
        QPointer<ReaderSidePanel> panel;
        std::optional<BookOutline> outline;
        // The outline being read off the main thread, from the book's first paint on; owned by
        // the panel, so a book closed meanwhile drops the result.
        QFutureWatcher<BookOutline>* outlineReading = nullptr;
        // False once the book is closed: a reading whose turn has not come is skipped.
        std::shared_ptr<std::atomic<bool>> outlineWanted;
        std::unique_ptr<SearchHitList> hits;
        QString hitsWord;  // the word the list is for; empty when it is empty
        QTimer* hitsDelay = nullptr;
    };

    Side* sideOf(const PdfView* view);
    void openPanel(PdfView* view, Side& side);
    void readOutline(PdfView* view, Side& side);
    void pageShown(PdfView* view);
    void refreshBookmarks(PdfView* view);
    void searchWordEdited(const QString& word);
    void listHits(PdfView* view, Side& side, const QString& word);
    void goToHit(PdfView* view, int page, int occurrence);
    void viewGone(const PdfView* view);
    bool eventFilter(QObject* watched, QEvent* event) override;

    NavigationContext context_;
    std::map<const PdfView*, Side> sides_;
};

}  // namespace library
