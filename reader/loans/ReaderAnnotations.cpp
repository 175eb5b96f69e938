/*
 * Links the annotation tools to the reader and its windows. The tools are built on this object,
 * which finds the settings and view behind a loan for them and passes button clicks, document
 * changes and activity on to Reader. Settings stay in Reader's TabSettings, keyed by the tab's
 * object name, and are handed out as pointers into it.
 */
#include "reader/loans/ReaderAnnotations.h"

#include <QTabWidget>
#include <QToolButton>

#include "reader/loans/Reader.h"
#include "reader/loans/ReaderHost.h"
#include "reader/pageview/PdfView.h"
#include "reader/windows/FormAnnotSettings.h"
#include "reader/windows/ReaderToolbar.h"

namespace library {

ReaderAnnotations::ReaderAnnotations(Reader& reader, ReaderHost& host)
    : reader_(reader), host_(host), tools_(*this) {
    // With tools_ as the context object the connection ends when tools_ is destroyed, so a later
    // click cannot reach a dead this.
    QObject::connect(host.readerToolbar().btnAnnotSettings, &QToolButton::clicked, &tools_,
                     [this] { btnAnnotSettingsClick(); });
}

void ReaderAnnotations::setWindows(TFormSticky* sticky, TFormNotes* notes,
                                   TFormAnnotSettings* colors) {
    tools_.setWindows(sticky, notes);
    colorWindow_ = colors;
    // A null window is accepted; the settings button then does nothing.
    if (colors != nullptr) {
        colors->setCurrentColors(&tools_.colors());
    }
}

void ReaderAnnotations::btnAnnotSettingsClick() {
    if (reader_.activeView() != nullptr && colorWindow_) {
        colorWindow_->show();
        colorWindow_->raise();
        colorWindow_->activateWindow();
    }
}

IDialogs& ReaderAnnotations::dialogs() {
    return host_.dialogs();
}

TReaderSettings* ReaderAnnotations::settingsOf(const PdfView& view) {
    const QWidget* const tab = view.parentWidget();
    if (tab == nullptr) {
        return nullptr;
    }
    const auto found = reader_.TabSettings().find(tab->objectName().toStdString());
    return found == reader_.TabSettings().end() ? nullptr : &found->second;
}

// Settings and view can be missing separately: no tab with this loan gives an empty result, while
// a tab that is not found by name or holds no PdfView gives the settings with a null view.
AnnotatedBook ReaderAnnotations::bookOfLoan(const std::string& idBaca) {
    for (auto& [tabName, settings] : reader_.TabSettings()) {
        if (settings.IdBaca != idBaca) {
            continue;
        }
        QTabWidget* const pages = host_.pageControl();
        // The settings know their tab only by name, so the pages are searched for the widget that
        // carries it.
        for (int i = 0; i < pages->count(); ++i) {
            if (pages->widget(i)->objectName().toStdString() == tabName) {
                return {&settings, reader_.viewOf(i)};
            }
        }
        return {&settings, nullptr};
    }
    return {};
}

void ReaderAnnotations::clickToolButton(ToolButton button) {
    reader_.ButtonAnnotClick(button);
}

void ReaderAnnotations::documentChanged(const std::string& idBaca) {
    reader_.annotationDocumentChanged(idBaca);
}

void ReaderAnnotations::activity(const std::string& idBaca) {
    reader_.activityOnLoan(idBaca);
}

}  // namespace library
