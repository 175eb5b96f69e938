/*
 * Shows a book's table of contents as a tree with page numbers and reports the page a reader
 * picks. setOutline hands a copy of the outline to OutlineModel, which numbers its entries as
 * nodes so the tree can ask for rows, parents and texts. A click or Enter goes through choose to
 * pageChosen; markPage works the other way and selects the entry for the page on show. Pages count
 * from 0 in the code and from 1 on screen.
 */
#include "reader/windows/OutlineView.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

namespace library {

namespace {
constexpr int kTitleColumn = 0;
constexpr int kPageColumn = 1;
}  // namespace

// A read-only model straight over the outline's entries: nothing is copied into items, so a
// manual's thousands of entries open at once. Each entry is a node; an index's id is its node.
class OutlineModel final : public QAbstractItemModel {
public:
    // Node 0 must exist from the start: the view asks for the row count of an invalid index, and
    // nodeOf maps that to 0.
    OutlineModel() { nodes_.push_back({}); }

    void reset(BookOutline outline) {
        beginResetModel();
        // In place before add() runs, as the nodes point into outline_'s own entries. Indexes
        // handed out earlier carry old node numbers, so the change stands between beginResetModel
        // and endResetModel.
        outline_ = std::move(outline);
        nodes_.clear();
        nodes_.reserve(static_cast<std::size_t>(outline_.size()) + 1);
        nodes_.push_back({});  // the invisible root
        add(0, outline_.entries());
        endResetModel();
    }

    const BookOutline& outline() const { return outline_; }

    QModelIndex indexOfPath(const std::vector<int>& path) const {
        // Starts at the root and takes one row per level; an empty path gives the invalid index.
        QModelIndex index;
        for (const int row : path) {
            index = this->index(row, kTitleColumn, index);
        }
        return index;
    }

    const OutlineEntry* entryOf(const QModelIndex& index) const {
        return index.isValid() ? nodes_[index.internalId()].entry : nullptr;
    }

    QModelIndex index(int row, int column, const QModelIndex& parent) const override {
        const Node& node = nodes_[nodeOf(parent)];
        if (row < 0 || static_cast<std::size_t>(row) >= node.children.size() || column < 0 ||
            column > kPageColumn) {
            return {};
        }
        return createIndex(row, column, static_cast<quintptr>(node.children[row]));
    }

    QModelIndex parent(const QModelIndex& child) const override {
        if (!child.isValid()) {
            return {};
        }
        const int parent = nodes_[child.internalId()].parent;
        // Node 0 is the root, which Qt knows as the invalid index, so top-level entries report no
        // parent.
        if (parent <= 0) {
            return {};
        }
        return createIndex(nodes_[parent].row, kTitleColumn, static_cast<quintptr>(parent));
    }

    int rowCount(const QModelIndex& parent) const override {
        // By Qt's convention children hang under the first column, so a page cell has none.
        if (parent.column() > kTitleColumn) {
            return 0;
        }
        return static_cast<int>(nodes_[nodeOf(parent)].children.size());
    }

    int columnCount(const QModelIndex&) const override { return 2; }

    QVariant data(const QModelIndex& index, int role) const override {
        const OutlineEntry* entry = entryOf(index);
        if (entry == nullptr) {
            return {};
        }
        if (index.column() == kTitleColumn &&
            (role == Qt::DisplayRole || role == Qt::ToolTipRole)) {
            return entry->title;
        }
        // An entry with a negative page has no target and shows a blank cell; page 0 shows as 1.
        if (index.column() == kPageColumn && role == Qt::DisplayRole && entry->page >= 0) {
            return QString::number(entry->page + 1);
        }
        if (index.column() == kPageColumn && role == Qt::TextAlignmentRole) {
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        }
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

private:
    struct Node {
        const OutlineEntry* entry = nullptr;
        int parent = -1;
        int row = 0;
        std::vector<int> children;
    };

    std::size_t nodeOf(const QModelIndex& index) const {
        return index.isValid() ? index.internalId() : 0;
    }

    // Numbers the entries depth first: A with a child A1, then B, become nodes 1, 2 and 3, and the
    // root's children are 1 and 3.
    void add(int parent, const std::vector<OutlineEntry>& entries) {
        for (std::size_t row = 0; row < entries.size(); ++row) {
            const int node = static_cast<int>(nodes_.size());
            nodes_.push_back({&entries[row], parent, static_cast<int>(row), {}});
            // By number, not by a kept reference: push_back may move the nodes.
            nodes_[static_cast<std::size_t>(parent)].children.push_back(node);
            add(node, entries[row].children);
        }
    }

    BookOutline outline_;
    std::vector<Node> nodes_;  // the root first, then the entries depth first
};

OutlineView::OutlineView(QWidget* parent)
    : QWidget(parent),
      model_(std::make_unique<OutlineModel>()),
      tree_(new QTreeView(this)),
      notice_(new QLabel(QString::fromUtf8(kNoOutlineText), this)) {
    setObjectName(QStringLiteral("outlineView"));
    setAccessibleName(QStringLiteral("Daftar Isi"));

    tree_->setObjectName(QStringLiteral("outlineTree"));
    tree_->setAccessibleName(QStringLiteral("Daftar Isi"));
    tree_->setModel(model_.get());
    tree_->setHeaderHidden(true);
    tree_->setUniformRowHeights(true);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree_->setTextElideMode(Qt::ElideRight);
    tree_->header()->setStretchLastSection(false);
    tree_->header()->setSectionResizeMode(kTitleColumn, QHeaderView::Stretch);
    tree_->header()->setSectionResizeMode(kPageColumn, QHeaderView::Fixed);
    // Lets eventFilter see the tree's keys before the tree does.
    tree_->installEventFilter(this);
    connect(tree_, &QTreeView::clicked, this, &OutlineView::choose);

    notice_->setObjectName(QStringLiteral("outlineNotice"));
    notice_->setWordWrap(true);
    notice_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    notice_->setMargin(12);
    notice_->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tree_);
    layout->addWidget(notice_);
}

OutlineView::~OutlineView() {
    tree_->setModel(nullptr);  // the model goes first, the tree with the widget after it
}

void OutlineView::setOutline(const BookOutline& outline) {
    model_->reset(outline);
    // The page column as wide as the widest number in it, measured once rather than per row.
    int lastPage = 0;
    const auto widest = [&](const auto& self, const std::vector<OutlineEntry>& entries) -> void {
        for (const auto& entry : entries) {
            // A page of -1 counts as 0 here and widens nothing; a last page of 411 is measured as
            // "412".
            lastPage = std::max(lastPage, entry.page + 1);
            self(self, entry.children);
        }
    };
    widest(widest, outline.entries());
    tree_->header()->resizeSection(
        kPageColumn, tree_->fontMetrics().horizontalAdvance(QString::number(lastPage)) + 12);
    // Either the tree or the notice is shown, never both.
    tree_->setVisible(!outline.empty());
    notice_->setVisible(outline.empty());
}

void OutlineView::markPage(int page) {
    const QModelIndex index = model_->indexOfPath(model_->outline().pathForPage(page));
    if (!index.isValid()) {
        // No entry for this page: the old mark is removed rather than left on another chapter.
        tree_->selectionModel()->clear();
        return;
    }
    // An entry inside a closed branch is not visible, so its ancestors are opened first.
    for (QModelIndex above = index.parent(); above.isValid(); above = above.parent()) {
        tree_->expand(above);
    }
    // choose hangs on clicks and Enter, not on the selection, so marking a page does not emit
    // pageChosen back.
    tree_->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    tree_->scrollTo(index);
}

void OutlineView::clear() {
    // No book, as opposed to a book without an outline: the tree is empty and the notice stays
    // hidden.
    model_->reset({});
    tree_->show();
    notice_->hide();
}

void OutlineView::choose(const QModelIndex& index) {
    const OutlineEntry* entry = model_->entryOf(index);
    if (entry != nullptr && entry->page >= 0) {
        emit pageChosen(entry->page);
    }
}

bool OutlineView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tree_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            choose(tree_->currentIndex());
            // Handled here, so the tree does not act on the key as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace library
