#pragma once

// The reader's toolbar over one reader tab, a book opened in it as the reader opens one: what the
// long-book benchmarks measure the in-book search and the copy with citation in.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>
#include <QTabWidget>
#include <QWidget>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "reader/bookdata/DetailBook.h"
#include "reader/bookdata/ReaderSettings.h"
#include "reader/viewtools/InBookSearch.h"
#include "reader/viewtools/ReaderTextContext.h"
#include "reader/windows/ReaderToolbar.h"
#include "service/Dialogs.h"

namespace library::bench {

// A search of a long book on a busy machine, in ms.
inline constexpr int kLongWait = 300'000;

// Runs the event loop until the condition holds, looking every 2 ms (without keeping a core
// busy: the machine has few); false when it did not hold within the time.
bool waitFor(const std::function<bool()>& condition, int milliseconds = kLongWait);

// A bare loop of QPdfDocument::getAllText over the pages from the first given to the last, on a
// fresh document on this thread: the seconds from the bytes to the last page's text.
double bareTextLoop(const QByteArray& bytes, int firstPage);

class QuietDialogs final : public IDialogs {
public:
    void message(DialogKind, const std::string&) override {}
    void titledMessage(DialogKind, const std::string&, const std::string&) override {}
    void acknowledge(DialogKind, const std::string&) override {}
    bool confirm(ConfirmButtons, const std::string&) override { return true; }
};

class ReaderBench {
public:
    // Shown and painted once before anything is measured.
    ReaderBench();
    ~ReaderBench();
    ReaderBench(const ReaderBench&) = delete;
    ReaderBench& operator=(const ReaderBench&) = delete;

    // What the reader's text tools are made with, over this tab.
    ReaderTextContext context();

    // Loads the bytes into a new view in the tab and, unless told not to, starts its page texts
    // as the reader does; the caller paints. Null when the bytes are no document.
    PdfView* open(const QByteArray& bytes, bool startTexts = true);
    // The view laid out and its first page painted, as the reader shows a book it opens.
    void showFirstPage();
    // The view gone, and what its book left running in the pool done with, before anything else
    // is measured.
    void close();

    void pressSearch(const QString& word);
    bool searching() const;
    bool textsAllRead() const;
    bool textsHurried() const;

    PdfView* view() const { return view_; }
    ReaderToolbar& toolbar() { return toolbar_; }
    // The open book's record and settings, as the reader keeps them under the tab's name.
    TDetailBook& record(const std::string& book);
    TReaderSettings& settings();

private:
    QWidget window_;
    QTabWidget* tabs_;
    QWidget* tab_ = nullptr;
    ReaderToolbar toolbar_;
    std::map<std::string, TDetailBook> books_;
    std::map<std::string, TReaderSettings> settings_;
    QuietDialogs dialogs_;
    std::atomic<bool> searching_ = false;
    std::unique_ptr<InBookSearch> search_;
    PdfView* view_ = nullptr;
};

// The median of the values; 0 for none.
double median(std::vector<double> values);
// prefix_min_ms, prefix_median_ms and prefix_max_ms of the times in seconds; nothing for none.
void reportSpread(benchmark::State& state, const std::string& prefix,
                  const std::vector<double>& seconds);

// R's reference manual as r-doc-pdf installs it; empty when it is not installed.
QString referenceManual();

}  // namespace library::bench
