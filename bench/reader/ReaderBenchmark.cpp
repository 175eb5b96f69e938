// The PDF view on a 300-page text book written with QPdfWriter, offscreen, each figure beside its
// bare Qt PDF baseline measured in the same iterations (counters: the baseline's mean wall time
// and the ratio of the means, the best iteration of each side and their ratio, and the ratio of
// processor times):
//   FirstPage   bytes in hand -> the view made in a shown window, loaded, its first page painted;
//               baseline: the bytes into a bare QPdfDocument and page 0 rendered once
//   NextPage    setPageIndex to a page rendered ahead -> painted on a shown view;
//               baseline: a bare render of that page at the same size
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QPdfDocument>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <stdexcept>

#include "reader/pageview/PdfView.h"
#include "tests/support/pdf/GeneratedPdf.h"

namespace {

using library::PdfView;

constexpr int kPages = 300;
const QSize kViewSize(1000, 800);

const QByteArray& book() {
    static const QByteArray bytes = library::testing::bodyTextBook({.pages = kPages});
    return bytes;
}

double secondsOf(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// The size the view renders page 0 at: the bare baselines render at the same size.
QSize pagePixels() {
    PdfView view;
    view.resize(kViewSize);
    view.load(book());
    return view.pageRect().size() * view.devicePixelRatioF();
}

// A bare Qt PDF document over its own copy of the bytes, as the baselines use it.
struct BareDocument {
    QByteArray bytes = book();
    QBuffer buffer{&bytes};
    QPdfDocument document;
    BareDocument() {
        buffer.open(QIODevice::ReadOnly);
        document.load(&buffer);
    }
};

// One side of a comparison: wall time, its best iteration and the process's processor time. On
// a machine that other work shares, the best iterations and the processor time keep the ratio
// honest; the mean wall time is what the member waits.
struct Side {
    double wall = 0;
    double best = 1e9;
    double processor = 0;
};

class Stopwatch {
public:
    Stopwatch() {
        wall_.start();
        processor_ = std::clock();
    }
    void addTo(Side& side) const {
        const double seconds = wallSeconds();
        side.wall += seconds;
        side.best = std::min(side.best, seconds);
        side.processor += static_cast<double>(std::clock() - processor_) / CLOCKS_PER_SEC;
    }
    double wallSeconds() const { return secondsOf(wall_); }

private:
    QElapsedTimer wall_;
    std::clock_t processor_;
};

void reportBeside(benchmark::State& state, const Side& view, const Side& bare) {
    const auto mean = [&](double seconds) {
        return seconds * 1e3 / static_cast<double>(state.iterations());
    };
    state.counters["bare_ms"] = mean(bare.wall);
    state.counters["view/bare"] = view.wall / bare.wall;
    state.counters["best_view_ms"] = view.best * 1e3;
    state.counters["best_bare_ms"] = bare.best * 1e3;
    state.counters["best view/bare"] = view.best / bare.best;
    state.counters["cpu view/bare"] = view.processor / bare.processor;
}

bool waitFor(const std::function<bool()>& condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 30'000) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Each iteration: a view made in a shown window, loaded from the bytes and its first page painted
// into the window; then a bare document loaded and its first page rendered once at the same size.
// Interleaved, so that both see the same load on the machine.
void FirstPage_ViewBesideBareQtPdf(benchmark::State& state) {
    const QSize size = pagePixels();
    QWidget window;
    window.resize(kViewSize);
    window.show();
    if (!waitFor([&] { return window.windowHandle() && window.windowHandle()->isExposed(); })) {
        state.SkipWithError("the window never showed");
        return;
    }
    Side viewSide;
    Side bareSide;
    for (auto _ : state) {
        const Stopwatch viewWatch;
        auto view = std::make_unique<PdfView>(&window);
        view->setGeometry(window.rect());
        if (!view->load(book())) {
            state.SkipWithError("no document");
            break;
        }
        view->show();
        view->repaintNow();
        state.SetIterationTime(viewWatch.wallSeconds());
        viewWatch.addTo(viewSide);

        state.PauseTiming();
        view.reset();
        {
            const Stopwatch bareWatch;
            BareDocument bare;
            const QImage page = bare.document.render(0, size);
            benchmark::DoNotOptimize(page.constBits());
            bareWatch.addTo(bareSide);
        }
        state.ResumeTiming();
    }
    reportBeside(state, viewSide, bareSide);
}

// Each iteration: once the next page is rendered ahead, the turn to it and its paint on a shown
// view; then a bare render of that page at the same size.
void NextPage_ViewBesideBareQtPdf(benchmark::State& state) {
    PdfView view;
    view.resize(kViewSize);
    view.load(book());
    view.show();
    view.repaintNow();
    BareDocument bare;
    const QSize size = pagePixels();
    Side viewSide;
    Side bareSide;
    for (auto _ : state) {
        const int next = (view.pageIndex() + 1) % kPages;
        if (!waitFor([&] { return view.isPageRendered(next); })) {
            state.SkipWithError("the next page was never rendered ahead");
            break;
        }
        const Stopwatch viewWatch;
        view.setPageIndex(next);
        view.repaintNow();
        state.SetIterationTime(viewWatch.wallSeconds());
        viewWatch.addTo(viewSide);
        if (view.pageIndex() != next) {
            state.SkipWithError("no turn");
            break;
        }

        state.PauseTiming();
        const Stopwatch bareWatch;
        const QImage image = bare.document.render(next, size);
        bareWatch.addTo(bareSide);
        benchmark::DoNotOptimize(image.constBits());
        state.ResumeTiming();
    }
    reportBeside(state, viewSide, bareSide);
}

BENCHMARK(FirstPage_ViewBesideBareQtPdf)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);
BENCHMARK(NextPage_ViewBesideBareQtPdf)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(150);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    QElapsedTimer writing;
    writing.start();
    const qsizetype size = book().size();
    std::printf("book: %d pages, %lld bytes, written in %lld ms\n", kPages,
                static_cast<long long>(size), static_cast<long long>(writing.elapsed()));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
