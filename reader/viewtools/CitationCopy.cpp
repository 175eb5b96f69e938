#include "reader/viewtools/CitationCopy.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QStringList>
#include <exception>

#include "reader/bookdata/Citation.h"
#include "reader/pageview/PdfView.h"
#include "service/Dialogs.h"

namespace library {

CitationCopy::CitationCopy(ReaderTextContext context) : context_(context) {}

void CitationCopy::connectView(PdfView* view) {
    connect(view, &PdfView::keyUp, this, [this, view](int key, Qt::KeyboardModifiers modifiers) {
        PDFViewKeyUp(view, key, modifiers);
    });
    view->installEventFilter(this);
}

bool CitationCopy::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* const press = static_cast<const QKeyEvent*>(event);
        if (press->key() == Qt::Key_C && press->modifiers().testFlag(Qt::ControlModifier) &&
            !press->isAutoRepeat()) {
            armed_ = watched;
        }
    }
    return QObject::eventFilter(watched, event);
}

QString CitationCopy::selectedPassage(const PdfView& view) {
    // The selection's characters, split where its line rectangles split: at the line breaks the
    // library puts between lines. (Asking the library for the text inside each line rectangle
    // costs several milliseconds a line and drops the character the rectangle ends on.)
    const TextSelection selection = view.selection();
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|\\r|\\n"));
    return joinPassageLines(
        view.pageText(view.pageIndex(), selection.start, selection.length).split(lineBreak));
}

void CitationCopy::PDFViewKeyUp(PdfView* view, int key, Qt::KeyboardModifiers modifiers) {
    if (key != Qt::Key_C) {
        return;
    }
    // Ctrl may have been let go before C: the press said it was Ctrl+C.
    const bool pressedWithCtrl = armed_ == view;
    armed_ = nullptr;
    if (!pressedWithCtrl && !modifiers.testFlag(Qt::ControlModifier)) {
        return;
    }
    try {
        const QString passage = selectedPassage(*view);
        // The book of the view's own tab: the view with the keyboard is the active tab's.
        QWidget* const tab = view->parentWidget();
        const TDetailBook* const book = context_.bookIn(tab);
        TReaderSettings* const record = context_.settingsOf(tab);
        if (book == nullptr || record == nullptr) {
            return;
        }
        const std::string label = pageLabel(view->pageIndex() + 1, book->halaman_romawi);
        if (book->dept != kJournalDept) {
            QGuiApplication::clipboard()->setText(citationBlock(*book, label, passage));
        }
        addCopiedText(record->TextCopyObject, label, passage.toStdString());
        if (context_.copied) {
            context_.copied(record->IdBaca);
        }
    } catch (const std::exception& failure) {
        context_.dialogs.error(std::string(kFailureTag) + failure.what());
    }
}

}  // namespace library
