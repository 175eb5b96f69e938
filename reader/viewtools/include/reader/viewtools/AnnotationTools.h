#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <cstddef>
#include <optional>
#include <string>

#include "reader/bookdata/AnnotationDocument.h"
#include "reader/bookdata/PageGeometry.h"
#include "reader/pageview/AnnotationPainter.h"

class QPainter;

namespace library {

class AnnotationHost;
class PdfView;
class TFormNotes;
class TFormSticky;

// The device <-> page mapping of the page a view shows, read from the view once so that a paint
// maps thousands of points without asking the view for each.
PageMapping mappingOf(const PdfView& view);

// A device rectangle by its edges, in the order a drag made them (Right may lie left of Left).
struct DeviceBox {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    QRect normalised() const;
    friend bool operator==(const DeviceBox&, const DeviceBox&) = default;
};

// The annotation tools on the reader's PDF views: highlight, rectangle, pen ink and sticky note
// made with the pointer, the document's entries painted over the page, a click selecting an
// entry, a double click opening a note or deleting an entry in delete mode, and the work of the
// note windows. The pointer state is shared by all tabs: one view has the pointer at a time.
//
// Qt paints only in paint events, so what a tool shows while it works (the rubber band, the
// stroke in progress, the focus rectangle of a selected entry, a highlight just made) is kept
// here and painted by the view's paint hook over the document's entries.
//
// Everything that outlives one event is kept by loan, not by tab: tabs are reused by the next
// book. An entry kept across a question is followed through every deletion, and looked up again
// when the question has been answered.
class AnnotationTools final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kDeleteQuestion = "Hapus Anotasi?";
    static constexpr const char* kMouseDownErrorTag = "Error Exception #1479 : ";
    static constexpr const char* kPaintErrorTag = "Error Exception #1706 : ";
    static constexpr const char* kClickErrorTag = "Error Exception #2032 : ";
    static constexpr const char* kDoubleClickErrorTag = "Error Exception #2036 : ";
    // The box a new note covers, in device pixels from where it was placed.
    static constexpr int kNoteBoxSize = 50;

    // Where the next saved note goes: the loan of its book, and the page and box where the
    // sticky-note tool placed it (page space).
    struct NoteTarget {
        std::string loan;
        int page = 0;
        PageRect box;
        friend bool operator==(const NoteTarget&, const NoteTarget&) = default;
    };
    // An entry of an open book's document, by its loan and its position, kept right through the
    // deletions made since.
    struct EntryRef {
        std::string loan;
        std::size_t index = 0;
        friend bool operator==(const EntryRef&, const EntryRef&) = default;
    };

    explicit AnnotationTools(AnnotationHost& host);
    ~AnnotationTools() override;

    // The view's pointer events, its click, double click, page change and paint hook.
    void connectView(PdfView* view);
    // The note windows; the tools fill and show them and do their saving and deleting.
    void setWindows(TFormSticky* sticky, TFormNotes* notes);

    AnnotationColors& colors() noexcept { return colors_; }
    // The state of a new main window: no drag open, the default colours.
    void reset();

    void PDFViewMouseDown(PdfView& view, Qt::MouseButton button, int x, int y);
    void PDFViewMouseMove(PdfView& view, Qt::MouseButtons held, int x, int y);
    void PDFViewMouseUp(PdfView& view, Qt::MouseButton button, int x, int y);
    void PDFViewPaint(PdfView& view, QPainter& painter);
    void PDFViewClick(PdfView& view);
    void PDFViewDblClick(PdfView& view);

    // The sticky-note window's save: a NOTES entry at the target's page and box. A target whose
    // book has been returned takes nothing.
    void saveStickyNote(const NoteContent& note);
    // The note viewer's delete (after its question): removes the shown note's entry, if its book
    // and the entry are still there.
    void deleteShownNote();
    // The loan's book is going back: a note being written for it in the sticky-note window is
    // saved as the window's save would (unless it has no text at all) and the window closes
    // without asking; the note viewer showing one of its notes closes.
    void commitOpenNote(const std::string& idBaca);

    bool DragActive() const noexcept { return DragActive_; }
    const DeviceBox& DragRect() const noexcept { return DragRect_; }
    QPoint LastPointer() const noexcept { return LastPointer_; }
    const std::optional<Json>& CurrentInk() const noexcept { return CurrentInk_; }
    const std::optional<NoteTarget>& StickyTarget() const noexcept { return StickyTarget_; }
    const std::optional<EntryRef>& ShownNote() const noexcept { return ShownNote_; }

private:
    bool withinPageWidth(const PdfView& view, int x) const;
    void serveHighlight(PdfView& view, int x, int y);
    void serveRectangle(PdfView& view, int x, int y);
    void servePen(PdfView& view);
    void serveNote(PdfView& view);
    std::optional<std::size_t> hit(PdfView& view);
    void askToDelete(PdfView& view, std::size_t index);
    // Removes an entry and follows the kept references past it.
    void removeEntry(const std::string& loan, std::size_t index);
    void forgetTransients(const PdfView* view);
    void paintTransients(PdfView& view, QPainter& painter);
    void showLater(std::string text);
    void noteTyped();

    AnnotationHost& host_;
    AnnotationColors colors_;
    QPointer<TFormSticky> sticky_;
    QPointer<TFormNotes> notes_;

    bool DragActive_ = false;
    DeviceBox DragRect_;
    QPoint LastPointer_;
    std::optional<Json> CurrentInk_;
    std::optional<NoteTarget> StickyTarget_;
    std::optional<EntryRef> ShownNote_;

    // The view the open drag started in.
    QPointer<PdfView> dragView_;
    // The entry selected by a click, shown with a focus rectangle until the next press or turn.
    QPointer<PdfView> focusView_;
    int focusPage_ = 0;
    PageRect focusBox_;
    // The highlight just made, at its first opacity until the next press or turn.
    QPointer<PdfView> freshView_;
    std::optional<EntryRef> fresh_;
    // The entry a delete question is about, while it is asked.
    std::optional<EntryRef> asking_;
    bool errorPending_ = false;
    // The strokes of the last frame as images, for the next.
    InkSprites sprites_;
};

}  // namespace library
