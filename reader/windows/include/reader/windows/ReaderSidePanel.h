#pragma once

#include <QWidget>
#include <vector>

#include "reader/bookdata/ReadingJournal.h"

class QLabel;
class QListWidget;
class QTabWidget;

namespace library {

class OutlineView;
class SearchHitsView;

// The side panel beside a book's page: the book's own contents, the member's bookmarks and every
// hit of the search word. Each book's tab has one, closed until the member opens it; it only shows
// and reports choices, the reader fills it.
class ReaderSidePanel final : public QWidget {
    Q_OBJECT
public:
    enum class Sheet { Contents = 0, Bookmarks = 1, Hits = 2 };
    static constexpr int kWidth = 280;

    explicit ReaderSidePanel(QWidget* parent = nullptr);

    OutlineView& outline() const noexcept { return *outline_; }
    SearchHitsView& hits() const noexcept { return *hits_; }

    // The book's bookmarks, in the order they were added; the row of `shownPage`'s bookmark, if
    // any, is marked.
    void setBookmarks(const std::vector<Bookmark>& bookmarks, int shownPage);

    Sheet sheet() const;
    void showSheet(Sheet sheet);

signals:
    void bookmarkChosen(int page);
    // The member turned to another sheet of the panel.
    void sheetShown(ReaderSidePanel::Sheet sheet);

private:
    QTabWidget* sheets_ = nullptr;
    OutlineView* outline_ = nullptr;
    QListWidget* bookmarkList_ = nullptr;
    QLabel* noBookmarks_ = nullptr;
    SearchHitsView* hits_ = nullptr;
    std::vector<Bookmark> bookmarks_;
};

}  // namespace library
