// The in-book search and the copy with citation on a 1,000-page book written with QPdfWriter,
// text on every page, the keyword on the last page only; the reader's own classes under the
// reader's toolbar and tabs. Figures beside baselines measured in the same run:
//   FirstSearch   the view loaded and its first page painted, the book's page texts started as
//                 the reader starts them, and at once a forward search from page 0 -> the last
//                 page turned to and marked.
//                 Baseline: a bare loop of QPdfDocument::getAllText over pages 1..999 of a fresh
//                 document on the main thread (bare_ms, search/bare; opened+search/bare counts
//                 from the view's load, its first paint included; cpu search/bare: the process's
//                 processor times, which other work on the machine disturbs less), and the same
//                 loop on a thread of its own (bare_worker_ms, search/bare_worker): the texts
//                 are read on a worker, and a thread of its own allocates apart from the main
//                 thread. pdftotext over the same pages (pdftotext_ms).
//                 max_gap_ms: the longest the main thread's event loop went without a turn while
//                 the pages were scanned; idle_gap_ms: the same of an idle loop as long as the
//                 search, beside it; apply_ms: the found page turned to and marked.
//   RepeatSearch  the same search again from page 0, the texts at hand.
//   CopyFullPage  Ctrl+C released on a view with a whole page selected -> block on the
//                 clipboard and entry recorded. rects_text_ms: the same passage asked of the
//                 library line by line (each line's rectangle and the text inside it).
// Run under Xvfb (QT_QPA_PLATFORM=xcb) for the system clipboard; offscreen works too.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFont>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPageLayout>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPdfWriter>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <random>
#include <thread>

#include "bench/reader/GeneratedBook.h"
#include "reader/viewtools/CitationCopy.h"
#include "reader/viewtools/InBookSearch.h"
#include "reader/pageview/PdfView.h"
#include "reader/bookdata/ReaderDocuments.h"
#include "reader/viewtools/ReaderTextContext.h"
#include "reader/windows/ReaderToolbar.h"
#include "service/Dialogs.h"

namespace {

using namespace library;

constexpr int kPages = 1000;
const QString kKeyword = QStringLiteral("zamrud");
// The period of the timer that notes the turns of the main thread's event loop.
constexpr int kTurnMilliseconds = 5;

QByteArray makeBook() {
    return bench::makeBook(kPages, kKeyword);
}

const QByteArray& book() {
    static const QByteArray bytes = makeBook();
    return bytes;
}

double secondsOf(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

class QuietDialogs final : public IDialogs {
public:
    void message(DialogKind, const std::string& text) override { last = text; }
    void titledMessage(DialogKind, const std::string&, const std::string& text) override {
        last = text;
    }
    void acknowledge(DialogKind, const std::string& text) override { last = text; }
    bool confirm(ConfirmButtons, const std::string&) override { return true; }
    std::string last;
};

// The reader's toolbar over one reader tab, a book opened in it as the reader opens one.
class ReaderBench {
public:
    ReaderBench() : tabs_(new QTabWidget(&window_)) {
        auto* const layout = new QVBoxLayout(&window_);
        toolbar_ = buildReaderToolbar(&window_);
        layout->addWidget(toolbar_.PanelToolbar);
        layout->addWidget(tabs_, 1);
        tab_ = new QWidget;
        tab_->setObjectName(QStringLiteral("TabSheet1"));
        new QVBoxLayout(tab_);
        tabs_->addTab(tab_, QStringLiteral("TabSheet1"));
        window_.resize(1000, 900);
        window_.show();
        // Shown and painted once before anything is measured.
        QElapsedTimer waiting;
        waiting.start();
        while ((window_.windowHandle() == nullptr || !window_.windowHandle()->isExposed()) &&
               waiting.elapsed() < 10'000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        window_.repaint();
        search_ = std::make_unique<InBookSearch>(context());
        copy_ = std::make_unique<CitationCopy>(context());
    }

    ReaderTextContext context() {
        return {toolbar_, *tabs_, books_, settings_, dialogs_, searching_, {}};
    }

    PdfView* open() {
        close();
        view_ = new PdfView(tab_);
        tab_->layout()->addWidget(view_);
        copy_->connectView(view_);
        if (!view_->load(book())) {
            return nullptr;
        }
        search_->bookOpened(view_);
        view_->setScaleMode(PdfView::ScaleMode::Zoom, 100);
        TDetailBook& record = books_["9001"];
        record.id = "9001";
        record.id_baca = "77";
        record.TabSheet = tab_;
        record.judul = "Buku Seribu Halaman";
        record.penulis = "Penulis Uji";
        record.penerbit = "Penerbit Uji";
        record.tahun_terbit = "2024";
        TReaderSettings& settings = settings_["TabSheet1"];
        settings = TReaderSettings{};
        settings.IdBaca = "77";
        settings.TextCopyObject = newReaderDocument("9001");
        return view_;
    }
    void close() {
        delete view_;
        view_ = nullptr;
        books_.clear();
        settings_.clear();
    }

    struct Run {
        double seconds = 0;     // the click to the search's end
        double longestGap = 0;  // between two turns of the event loop while the pages were scanned
        double applying = 0;    // the found page turned to and marked, on the main thread
    };

    // Starts a forward search for the keyword and runs the event loop until it has ended. A
    // precise timer notes every turn of the loop (without keeping the processor busy).
    Run searchForward() {
        toolbar_.edSearch->setText(kKeyword);
        Run run;
        QEventLoop loop;
        QTimer turns;
        turns.setTimerType(Qt::PreciseTimer);
        turns.setInterval(kTurnMilliseconds);
        QElapsedTimer clock;
        double lastTurn = 0;
        double applyStarted = -1;
        const auto now = [&] { return secondsOf(clock); };
        // The page turn is the first thing the result does on the main thread.
        const QMetaObject::Connection turned =
            QObject::connect(view_, &PdfView::pageChanged, &loop, [&] {
                if (applyStarted < 0) {
                    applyStarted = now();
                    run.longestGap = std::max(run.longestGap, applyStarted - lastTurn);
                }
            });
        QObject::connect(&turns, &QTimer::timeout, &loop, [&] {
            const double at = now();
            if (applyStarted < 0) {
                run.longestGap = std::max(run.longestGap, at - lastTurn);
            }
            lastTurn = at;
            if (search_->task() == nullptr && !searching_.load()) {
                run.seconds = at;
                loop.quit();
            }
        });
        clock.start();
        toolbar_.btnSearchNext->click();
        turns.start();
        loop.exec();
        QObject::disconnect(turned);
        run.applying = applyStarted < 0 ? 0 : run.seconds - applyStarted;
        return run;
    }

    PdfView* view() const { return view_; }
    const TReaderSettings& settings() const { return settings_.at("TabSheet1"); }
    const QuietDialogs& dialogs() const { return dialogs_; }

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
    std::unique_ptr<CitationCopy> copy_;
    PdfView* view_ = nullptr;
};

// Made in main() and gone before the application is.
std::unique_ptr<ReaderBench> theReader;
ReaderBench& reader() {
    return *theReader;
}

// The longest gap between two turns of an idle event loop over the time given: what the machine's
// other work alone does to the main thread.
double idleGap(double seconds) {
    QEventLoop loop;
    QTimer turns;
    turns.setTimerType(Qt::PreciseTimer);
    turns.setInterval(kTurnMilliseconds);
    QElapsedTimer clock;
    double lastTurn = 0;
    double longest = 0;
    QObject::connect(&turns, &QTimer::timeout, &loop, [&] {
        const double at = secondsOf(clock);
        longest = std::max(longest, at - lastTurn);
        lastTurn = at;
        if (at >= seconds) {
            loop.quit();
        }
    });
    clock.start();
    turns.start();
    loop.exec();
    return longest;
}

double bareTextLoop() {
    QByteArray bytes = book();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QElapsedTimer timer;
    timer.start();
    QPdfDocument document;
    document.load(&buffer);
    qsizetype characters = 0;
    for (int page = 1; page < kPages; ++page) {
        characters += document.getAllText(page).text().size();
    }
    benchmark::DoNotOptimize(characters);
    return secondsOf(timer);
}

double pdftotext(const QString& file) {
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"),
                   QString::number(kPages), file, QStringLiteral("/dev/null")});
    if (!process.waitForFinished(120'000) || process.exitCode() != 0) {
        return -1;
    }
    return secondsOf(timer);
}

void FirstSearch_BesideBareGetAllText(benchmark::State& state) {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("book.pdf"));
    {
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(book());
    }
    double searchTotal = 0;
    double bareTotal = 0;
    double popplerTotal = 0;
    double longestGap = 0;
    double applying = 0;
    double searchProcessor = 0;
    double bareProcessor = 0;
    double idleLongest = 0;
    double fromOpeningTotal = 0;
    double bareWorkerTotal = 0;
    bool bareFirst = false;
    for (auto _ : state) {
        // The bare loop before the search every other time, so that neither side gains from
        // going second.
        const auto bare = [&] {
            const std::clock_t bareStart = std::clock();
            bareTotal += bareTextLoop();
            bareProcessor += static_cast<double>(std::clock() - bareStart) / CLOCKS_PER_SEC;
            std::thread worker([&] { bareWorkerTotal += bareTextLoop(); });
            worker.join();
        };
        state.PauseTiming();
        if (bareFirst) {
            bare();
        }
        QElapsedTimer sinceOpening;
        sinceOpening.start();
        PdfView* const view = reader().open();
        if (view == nullptr) {
            state.SkipWithError("no document");
            break;
        }
        // Laid out and its first page on show, as the reader shows a book it opens.
        QCoreApplication::sendPostedEvents();
        view->repaintNow();
        const double opening = secondsOf(sinceOpening);
        state.ResumeTiming();
        const std::clock_t processor = std::clock();
        const ReaderBench::Run run = reader().searchForward();
        searchProcessor += static_cast<double>(std::clock() - processor) / CLOCKS_PER_SEC;
        longestGap = std::max(longestGap, run.longestGap);
        applying += run.applying;
        if (view->pageIndex() != kPages - 1 || view->highlightRects().size() != 1) {
            state.SkipWithError("the last page was not found and marked");
            break;
        }
        state.SetIterationTime(run.seconds);
        searchTotal += run.seconds;
        fromOpeningTotal += opening + run.seconds;

        state.PauseTiming();
        reader().close();
        if (!bareFirst) {
            bare();
        }
        bareFirst = !bareFirst;
        popplerTotal += pdftotext(file);
        idleLongest = std::max(idleLongest, idleGap(run.seconds));
        state.ResumeTiming();
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["bare_ms"] = bareTotal * 1e3 / iterations;
    state.counters["pdftotext_ms"] = popplerTotal * 1e3 / iterations;
    state.counters["search/bare"] = searchTotal / bareTotal;
    state.counters["opened+search/bare"] = fromOpeningTotal / bareTotal;
    state.counters["bare_worker_ms"] = bareWorkerTotal * 1e3 / iterations;
    state.counters["search/bare_worker"] = searchTotal / bareWorkerTotal;
    state.counters["cpu search/bare"] = searchProcessor / bareProcessor;
    state.counters["max_gap_ms"] = longestGap * 1e3;
    state.counters["apply_ms"] = applying * 1e3 / iterations;
    state.counters["idle_gap_ms"] = idleLongest * 1e3;
}

void RepeatSearch(benchmark::State& state) {
    PdfView* const view = reader().open();
    reader().searchForward();  // the texts at hand from now on
    double longestGap = 0;
    for (auto _ : state) {
        state.PauseTiming();
        view->setPageIndex(0);
        view->repaintNow();
        state.ResumeTiming();
        const ReaderBench::Run run = reader().searchForward();
        state.SetIterationTime(run.seconds);
        longestGap = std::max(longestGap, run.longestGap);
        if (view->pageIndex() != kPages - 1) {
            state.SkipWithError("the last page was not found");
            break;
        }
    }
    state.counters["max_gap_ms"] = longestGap * 1e3;
    reader().close();
}

void CopyFullPage(benchmark::State& state) {
    PdfView* const view = reader().open();
    const int page = 500;
    view->setPageIndex(page);
    view->selectText(0, view->charCount(page));
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_C, Qt::ControlModifier,
                          QStringLiteral("\x03"));
        QApplication::sendEvent(view, &press);
        QApplication::sendEvent(view, &release);
        state.SetIterationTime(secondsOf(timer));
    }
    const Json& copied = reader().settings().TextCopyObject.at("data");
    if (copied.size() != 1 || copied[0].at("text").get<std::string>().size() < 3000) {
        state.SkipWithError("the page was not copied");
        return;
    }
    state.counters["passage_chars"] =
        static_cast<double>(copied[0].at("text").get<std::string>().size());
    // The same passage asked of the library line by line, as text inside each line rectangle.
    QElapsedTimer lines;
    lines.start();
    QStringList texts;
    for (const PageRect& rect : view->textRects(0, view->charCount(page))) {
        texts << view->textInRect(view->pageToDevice(rect));
    }
    benchmark::DoNotOptimize(texts);
    state.counters["rects_text_ms"] = secondsOf(lines) * 1e3;
    reader().close();
}

BENCHMARK(FirstSearch_BesideBareGetAllText)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4);
BENCHMARK(RepeatSearch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(CopyFullPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    QElapsedTimer writing;
    writing.start();
    const qsizetype size = book().size();
    std::printf("book: %d pages, %lld bytes, written in %lld ms; platform %s\n", kPages,
                static_cast<long long>(size), static_cast<long long>(writing.elapsed()),
                qPrintable(QGuiApplication::platformName()));
    theReader = std::make_unique<ReaderBench>();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theReader.reset();
    return 0;
}
