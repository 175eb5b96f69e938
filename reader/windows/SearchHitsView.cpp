/*
 * Shows search hits as a list that fills while the search still runs. The widget passes batches to
 * a list model, and a delegate paints rows straight from that model's hits rather than from the
 * text the model offers. A search begins with start, which empties the list, takes batches through
 * append, and ends in finish or fail, which change just the count line. Mouse clicks and Enter
 * meet in choose, which emits the hit's page and occurrence.
 */
#include "reader/windows/SearchHitsView.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>

namespace library {

// The hits in the order they were found; appended a batch at a time.
class SearchHitModel final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(hits_.size());
    }

    // The display text built here is not what the delegate paints; it serves other readers of the
    // model, such as accessibility tools.
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= hits_.size()) {
            return {};
        }
        const SearchHit& hit = hits_[index.row()];
        switch (role) {
            case Qt::DisplayRole:
            case Qt::AccessibleTextRole:
                return QStringLiteral("%1 %2").arg(pageLabel(hit), hit.context);
            case Qt::ToolTipRole:
                return hit.context;
            default:
                return {};
        }
    }

    void append(const QVector<SearchHit>& batch) {
        // An empty batch would give beginInsertRows a last row before its first, which Qt does not
        // allow.
        if (batch.isEmpty()) {
            return;
        }
        const int first = static_cast<int>(hits_.size());
        // The last row is inclusive: with 3 hits held and a batch of 2, the new rows are 3 to 4.
        beginInsertRows({}, first, first + static_cast<int>(batch.size()) - 1);
        hits_.append(batch);
        endInsertRows();
    }

    void clear() {
        beginResetModel();
        hits_.clear();
        endResetModel();
    }

    // The row must exist, since at() does not tolerate one out of range. The reference holds until
    // the next append or clear.
    const SearchHit& hit(int row) const { return hits_.at(row); }

    static QString pageLabel(const SearchHit& hit) {
        // Pages are counted from 0 in a hit, so page 0 reads "hal. 1".
        return QStringLiteral("hal. %1").arg(hit.page + 1);
    }

private:
    QVector<SearchHit> hits_;
};

namespace {

constexpr int kRowMargin = 4;

// The page in a column of its own, then the context with the word in bold: three runs of plain
// text, no document laid out per row.
class SearchHitDelegate final : public QStyledItemDelegate {
public:
    SearchHitDelegate(const SearchHitModel& model, QObject* parent)
        : QStyledItemDelegate(parent), model_(model) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem background = option;
        initStyleOption(&background, index);
        // initStyleOption has just filled in the display text. Clearing it lets the style draw the
        // background and selection without a second copy of the text under the runs painted below.
        background.text.clear();
        const QWidget* const widget = option.widget;
        QStyle* const style = widget != nullptr ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

        // The row indexes the source model directly, so a sorting or filtering proxy between model
        // and view would make this paint the wrong hit.
        const SearchHit& hit = model_.hit(index.row());
        painter->save();
        painter->setPen(option.palette.color(
            option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        QRect area = option.rect.adjusted(kRowMargin, 0, -kRowMargin, 0);
        const QFontMetrics plain(option.font);
        painter->setFont(option.font);
        // The width is measured from a four-digit sample, not from the row's own label, so the
        // contexts of all rows start at the same x; a wider label is elided.
        const int pageColumn = plain.horizontalAdvance(QStringLiteral("hal. 9999")) + kRowMargin;
        painter->drawText(area, Qt::AlignVCenter | Qt::AlignLeft,
                          plain.elidedText(SearchHitModel::pageLabel(hit), Qt::ElideRight,
                                           std::min(pageColumn, area.width())));
        // setLeft keeps the right edge, so the width shrinks and may reach zero or less in a
        // narrow list; drawContext then draws nothing.
        area.setLeft(area.left() + pageColumn + kRowMargin);
        drawContext(*painter, area, hit, option.font);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        const QFontMetrics metrics(option.font);
        return {metrics.horizontalAdvance(QLatin1Char('x')) * 40,
                metrics.height() + 2 * kRowMargin};
    }

private:
    // As much of the context as fits, the word kept in view: the text before it gets at most a
    // third of the room, cut from its start.
    static void drawContext(QPainter& painter, QRect area, const SearchHit& hit, QFont font) {
        const QString& context = hit.context;
        const QString before = context.left(hit.wordStart);
        const QString word = context.mid(hit.wordStart, hit.wordLength);
        const QString after = context.mid(hit.wordStart + hit.wordLength);
        const QFontMetrics plain(font);
        QFont boldFont = font;
        boldFont.setBold(true);
        const QFontMetrics bold(boldFont);
        const int room = area.width();
        const int wordWidth = bold.horizontalAdvance(word);
        const int total =
            plain.horizontalAdvance(before) + wordWidth + plain.horizontalAdvance(after);
        // With room 300, a word 60 wide and a total of 500, the text before gets at most (300 -
        // 60) / 3 = 80, leaving at least 160 for the text after. A word wider than the room would
        // make the width negative, hence the max.
        const QString shownBefore =
            total <= room
                ? before
                : plain.elidedText(before, Qt::ElideLeft, std::max(0, (room - wordWidth) / 3));
        // Draws one run and moves the left edge of area past it, so the calls must come in reading
        // order. Whatever no longer fits is elided at the right.
        const auto run = [&](const QString& text, const QFont& face, const QFontMetrics& metrics) {
            if (area.width() <= 0 || text.isEmpty()) {
                return;
            }
            const QString shown = metrics.elidedText(text, Qt::ElideRight, area.width());
            painter.setFont(face);
            painter.drawText(area, Qt::AlignVCenter | Qt::AlignLeft, shown);
            area.setLeft(area.left() + metrics.horizontalAdvance(shown));
        };
        run(shownBefore, font, plain);
        run(word, boldFont, bold);
        run(after, font, plain);
    }

    const SearchHitModel& model_;
};

}  // namespace

SearchHitsView::SearchHitsView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SearchHitsView"));
    setAccessibleName(QString::fromUtf8(kAccessibleName));
    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("lblSearchHitCount"));
    // The label also shows the searched word and failure reasons; as plain text, a word such as
    // "<b>" appears literally.
    count_->setTextFormat(Qt::PlainText);
    count_->setContentsMargins(kRowMargin, 2, kRowMargin, 2);
    count_->setVisible(false);
    layout->addWidget(count_);

    model_ = new SearchHitModel(this);
    list_ = new QListView(this);
    list_->setObjectName(QStringLiteral("lstSearchHits"));
    list_->setAccessibleName(QString::fromUtf8(kAccessibleName));
    list_->setModel(model_);
    // The view does not take ownership of a delegate, so list_ is made its parent to free it.
    list_->setItemDelegate(new SearchHitDelegate(*model_, list_));
    // The view may then take one row's size for all, which holds because sizeHint depends on the
    // font and not on the hit.
    list_->setUniformItemSizes(true);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->installEventFilter(this);
    layout->addWidget(list_, 1);

    connect(list_, &QListView::clicked, this,
            [this](const QModelIndex& index) { choose(index.row()); });
}

SearchHitsView::~SearchHitsView() = default;

void SearchHitsView::start(const QString& word) {
    word_ = word;
    model_->clear();
    showCount(QStringLiteral("Mencari\u2026"));
}

void SearchHitsView::append(const QVector<SearchHit>& batch, int pagesScanned, int pageCount) {
    // The rows go in first because the count is read back from the model: 40 held plus a batch of
    // 10 shows "50 hasil".
    model_->append(batch);
    showCount(QStringLiteral("%1 hasil (halaman %2/%3 dibaca)")
                  .arg(model_->rowCount())
                  .arg(pagesScanned)
                  .arg(pageCount));
}

// Unread pages are tested first: 0 hits with 2 unread pages gives "0 hasil (2 halaman tidak dapat
// dibaca)", not the "Tidak ada hasil" text.
void SearchHitsView::finish(int hitCount, int unreadPages) {
    if (unreadPages > 0) {
        showCount(QStringLiteral("%1 hasil (%2 halaman tidak dapat dibaca)")
                      .arg(hitCount)
                      .arg(unreadPages));
        return;
    }
    showCount(hitCount == 0 ? QStringLiteral("Tidak ada hasil untuk \u00AB%1\u00BB").arg(word_)
                            : QStringLiteral("%1 hasil").arg(hitCount));
}

// Hits already appended stay in the list and can still be chosen.
void SearchHitsView::fail(const QString& reason) {
    showCount(reason);
}

void SearchHitsView::clear() {
    word_.clear();
    model_->clear();
    count_->clear();
    count_->setVisible(false);
}

int SearchHitsView::hitCount() const {
    return model_->rowCount();
}

const SearchHit& SearchHitsView::hit(int row) const {
    return model_->hit(row);
}

QString SearchHitsView::countText() const {
    // isHidden reflects the label's own flag. isVisible would also be false while a parent is not
    // shown, and the text would be lost then.
    return count_->isHidden() ? QString() : count_->text();
}

bool SearchHitsView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && list_->currentIndex().isValid()) {
            choose(list_->currentIndex().row());
            // Returning true keeps the list from handling the key as well. Without a current row
            // the key passes on as usual.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SearchHitsView::choose(int row) {
    if (row < 0 || row >= model_->rowCount()) {
        return;
    }
    const SearchHit& hit = model_->hit(row);
    // Page and occurrence are passed by value, so a slot that empties the list does not disturb
    // them.
    emit hitChosen(hit.page, hit.occurrence);
}

void SearchHitsView::showCount(const QString& text) {
    count_->setText(text);
    count_->setVisible(true);
}

}  // namespace library
