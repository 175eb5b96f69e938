#pragma once

// The reader's toolbar above three reader tabs, as the main window lays them out, with the open
// books' records in their maps: what the in-book search and the copy with citation work on,
// without the rest of the client.
#include <QByteArray>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "reader/bookdata/DetailBook.h"
#include "reader/pageview/PdfView.h"
#include "reader/bookdata/ReaderDocuments.h"
#include "reader/bookdata/ReaderSettings.h"
#include "reader/viewtools/ReaderTextContext.h"
#include "reader/windows/ReaderToolbar.h"
#include "tests/support/RecordingDialogs.h"

namespace library::testing {

class ReaderTabs {
public:
    ReaderTabs() : tabs(new QTabWidget(&window)) {
        auto* const layout = new QVBoxLayout(&window);
        toolbar = buildReaderToolbar(&window);
        layout->addWidget(toolbar.PanelToolbar);
        layout->addWidget(tabs, 1);
        for (int i = 1; i <= 3; ++i) {
            auto* const tab = new QWidget;
            tab->setObjectName(QStringLiteral("TabSheet%1").arg(i));
            auto* const tabLayout = new QVBoxLayout(tab);
            tabLayout->setContentsMargins(0, 0, 0, 0);
            tabs->addTab(tab, tab->objectName());
        }
        window.resize(900, 700);
    }

    ReaderTextContext context() {
        return {
            toolbar, *tabs, books, settings, dialogs, IsSearching, [this](const std::string& loan) {
                copiedLoans.push_back(loan);
            }};
    }

    // Opens the bytes in the tab under the loan, as the reader does when a loan is granted.
    PdfView* open(int tab, const QByteArray& bytes, const std::string& loan,
                  TDetailBook book = {}) {
        QWidget* const sheet = tabs->widget(tab);
        auto* const view = new PdfView(sheet);
        sheet->layout()->addWidget(view);
        if (!view->load(bytes)) {
            return nullptr;
        }
        view->setScaleMode(PdfView::ScaleMode::Zoom, 100);
        book.id = "book-" + loan;
        book.id_baca = loan;
        book.TabSheet = sheet;
        books[book.id] = book;
        TReaderSettings& record = settings[sheet->objectName().toStdString()];
        record = TReaderSettings{};
        record.IdBaca = loan;
        record.TextCopyObject = newReaderDocument(book.id);
        return view;
    }

    // Returns the tab's book as the reader does: its view goes, and its records.
    void returnBook(int tab) {
        QWidget* const sheet = tabs->widget(tab);
        delete ReaderTextContext::viewIn(sheet);
        const std::string name = sheet->objectName().toStdString();
        std::erase_if(books, [sheet](const auto& entry) { return entry.second.TabSheet == sheet; });
        settings.erase(name);
    }

    PdfView* view(int tab) const { return ReaderTextContext::viewIn(tabs->widget(tab)); }
    TReaderSettings& record(int tab) {
        return settings.at(tabs->widget(tab)->objectName().toStdString());
    }

    QWidget window;
    QTabWidget* tabs;  // owned by the window
    ReaderToolbar toolbar;
    std::map<std::string, TDetailBook> books;
    std::map<std::string, TReaderSettings> settings;
    RecordingDialogs dialogs;
    std::atomic<bool> IsSearching = false;
    // The loans told of a passage copied into their document, in order.
    std::vector<std::string> copiedLoans;
};

}  // namespace library::testing
