// The annotation tools on a shown PDF view over a page of dense text, offscreen, each figure beside
// the page alone measured in the same iterations (counters: the page-alone mean wall time, the
// ratio of the means, the best iteration of each side):
//   Paint2000     a frame of a page with 2,000 annotations of mixed types (see mixedDocument)
//                 -> repainted;
//                 beside: the same frame with the annotations hidden (the page image alone)
//   HighlightPage the release of a highlight drag over the whole page's text (52 lines) -> the
//                 entry made and the next frame painted; beside: a frame of the page alone
//   PaintKinds    the 2,000 entries alone on an image, by kind, strokes from the images kept
// Goals: Paint2000 under 4 ms a frame, HighlightPage under 30 ms from release to frame.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "reader/bookdata/ReaderSettings.h"
#include "reader/pageview/AnnotationPainter.h"
#include "reader/pageview/PdfView.h"
#include "reader/viewtools/AnnotationHost.h"
#include "reader/viewtools/AnnotationTools.h"
#include "service/Dialogs.h"
#include "tests/support/pdf/GeneratedPdf.h"

namespace {

using namespace library;

const QSize kViewSize(1000, 900);

// Two pages of body text without page numbers, of the first 21 words only.
QByteArray makeBook() {
    return library::testing::bodyTextBook(
        {.pages = 2,
         .words = library::testing::BodyText::bodyWords().first(21),
         .pageNumbers = false});
}

class SilentDialogs final : public IDialogs {
public:
    void message(DialogKind, const std::string& text) override {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
    void titledMessage(DialogKind, const std::string&, const std::string&) override {}
    void acknowledge(DialogKind, const std::string&) override {}
    bool confirm(ConfirmButtons, const std::string&) override { return false; }
};

// One open book on a shown view, as the reader holds it.
class Book final : public AnnotationHost {
public:
    Book() {
        view.resize(kViewSize);
        view.load(makeBook());
        view.setScaleMode(PdfView::ScaleMode::Zoom, 100);
        view.show();
        waitForExposure();
        settings.IdBaca = "loan";
        settings.AnnotationObject = newReaderDocument("book");
        tools.connectView(&view);
    }
    void waitForExposure() {
        QElapsedTimer timer;
        timer.start();
        while (!(view.windowHandle() && view.windowHandle()->isExposed()) &&
               timer.elapsed() < 30'000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
    IDialogs& dialogs() override { return boxes; }
    TReaderSettings* settingsOf(const PdfView& shown) override {
        return &shown == &view ? &settings : nullptr;
    }
    AnnotatedBook bookOfLoan(const std::string& loan) override {
        return loan == settings.IdBaca ? AnnotatedBook{&settings, &view} : AnnotatedBook{};
    }
    void clickToolButton(ToolButton button) override {
        const ToolClickEffect effect = library::clickToolButton(settings.Tools, button);
        if (effect.textSelection) {
            view.setAllowUserTextSelection(*effect.textSelection);
        }
    }
    // The benchmark keeps no journal and counts no idle time.
    void documentChanged(const std::string&) override {}
    void activity(const std::string&) override {}

    SilentDialogs boxes;
    PdfView view;
    TReaderSettings settings;
    AnnotationTools tools{*this};
};

// 2,000 entries of page 0 in four kinds, 500 of each, spread over the page: highlights of one to
// three lines, rectangles of 20 to 250 by 12 to 150 points, pen strokes of 20 movements of up to 6
// points each way, notes.
Json mixedDocument() {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> x(20, 500);
    std::uniform_real_distribution<double> y(40, 800);
    std::uniform_int_distribution<int> lines(1, 3);
    std::uniform_real_distribution<double> step(-6, 6);
    std::uniform_real_distribution<double> across(20, 250);
    std::uniform_real_distribution<double> down(12, 150);
    Json document = newReaderDocument("book");
    AnnotationDocument entries(document);
    for (int i = 0; i < 500; ++i) {
        const double left = x(random);
        const double top = y(random);
        Json highlight = highlightEntry(0, 65535);
        const int count = lines(random);
        for (int line = 0; line < count; ++line) {
            const PageRect rect{left, top - line * 14, left + 120, top - line * 14 - 12};
            addHighlightRect(highlight, QRect(0, 0, 160, 16), rect);
        }
        setBox(highlight, {left, top, left + 120, top - count * 14});
        entries.append(std::move(highlight));

        // A frame around a word, a line or a paragraph.
        const double frameLeft = x(random);
        const double frameTop = y(random);
        entries.append(rectangleEntry(
            0, 255, {frameLeft, frameTop, frameLeft + across(random), frameTop - down(random)}));

        // A hand-drawn stroke: one pointer movement every few points.
        QPointF pen(x(random), y(random));
        Json ink = inkEntry(0, 16711680, pen);
        for (int point = 0; point < 20; ++point) {
            pen += QPointF(step(random), step(random));
            addInkPoint(ink, pen);
        }
        setBox(ink, {pen.x() - 60, pen.y() + 60, pen.x() + 60, pen.y() - 60});
        entries.append(std::move(ink));

        const double noteLeft = x(random);
        const double noteTop = y(random);
        entries.append(noteEntry(0, {"Noto Sans", 10, 0, "1/1/26", "catatan", ""},
                                 {noteLeft, noteTop, noteLeft + 37.5, noteTop - 37.5}));
    }
    return document;
}

struct Side {
    double wall = 0;
    double best = 1e9;
    std::vector<double> each;
    void add(double seconds) {
        wall += seconds;
        best = std::min(best, seconds);
        each.push_back(seconds);
    }
    // On a shared machine the median says more of a frame than the mean.
    double median() {
        if (each.empty()) {
            return 0;
        }
        const auto middle = each.begin() + static_cast<std::ptrdiff_t>(each.size() / 2);
        std::nth_element(each.begin(), middle, each.end());
        return *middle;
    }
};

double secondsSince(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

void reportBeside(benchmark::State& state, Side& measured, Side& page) {
    const auto mean = [&](double seconds) {
        return seconds * 1e3 / static_cast<double>(state.iterations());
    };
    state.counters["page_alone_ms"] = mean(page.wall);
    state.counters["with/alone"] = measured.wall / page.wall;
    state.counters["best_ms"] = measured.best * 1e3;
    state.counters["best_alone_ms"] = page.best * 1e3;
    state.counters["median_ms"] = measured.median() * 1e3;
    state.counters["median_alone_ms"] = page.median() * 1e3;
}

// The page alone: the same view with its annotations hidden.
double framePageAlone(Book& book) {
    book.settings.CurrentAnnotViewState = false;
    QElapsedTimer watch;
    watch.start();
    book.view.repaintNow();
    const double seconds = secondsSince(watch);
    book.settings.CurrentAnnotViewState = true;
    return seconds;
}

void Paint2000_BesidePageAlone(benchmark::State& state) {
    Book book;
    book.settings.AnnotationObject = mixedDocument();
    book.view.repaintNow();
    Side annotated;
    Side alone;
    for (auto _ : state) {
        QElapsedTimer watch;
        watch.start();
        book.view.repaintNow();
        const double seconds = secondsSince(watch);
        state.SetIterationTime(seconds);
        annotated.add(seconds);
        state.PauseTiming();
        alone.add(framePageAlone(book));
        state.ResumeTiming();
    }
    reportBeside(state, annotated, alone);
}

// The 2,000 entries' painting alone, on an image the view's size at the view's mapping, by kind
// (argument: 0 highlights, 1 rectangles, 2 ink, 3 notes, 4 all): where a frame's time goes.
void PaintKinds(benchmark::State& state) {
    Book book;
    book.settings.AnnotationObject = mixedDocument();
    const PageMapping map = book.view.pageMapping();
    AnnotationPage page = book.settings.AnnotationObject.paintPage(0);
    if (state.range(0) < 4) {
        const auto kind = static_cast<AnnotationType>(state.range(0));
        page.entries.removeIf([kind](const DrawnAnnotation& drawn) { return drawn.type != kind; });
    }
    QImage image(kViewSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    InkSprites sprites;
    for (auto _ : state) {
        QPainter painter(&image);
        paintAnnotations(painter, page, map, std::nullopt, &sprites);
    }
}

void send(PdfView& view, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    QMouseEvent event(type, at, view.mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(&view, &event);
}

void HighlightPage_BesidePageAlone(benchmark::State& state) {
    Book book;
    book.view.repaintNow();
    // From the first character to the last: the release's own drag selection takes the page.
    const int characters = book.view.charCount(0);
    const QVector<PageRect> lines = book.view.textRects(0, characters);
    const QRect first = book.view.pageToDevice(lines.front());
    const QRect last = book.view.pageToDevice(lines.back());
    const QPoint start(first.left() + 1, first.center().y());
    const QPoint end(last.left() + last.width() - 1, last.center().y());
    Side highlight;
    Side alone;
    for (auto _ : state) {
        state.PauseTiming();
        book.settings.AnnotationObject = newReaderDocument("book");
        book.clickToolButton(ToolButton::Highlight);
        send(book.view, QEvent::MouseButtonPress, start, Qt::LeftButton);
        send(book.view, QEvent::MouseMove, end, Qt::LeftButton);
        state.ResumeTiming();

        QElapsedTimer watch;
        watch.start();
        send(book.view, QEvent::MouseButtonRelease, end, Qt::NoButton);
        book.view.repaintNow();
        const double seconds = secondsSince(watch);
        state.SetIterationTime(seconds);
        highlight.add(seconds);

        state.PauseTiming();
        const Json& data = book.settings.AnnotationObject.at("data");
        if (data.size() != 1 ||
            data[0]["point_data"].size() != static_cast<std::size_t>(lines.size())) {
            state.SkipWithError("no highlight over the page");
            break;
        }
        book.view.clearSelection();
        alone.add(framePageAlone(book));
        state.ResumeTiming();
    }
    reportBeside(state, highlight, alone);
}

BENCHMARK(Paint2000_BesidePageAlone)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);
BENCHMARK(PaintKinds)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(HighlightPage_BesidePageAlone)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
