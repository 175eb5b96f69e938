#include "reader/pageview/PdfView.h"

#include <QApplication>
#include <QBuffer>
#include <QFutureWatcher>
#include <QHash>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QRegion>
#include <QScrollBar>
#include <QStyle>
#include <QThreadPool>
#include <QWheelEvent>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <atomic>
#include <memory>

#include "reader/bookdata/PageBoxes.h"
#include "reader/bookdata/TextLines.h"
#include "reader/bookdata/WholeWords.h"
#include "reader/pageview/PageImages.h"

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace library {

namespace {

// The thread that reads the books' page boxes: one, below the client's own threads, since a long
// book's page tree takes it a second or more and the pages on screen come first.
QThreadPool& boxReader() {
    static QThreadPool* const pool = [] {
        auto* const threads = new QThreadPool(QCoreApplication::instance());
        threads->setMaxThreadCount(1);
        return threads;
    }();
    return *pool;
}

void yieldToTheClient() {
#ifdef Q_OS_LINUX
    // Per thread on Linux; the pool's one thread reads nothing else.
    thread_local const bool lowered =
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10) == 0;
    (void)lowered;
#endif
}

// Pixels one wheel line or arrow key scrolls.
constexpr int kLineStep = 20;

enum class Edge { Top, Bottom };

}  // namespace

class PdfView::Impl {
public:
    explicit Impl(PdfView* view)
        : q(view),
          vertical(new QScrollBar(Qt::Vertical, view)),
          horizontal(new QScrollBar(Qt::Horizontal, view)) {
        vertical->hide();
        horizontal->hide();
        vertical->setSingleStep(kLineStep);
        horizontal->setSingleStep(kLineStep);
        QObject::connect(vertical, &QScrollBar::valueChanged, q, [this] { q->update(); });
        QObject::connect(horizontal, &QScrollBar::valueChanged, q, [this] { q->update(); });
        QObject::connect(vertical, &QScrollBar::actionTriggered, q,
                         [this](int action) { onVerticalAction(action); });
    }

    PdfView* q;
    QScrollBar* vertical;    // owned by the view
    QScrollBar* horizontal;  // owned by the view

    QByteArray bytes;
    // Destroyed in reverse order: the page images (and their render thread) before the document,
    // the document before the buffer it reads.
    std::unique_ptr<QBuffer> buffer;
    std::unique_ptr<QPdfDocument> document;
    std::unique_ptr<PageImages> images;
    // Each page's rotation and visible box; none when they could not be read for every page. Read
    // on a thread of the pool from loading on: on a long book that takes longer than the first
    // render, which needs neither.
    mutable std::optional<PageBoxes> boxes;
    QFutureWatcher<PageBoxes>* boxesReading = nullptr;  // owned by the view
    std::shared_ptr<std::atomic<bool>> boxesWanted;     // false once the document is closed
    bool painting = false;
    bool painted = false;  // since the document was loaded

    int page = 0;
    ScaleMode mode = ScaleMode::Zoom;
    int zoom = 100;
    bool allowSelection = false;
    bool autoPage = false;
    std::function<void(QPainter&)> paintHook;

    TextSelection selection;
    QVector<PageRect> selectionRects;
    QVector<PageRect> marks;

    mutable QVector<QSizeF> pageSizes;  // points; empty until read
    mutable QHash<int, QString> texts;
    struct RangeKey {
        int page;
        int start;
        int length;
        friend bool operator==(const RangeKey&, const RangeKey&) = default;
        friend size_t qHash(const RangeKey& key, size_t seed) {
            return qHashMulti(seed, key.page, key.start, key.length);
        }
    };
    mutable QHash<RangeKey, QVector<PageRect>> rangeRects;

    bool neighboursAsked = false;

    // Pointer state of the left button.
    bool leftDown = false;
    bool dragged = false;
    bool selecting = false;
    bool doubleClickPress = false;
    QPoint pressPosition;
    QPointF pressOnPage;  // the press in the PDF library's text space

    bool ready() const {
        return document && document->status() == QPdfDocument::Status::Ready &&
               document->pageCount() > 0;
    }

    QSizeF pageSize(int index) const {
        if (pageSizes.size() != document->pageCount()) {
            pageSizes = QVector<QSizeF>(document->pageCount());
        }
        QSizeF& size = pageSizes[index];
        if (size.isEmpty()) {
            size = document->pagePointSize(index);
        }
        return size;
    }

    int barExtent() const {
        return q->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, q);
    }

    PageLayout layoutOf(int index) const {
        if (!ready()) {
            return {};
        }
        return layoutPage(pageSize(index), q->size(), barExtent(), mode, zoom);
    }

    QSize pixelSize(const PageLayout& layout) const {
        return (QSizeF(layout.content) * q->devicePixelRatioF()).toSize();
    }

    // The page's rotation and box, waiting for them unless told not to: a paint before they are
    // known draws the page upright and is drawn again once they are.
    PageBox pageBox(int index, bool wait) const {
        if (!boxes && boxesReading != nullptr) {
            if (!wait && !boxesReading->isFinished()) {
                return {};
            }
            boxesReading->waitForFinished();
            PageBoxes read = boxesReading->result();
            // Pages read apart from the library's would turn and shift the wrong ones.
            boxes = read.pageCount() == document->pageCount() ? std::move(read) : PageBoxes{};
        }
        return boxes ? boxes->page(index) : PageBox{};
    }

    void readBoxes() {
        boxesReading = new QFutureWatcher<PageBoxes>(q);
        QFutureWatcher<PageBoxes>* const reading = boxesReading;
        QObject::connect(reading, &QFutureWatcher<PageBoxes>::finished, q, [this, reading] {
            if (reading == boxesReading && ready()) {
                const bool drawnUpright = painted && !boxes;
                const PageBox shown = pageBox(page, true);
                if (drawnUpright &&
                    (shown.rotation != 0 || shown.visible.topLeft() != QPointF(0, 0))) {
                    q->update();
                }
            }
        });
        boxesWanted = std::make_shared<std::atomic<bool>>(true);
        reading->setFuture(QtConcurrent::run(&boxReader(), [bytes = bytes, wanted = boxesWanted] {
            yieldToTheClient();
            // A book closed before its turn came is not read.
            return wanted->load() ? PageBoxes(bytes) : PageBoxes();
        }));
    }

    void stopReadingBoxes() {
        if (boxesWanted) {
            boxesWanted->store(false);
            boxesWanted.reset();
        }
        if (boxesReading != nullptr) {
            boxesReading->disconnect();
            boxesReading->deleteLater();  // the reading ends in the pool; its result is dropped
            boxesReading = nullptr;
        }
        boxes.reset();
    }

    PageMapping mapping() const {
        if (!ready()) {
            return {};
        }
        const PageLayout layout = layoutOf(page);
        const QSizeF size = pageSize(page);
        // The library's size is the one it renders at; the file gives the turn and where the box
        // lies in user space.
        const PageBox shown = pageBox(page, !painting);
        return {pageOrigin(layout, {horizontal->value(), vertical->value()}),
                layout.scale,
                size.height(),
                size.width(),
                shown.rotation,
                shown.visible.topLeft()};
    }

    void updateScrollBars() {
        const PageLayout layout = layoutOf(page);
        const int extent = barExtent();
        const QSize area = q->size();
        vertical->setGeometry(area.width() - extent, 0, extent,
                              area.height() - (layout.horizontalBar ? extent : 0));
        horizontal->setGeometry(0, area.height() - extent,
                                area.width() - (layout.verticalBar ? extent : 0), extent);
        vertical->setRange(0, std::max(0, layout.content.height() - layout.viewport.height()));
        vertical->setPageStep(std::max(1, layout.viewport.height()));
        horizontal->setRange(0, std::max(0, layout.content.width() - layout.viewport.width()));
        horizontal->setPageStep(std::max(1, layout.viewport.width()));
        vertical->setVisible(layout.verticalBar);
        horizontal->setVisible(layout.horizontalBar);
    }

    void reset() {
        images.reset();
        document.reset();
        buffer.reset();
        bytes.clear();
        stopReadingBoxes();
        painted = false;
        page = 0;
        pageSizes.clear();
        texts.clear();
        rangeRects.clear();
        selection = {};
        selectionRects.clear();
        marks.clear();
        leftDown = dragged = selecting = false;
    }

    // Turns to the page (clamped) and shows it from the given edge; false when the page stayed.
    bool showPage(int index, Edge edge) {
        if (!ready()) {
            return false;
        }
        index = std::clamp(index, 0, document->pageCount() - 1);
        setSelection({});
        if (index == page) {
            return false;
        }
        page = index;
        marks.clear();
        selecting = false;
        updateScrollBars();
        vertical->setValue(edge == Edge::Top ? 0 : vertical->maximum());
        q->update();
        emit q->pageChanged(page);
        return true;
    }

    // Scrolls down by pixels (up when negative); with auto page change on, a scroll that finds the
    // page already at that edge turns the page instead.
    void scrollVertically(int pixels) {
        if (pixels == 0 || !ready()) {
            return;
        }
        if (autoPage && pixels > 0 && vertical->value() >= vertical->maximum() &&
            page + 1 < document->pageCount()) {
            showPage(page + 1, Edge::Top);
        } else if (autoPage && pixels < 0 && vertical->value() <= 0 && page > 0) {
            showPage(page - 1, Edge::Bottom);
        } else {
            vertical->setValue(vertical->value() + pixels);
        }
    }

    // The scroll bar pushed past its end by its arrows or its trough.
    void onVerticalAction(int action) {
        if (!autoPage || !ready()) {
            return;
        }
        const bool down = action == QAbstractSlider::SliderSingleStepAdd ||
                          action == QAbstractSlider::SliderPageStepAdd;
        const bool up = action == QAbstractSlider::SliderSingleStepSub ||
                        action == QAbstractSlider::SliderPageStepSub;
        if (down && vertical->value() >= vertical->maximum() && page + 1 < document->pageCount()) {
            showPage(page + 1, Edge::Top);
        } else if (up && vertical->value() <= 0 && page > 0) {
            showPage(page - 1, Edge::Bottom);
        }
    }

    QVector<PageRect> rectsOf(int start, int length) const {
        const RangeKey key{page, start, length};
        if (const auto found = rangeRects.constFind(key); found != rangeRects.cend()) {
            return *found;
        }
        const QPdfSelection characters = document->getSelectionAtIndex(page, start, length);
        const double height = pageSize(page).height();
        QVector<PageRect> rects;
        for (const QRectF& line : mergeGlyphsIntoLines(characters.bounds())) {
            rects.append(libraryToPage(line, height));
        }
        if (rangeRects.size() > 4096) {
            rangeRects.clear();
        }
        rangeRects.insert(key, rects);
        return rects;
    }

    void setSelection(TextSelection chosen) {
        if (chosen == selection) {
            return;
        }
        selection = chosen;
        selectionRects =
            chosen.length > 0 ? rectsOf(chosen.start, chosen.length) : QVector<PageRect>();
        q->update();
    }

    // getSelection between the press and the pointer; the drag keeps what it had while the
    // pointer is away from text.
    void selectByDrag(QPoint position) {
        const PageMapping map = mapping();
        const QPdfSelection found =
            document->getSelection(page, pressOnPage, map.toLibrary(position));
        if (!found.isValid() || found.endIndex() <= found.startIndex()) {
            return;
        }
        int start = found.startIndex();
        int end = found.endIndex();
        // The library leaves out the character under one end of the drag where the text runs
        // right to left: the character just outside the range is taken when an end is on it.
        const int count = q->charCount(page);
        const auto under = [&](int index, QPoint point) {
            const QVector<PageRect> glyph = rectsOf(index, 1);
            return std::any_of(glyph.begin(), glyph.end(), [&](const PageRect& box) {
                return map.toDeviceBox(box).contains(point);
            });
        };
        for (const QPoint point : {pressPosition, position}) {
            if (end < count && under(end, point)) {
                ++end;
            } else if (start > 0 && under(start - 1, point)) {
                --start;
            }
        }
        setSelection({start, end - start});
    }

    void press(QMouseEvent* event) {
        const QPoint position = event->position().toPoint();
        if (event->button() == Qt::LeftButton) {
            leftDown = true;
            dragged = false;
            pressPosition = position;
            selecting = allowSelection && ready();
            if (selecting) {
                pressOnPage = mapping().toLibrary(position);
                setSelection({});
            }
        }
        emit q->mouseDown(event->button(), event->modifiers(), event->buttons(), position.x(),
                          position.y());
    }

    void paint(QPainter& painter) {
        const PageLayout layout = layoutOf(page);
        const QRect client(QPoint(0, 0), ready() ? layout.viewport : q->size());
        painter.setClipRect(client);
        const QColor around = q->palette().color(QPalette::Mid);
        if (!ready()) {
            painter.fillRect(client, around);
            return;
        }
        const PageMapping map = mapping();
        const QRect target(map.origin, layout.content);
        for (const QRect& uncovered : QRegion(client).subtracted(target)) {
            painter.fillRect(uncovered, around);
        }
        const QImage image = images->show(page, pixelSize(layout), q->devicePixelRatioF());
        painter.drawImage(target, image);
        for (const PageRect& rect : selectionRects) {
            painter.fillRect(map.toDeviceBox(rect), selectionColour());
        }
        for (const PageRect& rect : marks) {
            painter.fillRect(map.toDeviceBox(rect), markColour());
        }
        if (paintHook) {
            painter.save();
            paintHook(painter);
            painter.restore();
        }
        // After the frame is on screen: asking for the neighbours reads their sizes, which waits
        // for a render in progress.
        if (!neighboursAsked) {
            neighboursAsked = true;
            QMetaObject::invokeMethod(
                q,
                [this] {
                    neighboursAsked = false;
                    renderNeighbours();
                },
                Qt::QueuedConnection);
        }
    }

    // The pages a turn is likely to show next, rendered on the render thread.
    void renderNeighbours() {
        if (!ready()) {
            return;
        }
        for (const int neighbour : {page + 1, page - 1}) {
            if (neighbour >= 0 && neighbour < document->pageCount()) {
                images->renderAhead(neighbour, pixelSize(layoutOf(neighbour)),
                                    q->devicePixelRatioF());
            }
        }
    }
};

PdfView::PdfView(QWidget* parent) : QWidget(parent), impl_(std::make_unique<Impl>(this)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

PdfView::~PdfView() = default;

bool PdfView::load(QByteArray bytes) {
    closeDocument();
    Impl& d = *impl_;
    d.bytes = std::move(bytes);
    d.buffer = std::make_unique<QBuffer>(&d.bytes);
    d.buffer->open(QIODevice::ReadOnly);
    d.document = std::make_unique<QPdfDocument>();
    d.document->load(d.buffer.get());
    if (!d.ready()) {
        d.reset();
        d.updateScrollBars();
        update();
        return false;
    }
    d.images = std::make_unique<PageImages>(*d.document);
    d.readBoxes();
    d.updateScrollBars();
    d.vertical->setValue(0);
    d.horizontal->setValue(0);
    update();
    return true;
}

void PdfView::closeDocument() {
    Impl& d = *impl_;
    if (d.document) {
        d.images.reset();
        d.document->close();
    }
    d.reset();
    d.updateScrollBars();
    update();
}

int PdfView::pageCount() const {
    return impl_->ready() ? impl_->document->pageCount() : 0;
}

int PdfView::pageIndex() const {
    return impl_->page;
}

void PdfView::setPageIndex(int index) {
    impl_->showPage(index, Edge::Top);
}

void PdfView::setScaleMode(ScaleMode mode, int zoomPercent) {
    impl_->mode = mode;
    impl_->zoom = std::max(1, zoomPercent);
    impl_->updateScrollBars();
    update();
}

PdfView::ScaleMode PdfView::scaleMode() const {
    return impl_->mode;
}

int PdfView::zoomPercent() const {
    return impl_->zoom;
}

double PdfView::scale() const {
    return impl_->mapping().scale;
}

void PdfView::setAllowUserTextSelection(bool allow) {
    impl_->allowSelection = allow;
    if (!allow) {
        impl_->selecting = false;
    }
}

bool PdfView::allowUserTextSelection() const {
    return impl_->allowSelection;
}

void PdfView::setAutoPageChange(bool on) {
    impl_->autoPage = on;
}

bool PdfView::autoPageChange() const {
    return impl_->autoPage;
}

QRect PdfView::pageRect() const {
    if (!impl_->ready()) {
        return {};
    }
    return {impl_->mapping().origin, impl_->layoutOf(impl_->page).content};
}

QPointF PdfView::deviceToPage(QPoint device) const {
    return impl_->mapping().toPage(device);
}

QPoint PdfView::pageToDevice(QPointF page) const {
    return impl_->mapping().toDevice(page).toPoint();
}

PageRect PdfView::deviceToPage(const QRect& device) const {
    return impl_->mapping().toPageRect(device);
}

QRect PdfView::pageToDevice(const PageRect& page) const {
    return impl_->mapping().toDeviceRect(page);
}

PageMapping PdfView::pageMapping() const {
    return impl_->mapping();
}

TextSelection PdfView::selection() const {
    return impl_->selection;
}

void PdfView::clearSelection() {
    impl_->setSelection({});
}

void PdfView::selectText(int start, int length) {
    if (!impl_->ready()) {
        return;
    }
    const int count = charCount(impl_->page);
    start = std::clamp(start, 0, count);
    length = std::clamp(length, 0, count - start);
    impl_->setSelection(length > 0 ? TextSelection{start, length} : TextSelection{});
}

QVector<PageRect> PdfView::textRects(int start, int length) const {
    if (!impl_->ready()) {
        return {};
    }
    const int count = charCount(impl_->page);
    start = std::clamp(start, 0, count);
    length = std::clamp(length, 0, count - start);
    if (length == 0) {
        return {};
    }
    return impl_->rectsOf(start, length);
}

int PdfView::charCount(int page) const {
    return static_cast<int>(pageText(page).size());
}

QString PdfView::pageText(int page) const {
    const Impl& d = *impl_;
    if (!d.ready() || page < 0 || page >= d.document->pageCount()) {
        return {};
    }
    if (const auto found = d.texts.constFind(page); found != d.texts.cend()) {
        return *found;
    }
    const QString text = d.document->getAllText(page).text();
    d.texts.insert(page, text);
    return text;
}

QString PdfView::pageText(int page, int start, int length) const {
    if (start < 0 || length <= 0) {
        return {};
    }
    return pageText(page).mid(start, length);
}

QString PdfView::textInRect(const QRect& device) const {
    const Impl& d = *impl_;
    if (!d.ready()) {
        return {};
    }
    // Just inside the corners, so that an edge shared with the next line down picks this one.
    const QRectF area = QRectF(device).normalized();
    const double inset = std::min({2.0, area.width() / 4, area.height() / 4});
    const PageMapping map = d.mapping();
    const QPointF first = map.toLibrary(area.topLeft() + QPointF(inset, inset));
    const QPointF second = map.toLibrary(area.bottomRight() - QPointF(inset, inset));
    // From the rectangle's top-left corner to its bottom-right one as the text runs, which on a
    // turned page are other corners on screen.
    const QPdfSelection found = d.document->getSelection(
        d.page, {std::min(first.x(), second.x()), std::min(first.y(), second.y())},
        {std::max(first.x(), second.x()), std::max(first.y(), second.y())});
    if (!found.isValid() || found.endIndex() <= found.startIndex()) {
        return {};
    }
    return pageText(d.page, found.startIndex(), found.endIndex() - found.startIndex());
}

void PdfView::highlightText(const QString& text) {
    Impl& d = *impl_;
    d.marks.clear();
    if (d.ready()) {
        for (const TextRange& word : findWholeWords(pageText(d.page), text)) {
            d.marks += d.rectsOf(word.start, word.length);
        }
    }
    update();
}

void PdfView::clearHighlight() {
    impl_->marks.clear();
    update();
}

QVector<PageRect> PdfView::highlightRects() const {
    return impl_->marks;
}

QColor PdfView::selectionColour() {
    return {0, 120, 215, 90};
}

QColor PdfView::markColour() {
    return {255, 190, 0, 110};
}

void PdfView::scrollToShow(const PageRect& rect) {
    Impl& d = *impl_;
    if (!d.ready()) {
        return;
    }
    const QRect box = d.mapping().toDeviceBox(rect);
    const QSize viewport = d.layoutOf(d.page).viewport;
    // A little room around it, so the mark is not flush with the edge.
    constexpr int kRoom = 24;
    const auto shift = [](int low, int high, int extent) {
        if (low < kRoom) {
            return low - kRoom;
        }
        if (high > extent - kRoom) {
            return std::min(high - (extent - kRoom), low - kRoom);
        }
        return 0;
    };
    d.vertical->setValue(d.vertical->value() +
                         shift(box.top(), box.top() + box.height(), viewport.height()));
    d.horizontal->setValue(d.horizontal->value() +
                           shift(box.left(), box.left() + box.width(), viewport.width()));
}

void PdfView::setPaintHook(std::function<void(QPainter&)> hook) {
    impl_->paintHook = std::move(hook);
}

void PdfView::repaintNow() {
    repaint();
}

bool PdfView::isPageRendered(int page) const {
    const Impl& d = *impl_;
    if (!d.ready() || page < 0 || page >= d.document->pageCount()) {
        return false;
    }
    return d.images->has(page, d.pixelSize(d.layoutOf(page)));
}

const QByteArray& PdfView::documentBytes() const {
    return impl_->bytes;
}

void PdfView::paintEvent(QPaintEvent*) {
    Impl& d = *impl_;
    QPainter painter(this);
    // The paint hook maps through the view too: none of it waits for the page boxes.
    d.painting = true;
    d.paint(painter);
    d.painting = false;
    if (!d.painted && d.ready()) {
        d.painted = true;
        // After the frame has gone to the screen.
        QMetaObject::invokeMethod(this, &PdfView::firstPainted, Qt::QueuedConnection);
    }
}

bool PdfView::hasPainted() const {
    return impl_->painted;
}

void PdfView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    impl_->updateScrollBars();
}

// A hidden book (another tab, or the catalogue in front) gives back its page images; showing it
// again renders the page on show at once.
void PdfView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (impl_->images) {
        impl_->images->release();
    }
}

void PdfView::mousePressEvent(QMouseEvent* event) {
    impl_->doubleClickPress = false;
    impl_->press(event);
}

void PdfView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        emit doubleClicked();
    }
    impl_->press(event);
    impl_->doubleClickPress = event->button() == Qt::LeftButton;
}

void PdfView::mouseMoveEvent(QMouseEvent* event) {
    Impl& d = *impl_;
    const QPoint position = event->position().toPoint();
    if (d.leftDown &&
        (position - d.pressPosition).manhattanLength() >= QApplication::startDragDistance()) {
        d.dragged = true;
    }
    if (d.selecting && d.dragged && (event->buttons() & Qt::LeftButton)) {
        d.selectByDrag(position);
    }
    emit mouseMove(event->button(), event->modifiers(), event->buttons(), position.x(),
                   position.y());
}

void PdfView::mouseReleaseEvent(QMouseEvent* event) {
    Impl& d = *impl_;
    const QPoint position = event->position().toPoint();
    bool click = false;
    if (event->button() == Qt::LeftButton && d.leftDown) {
        if ((position - d.pressPosition).manhattanLength() >= QApplication::startDragDistance()) {
            d.dragged = true;
        }
        if (d.selecting && d.dragged) {
            d.selectByDrag(position);
        }
        click = !d.dragged && !d.doubleClickPress;
        d.leftDown = false;
        d.selecting = false;
        d.doubleClickPress = false;
    }
    emit mouseUp(event->button(), event->modifiers(), event->buttons(), position.x(), position.y());
    if (click) {
        emit clicked();
    }
}

void PdfView::wheelEvent(QWheelEvent* event) {
    const QPoint pixels =
        event->pixelDelta().isNull()
            ? event->angleDelta() * QApplication::wheelScrollLines() * kLineStep / 120
            : event->pixelDelta();
    if (pixels.x() != 0) {
        impl_->horizontal->setValue(impl_->horizontal->value() - pixels.x());
    }
    impl_->scrollVertically(-pixels.y());
    event->accept();
}

void PdfView::keyPressEvent(QKeyEvent* event) {
    Impl& d = *impl_;
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
        case Qt::Key_PageDown:
            setPageIndex(d.page + 1);
            break;
        case Qt::Key_PageUp:
            setPageIndex(d.page - 1);
            break;
        case Qt::Key_Home:
            setPageIndex(0);
            break;
        case Qt::Key_End:
            setPageIndex(pageCount() - 1);
            break;
        case Qt::Key_Down:
            d.scrollVertically(kLineStep);
            break;
        case Qt::Key_Up:
            d.scrollVertically(-kLineStep);
            break;
        case Qt::Key_Right:
            d.horizontal->setValue(d.horizontal->value() + kLineStep);
            break;
        case Qt::Key_Left:
            d.horizontal->setValue(d.horizontal->value() - kLineStep);
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    event->accept();
}

void PdfView::keyReleaseEvent(QKeyEvent* event) {
    if (!event->isAutoRepeat()) {
        emit keyUp(event->key(), event->modifiers());
    }
    QWidget::keyReleaseEvent(event);
}

}  // namespace library
