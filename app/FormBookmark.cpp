/*
 * Shows the bookmarks of one book and turns clicks, Enter and the Delete key into signals,
 * changing no stored bookmark itself. The owner calls showBook with the title, page and marks, or
 * showNoBook, and both end in updateButtons. The request methods check hasBook_ before they emit.
 * The title edit starts as the current page number, and typed_ keeps followPage from overwriting
 * what the member has typed.
 */
#include "app/FormBookmark.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace library {

namespace {

// Holds the item's 0-based page, so opening a bookmark never has to parse the shown text.
constexpr int kPageRole = Qt::UserRole;

// The page as the member counts it, from 1.
QString pageNumber(int page) {
    return QString::number(page + 1);
}

template <typename Control>
Control* named(Control* control, const char* objectName, const QString& accessibleName) {
    control->setObjectName(QLatin1String(objectName));
    control->setAccessibleName(accessibleName);
    return control;
}

}  // namespace

TFormBookmark::TFormBookmark(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("FormBookmark"));
    setWindowTitle(QStringLiteral("Bookmark"));
    resize(399, 410);

    book_ = named(new QLabel(this), "bookmarkBook", QStringLiteral("Buku"));
    book_->setWordWrap(true);

    auto* const add = new QGroupBox(QStringLiteral("Tambah Bookmark"), this);
    add->setObjectName(QStringLiteral("addBookmarkGroup"));
    title_ = named(new QLineEdit(add), "bookmarkTitle", QStringLiteral("Judul Bookmark"));
    add_ = named(new QPushButton(QStringLiteral("Tambah"), add), "addBookmark",
                 QStringLiteral("Tambah Bookmark"));
    auto* const titleLabel = new QLabel(QStringLiteral("Judul Bookmark"), add);
    titleLabel->setBuddy(title_);
    auto* const addRow = new QHBoxLayout;
    addRow->addWidget(title_, 1);
    addRow->addWidget(add_);
    auto* const addLayout = new QVBoxLayout(add);
    addLayout->addWidget(titleLabel);
    addLayout->addLayout(addRow);

    list_ = named(new QListWidget(this), "bookmarkList", QStringLiteral("Daftar Bookmark"));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Key presses go to the focused list, not to this window, so eventFilter has to catch Delete
    // there.
    list_->installEventFilter(this);
    delete_ = named(new QPushButton(QStringLiteral("Hapus Bookmark"), this), "deleteBookmark",
                    QStringLiteral("Hapus Bookmark"));
    open_ = named(new QPushButton(QStringLiteral("Buka Bookmark"), this), "openBookmark",
                  QStringLiteral("Buka Bookmark"));
    auto* const listButtons = new QHBoxLayout;
    listButtons->addStretch(1);
    listButtons->addWidget(delete_);
    listButtons->addWidget(open_);

    auto* const layout = new QVBoxLayout(this);
    layout->addWidget(book_);
    layout->addWidget(add);
    layout->addWidget(list_, 1);
    layout->addLayout(listButtons);

    // textEdited fires on the member's edits but not on setText, so a page number written by
    // followPage never counts as typed.
    connect(title_, &QLineEdit::textEdited, this,
            // Emptied by the member: the page number may come back.
            [this](const QString& text) { typed_ = !text.isEmpty(); });
    connect(title_, &QLineEdit::returnPressed, this, &TFormBookmark::requestAdd);
    connect(add_, &QPushButton::clicked, this, &TFormBookmark::requestAdd);
    connect(open_, &QPushButton::clicked, this, &TFormBookmark::requestOpen);
    connect(delete_, &QPushButton::clicked, this, &TFormBookmark::requestDelete);
    connect(list_, &QListWidget::itemActivated, this, [this](const QListWidgetItem* item) {
        emit openRequested(item->data(kPageRole).toInt());
    });
    connect(list_, &QListWidget::itemSelectionChanged, this, &TFormBookmark::updateButtons);

    showNoBook();
}

void TFormBookmark::showBook(const QString& bookTitle, int currentPage,
                             const std::vector<Bookmark>& marks) {
    if (!hasBook_ || bookTitle != bookTitle_) {
        // A title typed for another book is not this book's.
        typed_ = false;
        // Page -1 differs from a real page, so followPage below writes the new book's page number
        // into the edit even if both books are on the same page.
        currentPage_ = -1;
    }
    hasBook_ = true;
    bookTitle_ = bookTitle;
    book_->setText(bookTitle);
    title_->setEnabled(true);
    add_->setEnabled(true);
    list_->setEnabled(true);
    followPage(currentPage);

    // Read before clear() drops the selection. The row is kept by position, not by bookmark: if
    // row 1 of rows 0 to 2 was deleted, the next mark has moved into row 1 and is selected; if row
    // 2 was deleted, two rows remain and none is selected.
    const int kept = selectedRow();
    list_->clear();
    for (const Bookmark& mark : marks) {
        auto* const item =
            new QListWidgetItem(QStringLiteral("%1 - hal. %2")
                                    .arg(QString::fromStdString(mark.title), pageNumber(mark.page)),
                                list_);
        item->setData(kPageRole, mark.page);
    }
    if (kept >= 0 && kept < list_->count()) {
        list_->setCurrentRow(kept);
    }
    updateButtons();
}

void TFormBookmark::showNoBook() {
    hasBook_ = false;
    bookTitle_.clear();
    currentPage_ = -1;
    typed_ = false;
    book_->setText(QStringLiteral("Tidak ada buku yang dibuka."));
    title_->clear();
    title_->setEnabled(false);
    add_->setEnabled(false);
    list_->clear();
    list_->setEnabled(false);
    updateButtons();
}

bool TFormBookmark::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress &&
        static_cast<const QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        requestDelete();
        // Swallowed even when nothing is selected, so the list never sees the key.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TFormBookmark::requestAdd() {
    if (!hasBook_) {
        return;
    }
    const QString typed = title_->text().trimmed();
    // Blank input falls back to the page number: three spaces on page 4 (0-based) add a bookmark
    // titled "5".
    const QString title = typed.isEmpty() ? pageNumber(currentPage_) : typed;
    // The next bookmark starts from the page number again.
    typed_ = false;
    title_->setText(pageNumber(currentPage_));
    // Sent last and from the local copy: the edit already shows the page number, and a showBook
    // called from the slot finds typed_ cleared.
    emit addRequested(title);
}

void TFormBookmark::requestOpen() {
    if (const int row = selectedRow(); hasBook_ && row >= 0) {
        emit openRequested(list_->item(row)->data(kPageRole).toInt());
    }
}

void TFormBookmark::requestDelete() {
    if (const int row = selectedRow(); hasBook_ && row >= 0) {
        // The row is also the index in the marks last given to showBook, since the list is filled
        // in that order and not sorted.
        emit deleteRequested(row);
    }
}

void TFormBookmark::followPage(int currentPage) {
    // The same page leaves the edit alone, so one the member has just emptied stays empty until
    // the page or the book changes or a bookmark is added.
    if (currentPage == currentPage_) {
        return;
    }
    currentPage_ = currentPage;
    if (!typed_) {
        title_->setText(pageNumber(currentPage));
    }
}

int TFormBookmark::selectedRow() const {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    return selected.isEmpty() ? -1 : list_->row(selected.first());
}

void TFormBookmark::updateButtons() {
    const bool chosen = hasBook_ && selectedRow() >= 0;
    open_->setEnabled(chosen);
    delete_->setEnabled(chosen);
}

}  // namespace library
