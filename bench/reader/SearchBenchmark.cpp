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
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <thread>

#include "bench/reader/ReaderBench.h"
#include "reader/bookdata/ReaderDocuments.h"
#include "reader/pageview/PdfView.h"
#include "reader/viewtools/CitationCopy.h"
#include "tests/support/pdf/GeneratedPdf.h"

namespace {

using namespace library;

constexpr int kPages = 1000;
const QString kKeyword = QStringLiteral("zamrud");
// The period of the timer that notes the turns of the main thread's event loop.
constexpr int kTurnMilliseconds = 5;

const QByteArray& book() {
    static const QByteArray bytes =
        testing::bodyTextBook({.pages = kPages, .lastPageWord = kKeyword});
    return bytes;
}

double secondsOf(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// The shared reader tab with the copy with citation on its view, the book opened as a loan of
// the reader's with its record, and a forward search followed turn by turn of the event loop.
class SearchReader {
public:
    PdfView* open() {
        PdfView* const view = bench_.open(book());
        if (view == nullptr) {
            return nullptr;
        }
        copy_.connectView(view);
        TDetailBook& record = bench_.record("9001");
        record.id_baca = "77";
        record.judul = "Buku Seribu Halaman";
        record.penulis = "Penulis Uji";
        record.penerbit = "Penerbit Uji";
        record.tahun_terbit = "2024";
        bench_.settings().TextCopyObject = newReaderDocument("9001");
        return view;
    }
    void close() { bench_.close(); }

    struct Run {
        double seconds = 0;     // the click to the search's end
        double longestGap = 0;  // between two turns of the event loop while the pages were scanned
        double applying = 0;    // the found page turned to and marked, on the main thread
    };

    // Starts a forward search for the keyword and runs the event loop until it has ended. A
    // precise timer notes every turn of the loop (without keeping the processor busy).
    Run searchForward() {
        bench_.toolbar().edSearch->setText(kKeyword);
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
            QObject::connect(bench_.view(), &PdfView::pageChanged, &loop, [&] {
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
            if (!bench_.searching()) {
                run.seconds = at;
                loop.quit();
            }
        });
        clock.start();
        bench_.toolbar().btnSearchNext->click();
        turns.start();
        loop.exec();
        QObject::disconnect(turned);
        run.applying = applyStarted < 0 ? 0 : run.seconds - applyStarted;
        return run;
    }

    const TReaderSettings& settings() { return bench_.settings(); }

private:
    bench::ReaderBench bench_;
    CitationCopy copy_{bench_.context()};
};

// Made in main() and gone before the application is.
std::unique_ptr<SearchReader> theReader;
SearchReader& reader() {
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
            bareTotal += bench::bareTextLoop(book(), 1);
            bareProcessor += static_cast<double>(std::clock() - bareStart) / CLOCKS_PER_SEC;
            std::thread worker([&] { bareWorkerTotal += bench::bareTextLoop(book(), 1); });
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
        const SearchReader::Run run = reader().searchForward();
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
        const SearchReader::Run run = reader().searchForward();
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
    theReader = std::make_unique<SearchReader>();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theReader.reset();
    return 0;
}
