/*
 * Holds the reader's side panel: three tabs with the outline, the bookmarks and the search hits.
 * setBookmarks replaces the bookmark list, and a chosen row is looked up in bookmarks_ by its
 * number to emit bookmarkChosen with the page. The Sheet value is the tab index, in both
 * directions, so showSheet, sheet and sheetShown depend on the order in which the tabs are added.
 */
#include "reader/windows/ReaderSidePanel.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include "reader/windows/OutlineView.h"
#include "reader/windows/SearchHitsView.h"

namespace library {

namespace {

// Pages count from 0, so page 4 reads "hal. 5".
QString bookmarkRowText(const Bookmark& bookmark) {
    return QStringLiteral("%1 - hal. %2")
        .arg(QString::fromStdString(bookmark.title))
        .arg(bookmark.page + 1);
}

}  // namespace

ReaderSidePanel::ReaderSidePanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ReaderSidePanel"));
    setAccessibleName(QStringLiteral("Panel Navigasi"));
    setFixedWidth(kWidth);
    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    sheets_ = new QTabWidget(this);
    sheets_->setObjectName(QStringLiteral("SideSheets"));
    sheets_->setDocumentMode(true);
    layout->addWidget(sheets_);

    outline_ = new OutlineView(sheets_);
    sheets_->addTab(outline_, QStringLiteral("Daftar Isi"));

    auto* const bookmarkSheet = new QWidget(sheets_);
    auto* const bookmarkLayout = new QVBoxLayout(bookmarkSheet);
    bookmarkLayout->setContentsMargins(2, 2, 2, 2);
    noBookmarks_ =
        new QLabel(QStringLiteral("Belum ada bookmark. Tambahkan dengan tombol Bookmark (Ctrl+D)."),
                   bookmarkSheet);
    noBookmarks_->setObjectName(QStringLiteral("lblNoBookmarks"));
    noBookmarks_->setWordWrap(true);
    bookmarkList_ = new QListWidget(bookmarkSheet);
    bookmarkList_->setObjectName(QStringLiteral("SideBookmarkList"));
    bookmarkList_->setAccessibleName(QStringLiteral("Daftar Bookmark"));
    bookmarkList_->setUniformItemSizes(true);
    bookmarkLayout->addWidget(noBookmarks_);
    bookmarkLayout->addWidget(bookmarkList_, 1);
    sheets_->addTab(bookmarkSheet, QStringLiteral("Bookmark"));

    hits_ = new SearchHitsView(sheets_);
    sheets_->addTab(hits_, QStringLiteral("Hasil Cari"));

    // A click, or Enter on the row, goes to the bookmark.
    const auto choose = [this](const QListWidgetItem* item) {
        const int row = bookmarkList_->row(item);
        // row() gives -1 for an item not in the list; the test also keeps the lookup inside
        // bookmarks_.
        if (row >= 0 && row < static_cast<int>(bookmarks_.size())) {
            emit bookmarkChosen(bookmarks_[static_cast<std::size_t>(row)].page);
        }
    };
    connect(bookmarkList_, &QListWidget::itemClicked, this, choose);
    connect(bookmarkList_, &QListWidget::itemActivated, this, choose);
    // Connected after the tabs are added: the first addTab already changes the current index and
    // would emit sheetShown during construction.
    connect(sheets_, &QTabWidget::currentChanged, this,
            [this](int index) { emit sheetShown(static_cast<Sheet>(index)); });
    // Brings up the label for an empty list; no row exists yet for -1 to match.
    setBookmarks({}, -1);
}

void ReaderSidePanel::setBookmarks(const std::vector<Bookmark>& bookmarks, int shownPage) {
    // Stored in the order shown, since row n of the list stands for bookmarks_[n].
    bookmarks_ = bookmarks;
    // Keeps the list quiet while it is rebuilt, so no signal reaches a listener with half the rows
    // in place.
    const QSignalBlocker quiet(bookmarkList_);
    bookmarkList_->clear();
    for (const Bookmark& bookmark : bookmarks_) {
        auto* const item = new QListWidgetItem(bookmarkRowText(bookmark), bookmarkList_);
        if (bookmark.page == shownPage) {
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
        }
    }
    noBookmarks_->setVisible(bookmarks_.empty());
    bookmarkList_->setVisible(!bookmarks_.empty());
}

ReaderSidePanel::Sheet ReaderSidePanel::sheet() const {
    return static_cast<Sheet>(sheets_->currentIndex());
}

void ReaderSidePanel::showSheet(Sheet sheet) {
    sheets_->setCurrentIndex(static_cast<int>(sheet));
}

}  // namespace library
