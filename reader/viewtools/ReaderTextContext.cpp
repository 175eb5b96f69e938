/*
 * Resolves a reader tab to its view, record and book, and a loan back to its tab. The view is
 * sought among the tab's direct children, the record under the tab's object name, the book by
 * comparing tab pointers. A miss gives null.
 */
#include "reader/viewtools/ReaderTextContext.h"

#include <QTabWidget>

#include "reader/pageview/PdfView.h"

namespace library {

PdfView* ReaderTextContext::viewIn(const QWidget* tab) {
    return tab == nullptr ? nullptr
                          : tab->findChild<PdfView*>(QString(), Qt::FindDirectChildrenOnly);
}

TReaderSettings* ReaderTextContext::settingsOf(const QWidget* tab) const {
    if (tab == nullptr) {
        return nullptr;
    }
    const auto found = settings.find(tab->objectName().toStdString());
    // Points into the map itself, so it holds only until that entry is erased.
    return found == settings.end() ? nullptr : &found->second;
}

const TDetailBook* ReaderTextContext::bookIn(const QWidget* tab) const {
    for (const auto& [id, book] : books) {
        if (tab != nullptr && book.TabSheet == tab) {
            return &book;
        }
    }
    return nullptr;
}

QWidget* ReaderTextContext::tabWithLoan(const std::string& idBaca) const {
    for (int i = 0; i < tabs.count(); ++i) {
        QWidget* const tab = tabs.widget(i);
        const TReaderSettings* const record = settingsOf(tab);
        if (record != nullptr && record->IdBaca == idBaca && viewIn(tab) != nullptr) {
            return tab;
        }
    }
    return nullptr;
}

}  // namespace library
