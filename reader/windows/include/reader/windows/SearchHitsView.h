#pragma once

#include <QString>
#include <QVector>
#include <QWidget>

#include "reader/bookdata/SearchHits.h"

class QLabel;
class QListView;

namespace library {

class SearchHitModel;

// Every hit of the search box's word: a count line over a list whose rows show the page and a
// line of context with the word in bold. Built for thousands of rows: appending a batch is one
// insertion, the rows are of one height and painted without a text document.
class SearchHitsView final : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kAccessibleName = "Hasil Pencarian";

    explicit SearchHitsView(QWidget* parent = nullptr);
    ~SearchHitsView() override;

    // Empties the list for a new word; the count line says it is searching.
    void start(const QString& word);
    void append(const QVector<SearchHit>& batch, int pagesScanned, int pageCount);
    // No hit claimed "none" while some page could not be read.
    void finish(int hitCount, int unreadPages = 0);
    void fail(const QString& reason);
    // Empty, the count line hidden: the box is empty.
    void clear();

    int hitCount() const;
    const SearchHit& hit(int row) const;
    QString countText() const;
    QListView* list() const { return list_; }

signals:
    // A row clicked, or Enter on the current one.
    void hitChosen(int page, int occurrence);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choose(int row);
    void showCount(const QString& text);

    QString word_;
    QLabel* count_;
    QListView* list_;
    SearchHitModel* model_;
};

}  // namespace library
