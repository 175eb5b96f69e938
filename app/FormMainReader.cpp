// The borrowing rows of the main window's dispatcher: a book from its detail page, a chart and a
// sentence-search hit.
#include "app/FormMain.h"
#include "reader/loans/Reader.h"

namespace library {

void TFormMain::addReaderRows() {
    // The book is the one whose detail page was generated last; the argument is not read.
    dispatcher_.addRow("baca", [this](BrowserViewId, const ProcessMessage&) { reader_->baca(); });
    dispatcher_.addRow("bacaSection", [this](BrowserViewId, const ProcessMessage& message) {
        reader_->bacaSection(message.text(0));
    });
    // Content id, the hit's page index as text.
    dispatcher_.addRow("bacaKalimat", [this](BrowserViewId, const ProcessMessage& message) {
        reader_->bacaKalimat(message.text(0), message.text(1));
    });
}

}  // namespace library
