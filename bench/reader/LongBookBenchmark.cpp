// The in-book search, page turns and the first page on long books: a generated 1,000-page book
// (dense text on every page, the keyword on the last page only) and R's reference manual from
// r-doc-pdf (2,000+ pages of real typesetting), each in the reader's view under the reader's
// toolbar, its page texts read as the reader reads them. Every figure is beside a baseline
// measured in the same run; times are in ms, min/median/max over the iterations.
//   FirstSearch/<book>    the book opened and its first page painted, the texts started at once
//                         as the reader starts them, and the search pressed for a word found on
//                         the last page only (found at run time from pdftotext's text: the first
//                         word of the last page that no other page holds) -> the last page turned
//                         to and marked. Beside it: a bare loop of QPdfDocument::getAllText over
//                         every page on the main thread (bare_*), pdftotext over the whole file
//                         (pdftotext_*) and, when it is installed, mutool's text output
//                         (mutool_*).
//   PageTurn/<book>       with the book just opened and its texts being read (a search for a word
//                         on no page hurries the reading; the first page change ends the scan,
//                         the reading goes on), Page Down sent to the view -> the end of the
//                         view's paint of the next page, which was not rendered ahead (a jump far
//                         away, not painted, comes before each turn).
//                         50 turns, each ending before the texts were all read (the book is
//                         opened again when they are); turn_p95_ms and turn_median_ms. Beside it:
//                         a bare render of the same pages at the same size, nothing else running
//                         (bare_p95_ms, bare_median_ms).
//   PageTurnWhileListing/Generated
//                         the book just opened and its texts read from the first paint on as the
//                         reader reads them (nothing hurries them), every hit of a common word
//                         of the text listed into a shown hit list; Page Down -> the end of the
//                         paint of the next page, not rendered ahead, as in PageTurn. 50 turns,
//                         each before the list finished (the book is opened again when it
//                         has); turn_p95_ms, turn_median_ms, turn_max_ms. Beside it: the hits
//                         listed and the seconds from the first paint to the list's end
//                         (list_s, measured once the turns are done), and a bare render of the
//                         same pages (bare_p95_ms).
//   FirstPage/<book>      the bytes in hand -> the view loaded, its texts started as the reader
//                         starts them, the end of its first paint. Beside it: the bytes into a bare
//                         QPdfDocument and page 0 rendered at the same size (bare_*); and, to
//                         tell where the time goes, the same view with no texts read
//                         (view_no_texts_*). The reader checks each book in a child process
//                         before its view loads it (bookdata/BookCheck): the check alone
//                         (check_*), and the check and then the view, one after the other
//                         (checked_*; the reader runs the check beside the loan's request, so
//                         this is the most it adds), with check_added_ms the difference of the
//                         medians.
// Offscreen unless QT_QPA_PLATFORM says otherwise.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QPainter>
#include <QPdfDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/reader/ReaderBench.h"
#include "reader/bookdata/BookCheck.h"
#include "reader/bookdata/PageTexts.h"
#include "reader/bookdata/SearchHits.h"
#include "reader/pageview/PdfView.h"
#include "reader/windows/SearchHitsView.h"
#include "tests/support/pdf/GeneratedPdf.h"

namespace {

using namespace library;

constexpr int kGeneratedPages = 1000;
constexpr int kTurns = 50;
using bench::kLongWait;
using bench::median;
using bench::referenceManual;
using bench::reportSpread;
using bench::waitFor;

QByteArray makeBook() {
    return testing::bodyTextBook(
        {.pages = kGeneratedPages, .lastPageWord = QStringLiteral("zamrud")});
}

struct Book {
    QString name;
    QString file;  // for the command-line tools
    QByteArray bytes;
    int pages = 0;
    QString lastPageWord;  // on the last page and on no other
    QString absentWord;    // on no page
};

// Made in main() before the benchmarks are registered.
std::vector<Book> theBooks;

double secondsOf(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// The texts of the file's pages as pdftotext reads them (it ends every page with a form feed).
std::optional<QStringList> popplerPages(const QString& file, int pages) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    if (!process.waitForFinished(kLongWait) || process.exitCode() != 0) {
        return std::nullopt;
    }
    QStringList texts = QString::fromUtf8(process.readAllStandardOutput()).split('\f');
    if (texts.size() < pages) {
        return std::nullopt;
    }
    texts.resize(pages);
    return texts;
}

// The first word of the last page that no other page holds, ignoring case as the search does:
// runs of letters, digits, '_' and '.' with a letter in them, four characters at least.
QString wordOnlyOnLastPage(const QStringList& pages) {
    const QString others = pages.mid(0, pages.size() - 1).join('\f').toLower();
    static const QRegularExpression word(QStringLiteral(R"([\p{L}\p{N}_.]*\p{L}[\p{L}\p{N}_.]*)"));
    for (const QRegularExpressionMatch& match : word.globalMatch(pages.last())) {
        QString candidate = match.captured();
        while (candidate.endsWith('.')) {
            candidate.chop(1);
        }
        if (candidate.size() >= 4 && !others.contains(candidate.toLower())) {
            return candidate;
        }
    }
    return {};
}

QString wordOnNoPage(const QStringList& pages) {
    const QString all = pages.join('\f').toLower();
    QString candidate = QStringLiteral("qzxwvjk");
    while (all.contains(candidate)) {
        candidate += 'q';
    }
    return candidate;
}

std::optional<Book> prepare(QString name, QString file, QByteArray bytes) {
    Book book;
    book.name = std::move(name);
    book.file = std::move(file);
    book.bytes = std::move(bytes);
    QBuffer buffer(&book.bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    book.pages = document.pageCount();
    const std::optional<QStringList> texts = popplerPages(book.file, book.pages);
    if (book.pages == 0 || !texts) {
        std::printf("%s: cannot be read\n", qPrintable(book.name));
        return std::nullopt;
    }
    book.lastPageWord = wordOnlyOnLastPage(*texts);
    book.absentWord = wordOnNoPage(*texts);
    if (book.lastPageWord.isEmpty()) {
        std::printf("%s: no word on its last page alone\n", qPrintable(book.name));
        return std::nullopt;
    }
    std::printf("%s: %d pages, %lld bytes; on the last page alone: \"%s\"; on none: \"%s\"\n",
                qPrintable(book.name), book.pages, static_cast<long long>(book.bytes.size()),
                qPrintable(book.lastPageWord), qPrintable(book.absentWord));
    return book;
}

// Made in main() and gone before the application is.
std::unique_ptr<bench::ReaderBench> theReader;

// Nearest rank.
double percentile(std::vector<double> values, double share) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto rank =
        static_cast<std::size_t>(std::ceil(share * static_cast<double>(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

// The tool's run to its end, its output thrown away; nothing when it failed.
std::optional<double> toolRun(const QString& program, const QStringList& arguments) {
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForFinished(kLongWait) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        return std::nullopt;
    }
    return secondsOf(timer);
}

void FirstSearch(benchmark::State& state, const Book& book) {
    const QString mutool = QStandardPaths::findExecutable(QStringLiteral("mutool"));
    std::vector<double> search;
    std::vector<double> bare;
    std::vector<double> poppler;
    std::vector<double> mupdf;
    const auto baselines = [&] {
        bare.push_back(bench::bareTextLoop(book.bytes, 0));
        if (const auto seconds =
                toolRun(QStringLiteral("pdftotext"), {book.file, QStringLiteral("/dev/null")})) {
            poppler.push_back(*seconds);
        }
        if (!mutool.isEmpty()) {
            if (const auto seconds = toolRun(
                    mutool, {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-F"),
                             QStringLiteral("txt"), QStringLiteral("-o"),
                             QStringLiteral("/dev/null"), book.file})) {
                mupdf.push_back(*seconds);
            }
        }
    };
    bool baselinesFirst = false;
    for (auto _ : state) {
        // The baselines before the search every other time, so that neither side gains from
        // going second.
        if (baselinesFirst) {
            baselines();
        }
        PdfView* const view = theReader->open(book.bytes);
        if (view == nullptr) {
            state.SkipWithError("no document");
            break;
        }
        theReader->showFirstPage();
        QElapsedTimer clock;
        clock.start();
        theReader->pressSearch(book.lastPageWord);
        if (!waitFor([] { return !theReader->searching(); })) {
            state.SkipWithError("the search never ended");
            break;
        }
        const double seconds = secondsOf(clock);
        if (view->pageIndex() != book.pages - 1 || view->highlightRects().isEmpty()) {
            state.SkipWithError("the last page was not found and marked");
            break;
        }
        state.SetIterationTime(seconds);
        search.push_back(seconds);
        theReader->close();
        if (!baselinesFirst) {
            baselines();
        }
        baselinesFirst = !baselinesFirst;
    }
    theReader->close();
    state.counters["pages"] = book.pages;
    reportSpread(state, "search", search);
    reportSpread(state, "bare", bare);
    reportSpread(state, "pdftotext", poppler);
    reportSpread(state, "mutool", mupdf);
    if (!bare.empty()) {
        state.counters["search/bare"] = median(search) / median(bare);
    }
}

// Sends Page Down and runs the event loop until the view has painted the page after it; the
// seconds from the key to the end of that paint, or nothing when no such paint came.
std::optional<double> turnToNextPage(PdfView& view) {
    const int next = view.pageIndex() + 1;
    QEventLoop loop;
    bool painted = false;
    view.setPaintHook([&](QPainter&) {
        if (view.pageIndex() == next) {
            painted = true;
            loop.quit();
        }
    });
    QTimer::singleShot(30'000, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(&view, &press);
    if (!painted) {
        loop.exec();
    }
    const double seconds = secondsOf(clock);
    view.setPaintHook({});
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(&view, &release);
    return painted ? std::optional(seconds) : std::nullopt;
}

// The seconds each page takes to render bare at the size, nothing else running.
std::vector<double> bareRenders(const Book& book, const std::vector<int>& pages, QSize pixels) {
    QByteArray bytes = book.bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    std::vector<double> bare;
    for (const int page : pages) {
        QElapsedTimer clock;
        clock.start();
        const QImage image = document.render(page, pixels);
        bare.push_back(secondsOf(clock));
        benchmark::DoNotOptimize(image.constBits());
    }
    return bare;
}

void PageTurn(benchmark::State& state, const Book& book) {
    std::vector<double> turns;
    std::vector<int> pagesTurnedTo;
    int openings = 0;
    int turnsAfterReading = 0;
    QSize pagePixels;
    for (auto _ : state) {
        PdfView* view = nullptr;
        // Far apart, so that no page is near one shown before.
        int target = book.pages / 3;
        const int stride = std::max(book.pages / 7, 3) + 1;
        while (static_cast<int>(turns.size()) < kTurns) {
            if (view == nullptr || theReader->textsAllRead()) {
                if (openings == kTurns) {
                    state.SkipWithError("the texts were read before the turns were done");
                    return;
                }
                view = theReader->open(book.bytes);
                if (view == nullptr) {
                    state.SkipWithError("no document");
                    return;
                }
                ++openings;
                theReader->showFirstPage();
                theReader->pressSearch(book.absentWord);
                if (!waitFor([] { return theReader->textsHurried(); }, 10'000)) {
                    state.SkipWithError("the search never hurried the reading");
                    return;
                }
                pagePixels = view->pageRect().size() * view->devicePixelRatioF();
            }
            target = 1 + (target + stride) % (book.pages - 1);
            view->setPageIndex(target - 1);  // not painted: its neighbours are not rendered ahead
            if (view->isPageRendered(target)) {
                continue;
            }
            const std::optional<double> seconds = turnToNextPage(*view);
            if (!seconds) {
                state.SkipWithError("the turned page was never painted");
                return;
            }
            if (theReader->textsAllRead()) {
                ++turnsAfterReading;  // not counted: the reading had ended
            } else {
                turns.push_back(*seconds);
                pagesTurnedTo.push_back(target);
            }
            // Settled before the next turn: the neighbours rendered ahead, as a member reading
            // the page would find them.
            waitFor([&] { return view->isPageRendered(target + 1) || target + 1 >= book.pages; },
                    10'000);
        }
        state.SetIterationTime(median(turns));
    }
    theReader->close();
    const std::vector<double> bare = bareRenders(book, pagesTurnedTo, pagePixels);
    state.counters["turn_p95_ms"] = percentile(turns, 0.95) * 1e3;
    state.counters["turn_median_ms"] = median(turns) * 1e3;
    state.counters["turn_max_ms"] = *std::max_element(turns.begin(), turns.end()) * 1e3;
    state.counters["bare_p95_ms"] = percentile(bare, 0.95) * 1e3;
    state.counters["bare_median_ms"] = median(bare) * 1e3;
    state.counters["openings"] = openings;
    state.counters["turns_after_reading"] = turnsAfterReading;
}

void PageTurnWhileListing(benchmark::State& state, const Book& book, const QString& word) {
    SearchHitsView panel;
    panel.resize(280, 600);
    panel.show();
    std::vector<double> turns;
    std::vector<int> pagesTurnedTo;
    std::vector<double> listSeconds;
    int openings = 0;
    int hits = 0;
    QSize pagePixels;
    for (auto _ : state) {
        PdfView* view = nullptr;
        std::unique_ptr<SearchHitList> list;
        QElapsedTimer sinceFirstPaint;
        int target = book.pages / 3;
        const int stride = std::max(book.pages / 7, 3) + 1;
        while (static_cast<int>(turns.size()) < kTurns) {
            if (view == nullptr || list->isFinished()) {
                if (openings == kTurns) {
                    state.SkipWithError("the list was done before the turns were");
                    return;
                }
                list.reset();
                view = theReader->open(book.bytes, false);
                if (view == nullptr) {
                    state.SkipWithError("no document");
                    return;
                }
                ++openings;
                theReader->showFirstPage();
                // The texts from the first paint on, as the reader starts them.
                sinceFirstPaint.start();
                list = std::make_unique<SearchHitList>(
                    std::make_shared<PageTexts>(view->documentBytes(), view->pageCount()), word);
                panel.start(word);
                QObject::connect(list.get(), &SearchHitList::hitsFound, &panel,
                                 &SearchHitsView::append);
                QObject::connect(list.get(), &SearchHitList::finished, &panel,
                                 &SearchHitsView::finish);
                pagePixels = view->pageRect().size() * view->devicePixelRatioF();
            }
            target = 1 + (target + stride) % (book.pages - 1);
            view->setPageIndex(target - 1);  // not painted: its neighbours are not rendered ahead
            if (view->isPageRendered(target)) {
                continue;
            }
            const std::optional<double> seconds = turnToNextPage(*view);
            if (!seconds) {
                state.SkipWithError("the turned page was never painted");
                return;
            }
            if (!list->isFinished()) {
                turns.push_back(*seconds);
                pagesTurnedTo.push_back(target);
            }
            waitFor([&] { return view->isPageRendered(target + 1) || target + 1 >= book.pages; },
                    10'000);
        }
        if (!waitFor([&] { return list->isFinished(); })) {
            state.SkipWithError("the list never finished");
            return;
        }
        listSeconds.push_back(secondsOf(sinceFirstPaint));
        hits = list->hitCount();
        if (panel.hitCount() != hits) {
            state.SkipWithError("the panel does not show every hit");
            return;
        }
        state.SetIterationTime(median(turns));
    }
    theReader->close();
    const std::vector<double> bare = bareRenders(book, pagesTurnedTo, pagePixels);
    state.counters["turn_p95_ms"] = percentile(turns, 0.95) * 1e3;
    state.counters["turn_median_ms"] = median(turns) * 1e3;
    state.counters["turn_max_ms"] = *std::max_element(turns.begin(), turns.end()) * 1e3;
    state.counters["bare_p95_ms"] = percentile(bare, 0.95) * 1e3;
    state.counters["hits"] = hits;
    state.counters["list_s"] = median(listSeconds);
    state.counters["openings"] = openings;
}

void FirstPage(benchmark::State& state, const Book& book) {
    QSize pagePixels;
    if (PdfView* const view = theReader->open(book.bytes)) {
        theReader->showFirstPage();
        pagePixels = view->pageRect().size() * view->devicePixelRatioF();
    }
    theReader->close();
    if (pagePixels.isEmpty()) {
        state.SkipWithError("no document");
        return;
    }
    std::vector<double> viewSide;
    std::vector<double> viewAlone;
    std::vector<double> bareSide;
    const auto inView = [&](std::vector<double>& side, bool startTexts) {
        QElapsedTimer clock;
        clock.start();
        PdfView* const view = theReader->open(book.bytes, startTexts);
        if (view == nullptr) {
            return false;
        }
        // The end of the view's first paint, which the window's layout may bring before the
        // paint asked for.
        double painted = -1;
        view->setPaintHook([&](QPainter&) {
            if (painted < 0) {
                painted = secondsOf(clock);
            }
        });
        theReader->showFirstPage();
        view->setPaintHook({});
        side.push_back(painted);
        theReader->close();
        return true;
    };
    std::vector<double> checkAlone;
    std::vector<double> checkedSide;
    const auto check = [&] {
        QElapsedTimer clock;
        clock.start();
        std::optional<BookFault> fault;
        const BookCheck running(
            BookCheckProgram::standard(),
            std::string_view(book.bytes.constData(), static_cast<std::size_t>(book.bytes.size())),
            [&fault](BookFault found) { fault = found; });
        while (!fault) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        checkAlone.push_back(secondsOf(clock));
        return *fault == BookFault::None;
    };
    const auto checkedView = [&] {
        std::vector<double> view;
        if (!check() || !inView(view, true)) {
            return false;
        }
        checkedSide.push_back(checkAlone.back() + view.back());
        return true;
    };
    const auto bare = [&] {
        QElapsedTimer clock;
        clock.start();
        QByteArray bytes = book.bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QPdfDocument document;
        document.load(&buffer);
        const QImage page = document.render(0, pagePixels);
        bareSide.push_back(secondsOf(clock));
        benchmark::DoNotOptimize(page.constBits());
        return true;
    };
    // The view as the reader opens it, the same view with no texts read (where the time goes)
    // and the bare document, in turns, so that none gains from its place.
    const std::vector<std::function<bool()>> sides = {[&] { return inView(viewSide, true); },
                                                      [&] { return inView(viewAlone, false); },
                                                      bare, checkedView};
    std::size_t first = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < sides.size(); ++i) {
            if (!sides[(first + i) % sides.size()]()) {
                state.SkipWithError("no document");
                return;
            }
        }
        first = (first + 1) % sides.size();
        state.SetIterationTime(viewSide.back());
    }
    reportSpread(state, "view", viewSide);
    reportSpread(state, "view_no_texts", viewAlone);
    reportSpread(state, "bare", bareSide);
    reportSpread(state, "check", checkAlone);
    reportSpread(state, "checked", checkedSide);
    state.counters["check_added_ms"] = (median(checkedSide) - median(viewSide)) * 1e3;
    state.counters["view/bare"] = median(viewSide) / median(bareSide);
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    const QString textReader = PageTexts::readerProgram();
    const bool mutool = !QStandardPaths::findExecutable(QStringLiteral("mutool")).isEmpty();
    std::printf(
        "page-text-reader: %s; mutool: %s\n",
        textReader.isEmpty() ? "missing, the texts are read in-process" : qPrintable(textReader),
        mutool ? "present" : "missing");

    const QTemporaryDir folder;
    {
        const QString file = QDir(folder.path()).filePath(QStringLiteral("generated.pdf"));
        const QByteArray bytes = makeBook();
        QFile out(file);
        if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size()) {
            out.close();
            if (auto book = prepare(QStringLiteral("Generated"), file, bytes)) {
                theBooks.push_back(std::move(*book));
            }
        }
    }
    if (const QString manual = referenceManual(); manual.isEmpty()) {
        std::printf("RefMan: r-doc-pdf is not installed, its figures are left out\n");
    } else {
        QFile in(manual);
        if (in.open(QIODevice::ReadOnly)) {
            if (auto book = prepare(QStringLiteral("RefMan"), manual, in.readAll())) {
                theBooks.push_back(std::move(*book));
            }
        }
    }
    std::fflush(stdout);

    // Registered after every book is in place: they refer to their book.
    for (const Book& book : theBooks) {
        const bool generated = book.name == QStringLiteral("Generated");
        benchmark::RegisterBenchmark(("FirstSearch/" + book.name).toStdString().c_str(),
                                     FirstSearch, book)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(generated ? 5 : 3);
        benchmark::RegisterBenchmark(("PageTurn/" + book.name).toStdString().c_str(), PageTurn,
                                     book)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
        if (generated) {
            // "buku": one word in 28 of the generated text, some 25 a page.
            benchmark::RegisterBenchmark("PageTurnWhileListing/Generated", PageTurnWhileListing,
                                         book, QStringLiteral("buku"))
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
        }
        benchmark::RegisterBenchmark(("FirstPage/" + book.name).toStdString().c_str(), FirstPage,
                                     book)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(15);
    }
    theReader = std::make_unique<bench::ReaderBench>();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theReader.reset();
    return 0;
}
