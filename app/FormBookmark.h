#pragma once

#include <QString>
#include <QWidget>
#include <vector>

#include "reader/bookdata/ReadingJournal.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace library {

// The bookmark window: the bookmarks of the book in front of the reader, a title to add one,
// and opening or deleting the selected one. It knows no reader: it shows what it is given and
// asks by signals.
class TFormBookmark final : public QWidget {
    Q_OBJECT
public:
    explicit TFormBookmark(QWidget* parent = nullptr);

    // What the window shows: the book in front of the reader (its current page 0-based, as the
    // view counts), or none.
    void showBook(const QString& bookTitle, int currentPage, const std::vector<Bookmark>& marks);
    void showNoBook();

signals:
    void addRequested(const QString& title);
    void openRequested(int page);
    void deleteRequested(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void requestAdd();
    void requestOpen();
    void requestDelete();
    void followPage(int currentPage);
    int selectedRow() const;
    void updateButtons();

    QLabel* book_ = nullptr;
    QLineEdit* title_ = nullptr;
    QPushButton* add_ = nullptr;
    QListWidget* list_ = nullptr;
    QPushButton* open_ = nullptr;
    QPushButton* delete_ = nullptr;

    bool hasBook_ = false;
    QString bookTitle_;
    int currentPage_ = -1;
    // The member typed a title since the edit last showed the page number.
    bool typed_ = false;
};

}  // namespace library
