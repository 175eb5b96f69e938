#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <string>

#include "reader/bookdata/DetailBook.h"
#include "reader/bookdata/ReaderSettings.h"

class QTabWidget;
class QWidget;

namespace library {

class IDialogs;
class PdfView;
struct ReaderToolbar;

// What the in-book search and the copy with citation work on: the reader's toolbar and tabs, its
// open books and tab records, the boxes, and the main window's searching flag (shared with the
// catalogue search). Everything but the flag is touched on the main thread only.
struct ReaderTextContext {
    ReaderToolbar& toolbar;
    QTabWidget& tabs;
    const std::map<std::string, TDetailBook>& books;
    std::map<std::string, TReaderSettings>& settings;
    IDialogs& dialogs;
    std::atomic<bool>& IsSearching;
    // Told of every passage copied into a loan's document, once it is there.
    std::function<void(const std::string& idBaca)> copied;

    // The tab's view while it holds a book, else null.
    static PdfView* viewIn(const QWidget* tab);
    // The record of the tab, when it holds a book.
    TReaderSettings* settingsOf(const QWidget* tab) const;
    const TDetailBook* bookIn(const QWidget* tab) const;
    // The tab that holds the loan, or null once the book has been returned.
    QWidget* tabWithLoan(const std::string& idBaca) const;
};

}  // namespace library
