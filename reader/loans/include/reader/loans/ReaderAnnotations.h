#pragma once

#include <QPointer>

#include "reader/viewtools/AnnotationHost.h"
#include "reader/viewtools/AnnotationTools.h"

namespace library {

class PdfView;
class Reader;
class ReaderHost;
class TFormAnnotSettings;
class TFormNotes;
class TFormSticky;

// The annotation tools in the main window's reader: the books are the reader's open books, the
// boxes the window's, and the toolbar's colour button shows the colour window.
class ReaderAnnotations final : public AnnotationHost {
public:
    ReaderAnnotations(Reader& reader, ReaderHost& host);

    AnnotationTools& tools() noexcept { return tools_; }
    void connectView(PdfView* view) { tools_.connectView(view); }
    // The three windows, created with the application after the main window.
    void setWindows(TFormSticky* sticky, TFormNotes* notes, TFormAnnotSettings* colors);
    void reset() { tools_.reset(); }

    IDialogs& dialogs() override;
    TReaderSettings* settingsOf(const PdfView& view) override;
    AnnotatedBook bookOfLoan(const std::string& idBaca) override;
    void clickToolButton(ToolButton button) override;
    void documentChanged(const std::string& idBaca) override;
    void activity(const std::string& idBaca) override;

private:
    void btnAnnotSettingsClick();

    Reader& reader_;
    ReaderHost& host_;
    AnnotationTools tools_;
    QPointer<TFormAnnotSettings> colorWindow_;
};

}  // namespace library
