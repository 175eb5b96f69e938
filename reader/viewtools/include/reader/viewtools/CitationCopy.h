#pragma once

#include <QObject>
#include <QString>

#include "reader/viewtools/ReaderTextContext.h"

namespace library {

class PdfView;

// Copy with citation: Ctrl+C (with or without Shift) on a reader view puts the selected passage
// on the system clipboard inside a block naming the book and the page (journals leave the
// clipboard alone) and records the passage once per page label in the book's copied-text
// document. The copy is made when C is let go, once per press of Ctrl+C, whether Ctrl or C is let
// go first; auto-repeat copies nothing more.
class CitationCopy final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kFailureTag = "Error Exception #2350 : ";

    explicit CitationCopy(ReaderTextContext context);

    void connectView(PdfView* view);
    // The key-up handler of every reader view.
    void PDFViewKeyUp(PdfView* view, int key, Qt::KeyboardModifiers modifiers);

    // The passage the view's selection covers, its lines joined by single spaces.
    static QString selectedPassage(const PdfView& view);

protected:
    // Sees the key presses of the views: a press of C with Ctrl held arms the copy.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ReaderTextContext context_;
    const QObject* armed_ = nullptr;  // the view where Ctrl+C is down
};

}  // namespace library
