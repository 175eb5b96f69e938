/*
 * Turns pointer events on a book's PDF view into annotations: highlights, rectangles, pen strokes
 * and notes, and also paints, selects and deletes them. A press starts a drag, moves extend it,
 * and the release hands it to whichever tools are on; these append an entry to the loan's
 * document, tell the host and click their tool button, while a note waits for its window to save.
 * Drag state is in device pixels and shared by the connected views, whereas entries hold page
 * coordinates. Entries are referred to by loan and index, so removals go through removeEntry(),
 * which corrects the kept references.
 */
#include "reader/viewtools/AnnotationTools.h"

#include <QPainter>
#include <algorithm>
#include <exception>
#include <utility>

#include "reader/bookdata/ReaderSettings.h"
#include "reader/pageview/AnnotationPainter.h"
#include "reader/pageview/PdfView.h"
#include "reader/viewtools/AnnotationHost.h"
#include "reader/windows/FormNotes.h"
#include "reader/windows/FormSticky.h"
#include "service/Dialogs.h"

namespace library {

namespace {

// What a focus rectangle looks like: dotted, inverting what is under it.
void drawFocusRect(QPainter& painter, const QRect& box) {
    painter.save();
    // XOR with white inverts each colour channel, 240 becoming 15, so the dots show on light and
    // dark pages alike. save() and restore() keep this mode from leaking into whatever is painted
    // next.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline covers one pixel more than the rectangle's width and height, so both
    // shrink by one: a 10 by 10 box is drawn as 9 by 9 and fills exactly 10 by 10 pixels.
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    painter.restore();
}

// A kept reference past the removal of the entry at `index` of the loan's document: later
// entries move up by one, the removed one is gone.
void follow(std::optional<AnnotationTools::EntryRef>& ref, const std::string& loan,
            std::size_t index) {
    // Indices count within one loan's document, so a removal elsewhere changes nothing here. For a
    // reference to entry 4, removing entry 2 makes it 3, removing entry 4 empties it, and removing
    // entry 6 leaves it alone.
    if (!ref || ref->loan != loan) {
        return;
    }
    if (ref->index == index) {
        ref.reset();
    } else if (ref->index > index) {
        --ref->index;
    }
}

}  // namespace

PageMapping mappingOf(const PdfView& view) {
    return view.pageMapping();
}

// A drag up or to the left leaves Left above Right or Top above Bottom in value. From (300, 400)
// to (100, 200) this gives x 100, y 200, width 200 and height 200.
QRect DeviceBox::normalised() const {
    return deviceRect(std::min(Left, Right), std::min(Top, Bottom), std::max(Left, Right),
                      std::max(Top, Bottom));
}

AnnotationTools::AnnotationTools(AnnotationHost& host) : QObject(nullptr), host_(host) {}

AnnotationTools::~AnnotationTools() = default;

void AnnotationTools::connectView(PdfView* view) {
    // The hook is a plain function stored in the view, so destroying the tools does not disconnect
    // it as it does the signal connections below. The guarded pointer turns it into a no-op once
    // the tools are gone.
    const QPointer<AnnotationTools> tools(this);
    view->setPaintHook([tools, view](QPainter& painter) {
        if (tools) {
            tools->PDFViewPaint(*view, painter);
        }
    });
    connect(view, &PdfView::mouseDown, this,
            [this, view](Qt::MouseButton button, Qt::KeyboardModifiers, Qt::MouseButtons, int x,
                         int y) { PDFViewMouseDown(*view, button, x, y); });
    connect(view, &PdfView::mouseMove, this,
            [this, view](Qt::MouseButton, Qt::KeyboardModifiers, Qt::MouseButtons held, int x,
                         int y) { PDFViewMouseMove(*view, held, x, y); });
    connect(view, &PdfView::mouseUp, this,
            [this, view](Qt::MouseButton button, Qt::KeyboardModifiers, Qt::MouseButtons, int x,
                         int y) { PDFViewMouseUp(*view, button, x, y); });
    connect(view, &PdfView::clicked, this, [this, view] { PDFViewClick(*view); });
    connect(view, &PdfView::doubleClicked, this, [this, view] { PDFViewDblClick(*view); });
    // The focus box and the fresh highlight belong to the page just left, so turning the page
    // drops them for this view and leaves another view's alone.
    connect(view, &PdfView::pageChanged, this, [this, view](int) { forgetTransients(view); });
}

// Either window may be null: it then gets no callbacks, and the code that would show or close it
// tests the pointer first.
void AnnotationTools::setWindows(TFormSticky* sticky, TFormNotes* notes) {
    sticky_ = sticky;
    notes_ = notes;
    if (sticky != nullptr) {
        sticky->setNoteSaver([this](const NoteContent& note) { saveStickyNote(note); });
        sticky->setTypingListener([this] { noteTyped(); });
    }
    if (notes != nullptr) {
        notes->setNoteDeleter([this] { deleteShownNote(); });
    }
}

// Ends a drag without serving it, since the release handler ignores a release while no drag is
// active, and puts the colours back to their defaults. The note targets and the focus box stay as
// they are.
void AnnotationTools::reset() {
    DragActive_ = false;
    colors_ = AnnotationColors{};
}

// Tests x alone, so a point above or below the page still counts. Both ends are included: a page
// at x 100 that is 600 wide accepts 100 to 700. An empty page rectangle accepts nothing.
bool AnnotationTools::withinPageWidth(const PdfView& view, int x) const {
    const QRect page = view.pageRect();
    return !page.isEmpty() && page.left() <= x && x <= page.left() + page.width();
}

void AnnotationTools::forgetTransients(const PdfView* view) {
    if (focusView_ == view) {
        focusView_.clear();
    }
    if (freshView_ == view) {
        freshView_.clear();
        fresh_.reset();
    }
}

void AnnotationTools::showLater(std::string text) {
    // Never a box inside a paint event: it is shown once the paint is over, one at a time.
    if (errorPending_) {
        return;
    }
    // Stays set until the box has been closed, so a paint that keeps failing behind the open box
    // does not queue one more box per repaint; those further errors are dropped.
    errorPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this, text = std::move(text)] {
            host_.dialogs().error(text);
            errorPending_ = false;
        },
        Qt::QueuedConnection);
}

void AnnotationTools::PDFViewMouseDown(PdfView& view, Qt::MouseButton button, int x, int y) {
    try {
        // A press ends what the last click or annotation showed, as a repaint would.
        if (focusView_ || freshView_) {
            if (focusView_) {
                focusView_->update();
            }
            if (freshView_) {
                freshView_->update();
            }
            // Cleared before the page-width test below, so a press beside the page ends them too.
            focusView_.clear();
            freshView_.clear();
            fresh_.reset();
        }
        if (!withinPageWidth(view, x)) {
            return;
        }
        DragActive_ = true;
        DragRect_ = {x, y, x, y};
        // The press point. While the drag stays within the page's width, moves leave it untouched,
        // and the release handlers take it as the corner where the drag began.
        LastPointer_ = {x, y};
        dragView_ = &view;
        const TReaderSettings* const settings = host_.settingsOf(view);
        if (button != Qt::LeftButton || settings == nullptr) {
            return;
        }
        if (settings->Tools.rectangle) {
            view.update();
        }
        if (settings->Tools.pen) {
            // The stroke starts in page coordinates, so scrolling or zooming does not shift the
            // points already taken.
            CurrentInk_ =
                inkEntry(view.pageIndex(), colors_.PenColor, mappingOf(view).toPage(QPointF(x, y)));
        }
    } catch (const std::exception& failure) {
        host_.dialogs().error(std::string(kMouseDownErrorTag) + failure.what());
    }
}

void AnnotationTools::PDFViewMouseMove(PdfView& view, Qt::MouseButtons held, int x, int y) {
    try {
        TReaderSettings* const settings = host_.settingsOf(view);
        if (settings != nullptr) {
            // Pointer movement counts as use of the book, so this comes before the drag test and
            // happens for plain hovering as well.
            settings->IdleTime = 0;
        }
        if (!DragActive_ || !withinPageWidth(view, x)) {
            // Without a drag this follows the pointer, which keeps the position current for hit();
            // clicks and double clicks arrive without coordinates.
            LastPointer_ = {x, y};
            return;
        }
        if (settings == nullptr) {
            return;
        }
        if (settings->Tools.rectangle) {
            DragRect_.Right = x;
            DragRect_.Bottom = y;
            view.update();
        }
        if (settings->Tools.pen) {
            // The drag flag is set by any button, but a stroke exists only after a left press with
            // the pen on, hence both tests.
            if ((held & Qt::LeftButton) && CurrentInk_) {
                addInkPoint(*CurrentInk_, mappingOf(view).toPage(QPointF(x, y)));
                view.update();
            }
            DragRect_.Right = x;
            DragRect_.Bottom = y;
        }
    } catch (const std::exception& failure) {
        host_.dialogs().error(failure.what());
    }
}

void AnnotationTools::PDFViewMouseUp(PdfView& view, Qt::MouseButton button, int x, int y) {
    try {
        if (!DragActive_ || button != Qt::LeftButton || !withinPageWidth(view, x)) {
            return;
        }
        // The drag ends before any tool runs, so a tool that throws leaves no drag behind, and a
        // repaint during its work no longer draws the drag outline.
        DragActive_ = false;
        dragView_.clear();
        // Each tool reads its state afresh: the one before may have turned itself off.
        const auto toolOn = [this, &view](bool ToolStates::*tool) {
            // The serve functions dereference the settings without a test of their own. They rely
            // on being called straight after this has found the settings present and the tool on.
            const TReaderSettings* const settings = host_.settingsOf(view);
            return settings != nullptr && settings->Tools.*tool;
        };
        if (toolOn(&ToolStates::highlight)) {
            serveHighlight(view, x, y);
        }
        if (toolOn(&ToolStates::rectangle)) {
            serveRectangle(view, x, y);
        }
        if (toolOn(&ToolStates::pen)) {
            servePen(view);
        }
        if (toolOn(&ToolStates::note)) {
            serveNote(view);
        }
        if (toolOn(&ToolStates::textSelect)) {
            DragRect_ = {LastPointer_.x(), LastPointer_.y(), x, y};
        }
        view.update();
    } catch (const std::exception& failure) {
        host_.dialogs().error(failure.what());
    }
}

// Adds one rectangle per selected line to a single entry and surrounds them with one box. Without
// a selection the loop does not run: the entry holds no line rectangles and its box spans press to
// release.
void AnnotationTools::serveHighlight(PdfView& view, int x, int y) {
    TReaderSettings& settings = *host_.settingsOf(view);
    const TextSelection selection = view.selection();
    const QVector<PageRect> rects = selection.length > 0
                                        ? view.textRects(selection.start, selection.length)
                                        : QVector<PageRect>();
    const PageMapping map = mappingOf(view);
    DragRect_ = {LastPointer_.x(), LastPointer_.y(), x, y};
    Json entry = highlightEntry(view.pageIndex(), colors_.HighlighterColor);
    for (const PageRect& rect : rects) {
        // Text rectangles run left to right and top to bottom in page space, which on a turned
        // page are other ways on screen.
        const QRect device = map.toDeviceBox(rect);
        const int right = device.left() + device.width();
        const int bottom = device.top() + device.height();
        // The box starts as press to release and widens to take in each line. Dragging leftwards
        // from x 300 to 120 over a line from 118 to 305 starts with Left 300 and Right 120 and
        // ends with 118 and 305, so the edges come out in order.
        DragRect_.Right = std::max(DragRect_.Right, right);
        DragRect_.Left = std::min(DragRect_.Left, device.left());
        // One line: the box takes exactly the line's height.
        if (rects.size() == 1) {
            DragRect_.Top = device.top();
            DragRect_.Bottom = bottom;
        } else {
            DragRect_.Top = std::min(DragRect_.Top, device.top());
            DragRect_.Bottom = std::max(DragRect_.Bottom, bottom);
        }
        addHighlightRect(entry, device, rect);
    }
    PageRect box = map.toPageRect(
        deviceRect(DragRect_.Left, DragRect_.Top, DragRect_.Right, DragRect_.Bottom));
    if (map.rotation != 0) {
        // On a turned page the screen's corners are other corners of the page: the box is kept
        // the way round it has on an upright page (top above bottom), as other readers of the
        // document expect of a box around text.
        box = {std::min(box.left, box.right), std::max(box.top, box.bottom),
               std::max(box.left, box.right), std::min(box.top, box.bottom)};
    }
    setBox(entry, box);
    // The entry is moved into the document, so the returned index is what identifies it from here
    // on. The paint handler passes it to the painter as the fresh entry until the next press or
    // page turn.
    const std::size_t index = settings.AnnotationObject.append(std::move(entry));
    fresh_ = EntryRef{settings.IdBaca, index};
    freshView_ = &view;
    host_.documentChanged(settings.IdBaca);
    host_.clickToolButton(ToolButton::Highlight);
}

void AnnotationTools::serveRectangle(PdfView& view, int x, int y) {
    TReaderSettings& settings = *host_.settingsOf(view);
    // Dragging from (300, 400) to (100, 200) gives Left 300 and Right 100, hence a device
    // rectangle of width -200, and the stored box keeps that order. Code that draws such a box has
    // to normalise it first.
    DragRect_ = {LastPointer_.x(), LastPointer_.y(), x, y};
    // The corners stay in drag order.
    const PageRect box = mappingOf(view).toPageRect(
        deviceRect(DragRect_.Left, DragRect_.Top, DragRect_.Right, DragRect_.Bottom));
    settings.AnnotationObject.append(rectangleEntry(view.pageIndex(), colors_.RectangleColor, box));
    host_.documentChanged(settings.IdBaca);
    host_.clickToolButton(ToolButton::Rectangle);
}

void AnnotationTools::servePen(PdfView& view) {
    TReaderSettings& settings = *host_.settingsOf(view);
    // Taking the stroke out of the member leaves none for a later release to add a second time.
    std::optional<Json> ink = std::exchange(CurrentInk_, std::nullopt);
    // A stroke without movement has nothing to bound and draws nothing: it adds no entry.
    const QVector<QPointF> points = ink ? readDrawData(*ink) : QVector<QPointF>();
    if (!points.isEmpty()) {
        const PageMapping map = mappingOf(view);
        QVector<int> xs;
        QVector<int> ys;
        for (const QPointF& point : points) {
            const QPoint device = map.toDevice(point).toPoint();
            xs.append(device.x());
            ys.append(device.y());
        }
        // The dereferences below need at least one point, which the emptiness test above
        // guarantees. Points at (10, 40), (25, 30) and (18, 52) give a box from (10, 30) to (25,
        // 52).
        const auto [left, right] = std::minmax_element(xs.cbegin(), xs.cend());
        const auto [top, bottom] = std::minmax_element(ys.cbegin(), ys.cend());
        DragRect_ = {*left, *top, *right, *bottom};
        setBox(*ink, map.toPageRect(deviceRect(*left, *top, *right, *bottom)));
        settings.AnnotationObject.append(std::move(*ink));
        host_.documentChanged(settings.IdBaca);
    }
    // Clicked even when the stroke added no entry, so a mere tap with the pen ends in the same way
    // as a drawn stroke.
    host_.clickToolButton(ToolButton::Pen);
}

// Only records where the note goes and opens its window; the document changes when
// saveStickyNote() runs. The box is a fixed-size square reaching right and down from LastPointer_,
// whatever the release point.
void AnnotationTools::serveNote(PdfView& view) {
    const TReaderSettings& settings = *host_.settingsOf(view);
    DragRect_ = {LastPointer_.x(), LastPointer_.y(), LastPointer_.x() + kNoteBoxSize,
                 LastPointer_.y() + kNoteBoxSize};
    // The page and the box are those of the placement, whatever happens before the save.
    StickyTarget_ =
        NoteTarget{settings.IdBaca, view.pageIndex(),
                   mappingOf(view).toPageRect(deviceRect(DragRect_.Left, DragRect_.Top,
                                                         DragRect_.Right, DragRect_.Bottom))};
    if (sticky_) {
        sticky_->startNote();
    }
    host_.clickToolButton(ToolButton::Note);
}

void AnnotationTools::PDFViewPaint(PdfView& view, QPainter& painter) {
    try {
        TReaderSettings* const settings = host_.settingsOf(view);
        if (settings != nullptr && settings->CurrentAnnotViewState) {
            // An index means nothing outside its own document, so it is passed on only when both
            // the view and the loan match those of the fresh highlight.
            std::optional<std::size_t> fresh;
            if (fresh_ && freshView_ == &view && fresh_->loan == settings->IdBaca) {
                fresh = fresh_->index;
            }
            paintAnnotations(painter, settings->AnnotationObject.paintPage(view.pageIndex()),
                             mappingOf(view), fresh, &sprites_);
        }
        // Outside the test above, so drag feedback and the focus box are drawn even while the
        // book's annotations are hidden.
        paintTransients(view, painter);
    } catch (const std::exception& failure) {
        showLater(std::string(kPaintErrorTag) + failure.what());
    }
}

void AnnotationTools::paintTransients(PdfView& view, QPainter& painter) {
    const TReaderSettings* const settings = host_.settingsOf(view);
    if (DragActive_ && dragView_ == &view && settings != nullptr) {
        if (settings->Tools.rectangle) {
            drawFocusRect(painter, DragRect_.normalised());
        }
        if (settings->Tools.pen && CurrentInk_) {
            // Page points are mapped anew in each paint, so the unfinished stroke stays on its
            // place on the page. The start point is kept apart from the later ones and has to be
            // put in front.
            const PageMapping map = mappingOf(view);
            QVector<QPoint> points{map.toDevice(readInkStart(*CurrentInk_)).toPoint()};
            for (const QPointF& point : readDrawData(*CurrentInk_)) {
                points.append(map.toDevice(point).toPoint());
            }
            paintInk(painter, points, colors_.PenColor);
        }
    }
    // The box is held in page coordinates together with its page number, so it follows scrolling
    // and zooming and is not drawn over another page.
    if (focusView_ == &view && focusPage_ == view.pageIndex()) {
        drawFocusRect(painter, normalisedDeviceBox(focusBox_, mappingOf(view)));
    }
}

// Hidden annotations cannot be hit. A result also proves that the view has settings, which the
// click and double-click handlers rely on when they dereference them.
std::optional<std::size_t> AnnotationTools::hit(PdfView& view) {
    TReaderSettings* const settings = host_.settingsOf(view);
    if (settings == nullptr || !settings->CurrentAnnotViewState) {
        return std::nullopt;
    }
    return settings->AnnotationObject.hitTest(view.pageIndex(), LastPointer_, mappingOf(view));
}

void AnnotationTools::PDFViewClick(PdfView& view) {
    try {
        const std::optional<std::size_t> index = hit(view);
        if (!index) {
            return;
        }
        Json& entry = host_.settingsOf(view)->AnnotationObject.entryToRead(*index);
        const PageMapping map = mappingOf(view);
        const PageRect box = readPoint(entry);
        const QPoint first = map.toDevice({box.left, box.top}).toPoint();
        const QPoint second = map.toDevice({box.right, box.bottom}).toPoint();
        DragRect_ = {first.x(), first.y(), second.x(), second.y()};
        focusView_ = &view;
        focusPage_ = view.pageIndex();
        focusBox_ = box;
        view.update();
    } catch (const std::exception& failure) {
        host_.dialogs().error(std::string(kClickErrorTag) + failure.what());
    }
}

// The view raises this before the second press's mouseDown, so the hit test uses the position left
// by the first press or a move since then. A note opens in the viewer even with the delete tool
// on; other types lead to the delete question.
void AnnotationTools::PDFViewDblClick(PdfView& view) {
    try {
        const std::optional<std::size_t> index = hit(view);
        if (!index) {
            return;
        }
        TReaderSettings& settings = *host_.settingsOf(view);
        const Json& entry = settings.AnnotationObject.entryToRead(*index);
        if (annotationType(entry) == AnnotationType::Notes) {
            ShownNote_ = EntryRef{settings.IdBaca, *index};
            if (notes_) {
                notes_->showNote(readNote(entry));
            }
            return;
        }
        if (settings.Tools.annotDelete) {
            askToDelete(view, *index);
        }
    } catch (const std::exception& failure) {
        host_.dialogs().error(std::string(kDoubleClickErrorTag) + failure.what());
    }
}

void AnnotationTools::askToDelete(PdfView& view, std::size_t index) {
    const std::string loan = host_.settingsOf(view)->IdBaca;
    // Kept in a member so that removeEntry() can correct it while the box is open. If entry 4 is
    // being asked about and entry 2 goes meanwhile, the answer applies to entry 3; if entry 4
    // itself goes, nothing is left to delete.
    asking_ = EntryRef{loan, index};
    const bool confirmed = host_.dialogs().confirm(ConfirmButtons::OkCancel, kDeleteQuestion);
    // While the box was open the book may have gone back and entries may have gone.
    const std::optional<EntryRef> target = std::exchange(asking_, std::nullopt);
    // Looked up again by loan, since the settings and the view from before the question may no
    // longer exist.
    const AnnotatedBook book = host_.bookOfLoan(loan);
    if (confirmed && target && book.settings != nullptr) {
        removeEntry(loan, target->index);
    }
    if (book.view != nullptr) {
        book.view->repaintNow();
    }
}

// Does nothing when the loan's book is gone or the index is refused. The kept references are
// corrected only after a successful removal, otherwise they would shift while the entries stayed
// put.
void AnnotationTools::removeEntry(const std::string& loan, std::size_t index) {
    const AnnotatedBook book = host_.bookOfLoan(loan);
    if (book.settings == nullptr || !book.settings->AnnotationObject.removeAt(index)) {
        return;
    }
    follow(ShownNote_, loan, index);
    follow(asking_, loan, index);
    follow(fresh_, loan, index);
    // The focus box does not record which entry it surrounds, so any removal in this book drops it
    // rather than risk outlining a deleted entry.
    if (book.view != nullptr && focusView_ == book.view) {
        focusView_.clear();
    }
    host_.documentChanged(loan);
}

// Saves to the loan, page and box recorded at placement, so turning the page or changing tabs
// while typing does not move the note. With no placement, or with the book gone, it returns
// without saving.
void AnnotationTools::saveStickyNote(const NoteContent& note) {
    if (!StickyTarget_) {
        return;
    }
    const AnnotatedBook book = host_.bookOfLoan(StickyTarget_->loan);
    if (book.settings == nullptr) {
        return;
    }
    book.settings->AnnotationObject.append(
        noteEntry(StickyTarget_->page, note, StickyTarget_->box));
    host_.documentChanged(StickyTarget_->loan);
    if (book.view != nullptr) {
        book.view->update();
    }
}

void AnnotationTools::noteTyped() {
    if (StickyTarget_) {
        host_.activity(StickyTarget_->loan);
    }
}

// Keeps a note still being written before its book goes, then closes both note windows if they
// belong to that loan. Windows showing another book's note are left open.
void AnnotationTools::commitOpenNote(const std::string& idBaca) {
    if (sticky_ && sticky_->isVisible() && StickyTarget_ && StickyTarget_->loan == idBaca) {
        try {
            const NoteContent note = sticky_->note();
            // A note without text is discarded instead of becoming an empty entry.
            if (!note.text.empty()) {
                saveStickyNote(note);
            }
        } catch (const std::exception& failure) {
            host_.dialogs().error(std::string(TFormSticky::kSaveErrorTag) + failure.what());
        }
        // The book is going whatever happened: the window has nowhere left to save to.
        StickyTarget_.reset();
        // The target is cleared before closing, so a save arriving during or after the close finds
        // nowhere to go and adds no second entry.
        sticky_->close();
    }
    // The viewer only shows its note; nothing in it waits to be kept.
    if (notes_ && notes_->isVisible() && ShownNote_ && ShownNote_->loan == idBaca) {
        ShownNote_.reset();
        notes_->close();
    }
}

void AnnotationTools::deleteShownNote() {
    if (!ShownNote_) {
        return;
    }
    // A copy, because removeEntry() takes the loan by reference and empties ShownNote_ on the way;
    // passing the member's own string would leave that reference dangling. Once the note is
    // removed, a further call returns at the first test.
    const EntryRef shown = *ShownNote_;
    const AnnotatedBook book = host_.bookOfLoan(shown.loan);
    if (book.settings == nullptr) {
        return;
    }
    removeEntry(shown.loan, shown.index);
    if (book.view != nullptr) {
        book.view->repaintNow();
    }
}

}  // namespace library
