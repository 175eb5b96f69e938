#pragma once

#include <QWidget>
#include <memory>

#include "reader/bookdata/BookOutline.h"

class QLabel;
class QModelIndex;
class QTreeView;

namespace library {

class OutlineModel;

// The book's own outline as a tree for the side panel: the title of each entry and the page it
// leads to, as members count pages. A click or Enter on an entry with a target asks for its page;
// the entry of the page shown is marked. A book without an outline says so instead.
class OutlineView final : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kNoOutlineText = "Buku ini tidak memiliki daftar isi.";

    explicit OutlineView(QWidget* parent = nullptr);
    ~OutlineView() override;

    // Shows the outline, all entries folded; an empty one shows the notice instead.
    void setOutline(const BookOutline& outline);
    // Selects the entry of the page (0-based) and scrolls to it, unfolding the entries above
    // it; clears the selection when no entry belongs to the page. Never asks for a page.
    void markPage(int page);
    // No book: an empty tree and no notice.
    void clear();

    QTreeView* tree() const { return tree_; }
    QLabel* notice() const { return notice_; }

signals:
    void pageChosen(int page);  // 0-based

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choose(const QModelIndex& index);

    std::unique_ptr<OutlineModel> model_;
    QTreeView* tree_ = nullptr;
    QLabel* notice_ = nullptr;
};

}  // namespace library
