// The book's own outline opened in the side panel on R's reference manual (r-doc-pdf, 2,415
// pages, 1,426 outline entries), the book open in the reader's view beside the panel. Times are
// in ms, min/median/max over the iterations.
//   OutlineOpened/RefMan  with the outline read ahead (as the reader reads it, off the main
//                         thread, when the book opens): a new outline panel filled, the entry of a
//                         page deep in the book marked (its chapter unfolded and scrolled to) and
//                         the panel shown -> the end of the tree's first paint (panel_*).
//                         The read itself, from the book's bytes (read_*), and read + panel one
//                         after the other on the main thread (cold_*). Beside them: Qt's own
//                         bookmark model over a document of the same bytes in a bare tree view,
//                         shown and painted (bare_*). entries: the outline's entries at all levels.
// Offscreen unless QT_QPA_PLATFORM says otherwise.
#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QPdfBookmarkModel>
#include <QPdfDocument>
#include <QProcess>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/reader/ReaderBench.h"
#include "reader/bookdata/BookOutline.h"
#include "reader/pageview/PdfView.h"
#include "reader/windows/OutlineView.h"

namespace {

using library::BookOutline;
using library::OutlineView;
using library::PdfView;
using library::bench::median;
using library::bench::referenceManual;
using library::bench::reportSpread;

constexpr int kPanelWidth = 260;

// Stops the clock when the widget's first paint has run: the paint is let through from inside
// the filter, so the time includes it.
class FirstPaint final : public QObject {
public:
    FirstPaint(QWidget* widget, const QElapsedTimer& clock) : widget_(widget), clock_(clock) {
        widget_->installEventFilter(this);
    }
    bool painted() const { return seconds_ >= 0; }
    double seconds() const { return seconds_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != widget_ || event->type() != QEvent::Paint || painted()) {
            return false;
        }
        widget_->removeEventFilter(this);
        QCoreApplication::sendEvent(widget_, event);
        seconds_ = static_cast<double>(clock_.nsecsElapsed()) / 1e9;
        return true;
    }

private:
    QWidget* widget_;
    const QElapsedTimer& clock_;
    double seconds_ = -1;
};

// The view with the book, and the window the panels are shown in beside it.
struct Book {
    QWidget window;
    QHBoxLayout* layout = nullptr;
    PdfView* view = nullptr;
    QBuffer bytes;          // the baseline's own copy
    QPdfDocument document;  // the baseline's Qt PDF document of the same bytes
    int markedPage = 0;
};
std::unique_ptr<Book> theBook;

// The panel made, filled with the outline, marked and shown beside the view; the seconds to the
// end of its first paint, or a negative number when it was never painted.
double panelOpened(const BookOutline& outline) {
    QElapsedTimer clock;
    auto panel = std::make_unique<OutlineView>();
    panel->setFixedWidth(kPanelWidth);
    panel->hide();
    theBook->layout->insertWidget(0, panel.get());
    const FirstPaint paint(panel->tree()->viewport(), clock);
    clock.start();
    panel->setOutline(outline);
    panel->markPage(theBook->markedPage);
    panel->show();
    library::bench::waitFor([&] { return paint.painted(); }, 30'000);
    return paint.painted() ? paint.seconds() : -1;
}

// Qt's bookmark model over the same document in a bare tree view, shown beside the view.
double bareOpened() {
    QElapsedTimer clock;
    auto tree = std::make_unique<QTreeView>();
    tree->setFixedWidth(kPanelWidth);
    tree->setHeaderHidden(true);
    tree->setUniformRowHeights(true);
    tree->hide();
    theBook->layout->insertWidget(0, tree.get());
    const FirstPaint paint(tree->viewport(), clock);
    clock.start();
    QPdfBookmarkModel model;
    model.setDocument(&theBook->document);
    tree->setModel(&model);
    tree->show();
    library::bench::waitFor([&] { return paint.painted(); }, 30'000);
    tree->setModel(nullptr);
    return paint.painted() ? paint.seconds() : -1;
}

void OutlineOpened(benchmark::State& state) {
    std::vector<double> panelSide;
    std::vector<double> readSide;
    std::vector<double> coldSide;
    std::vector<double> bareSide;
    int entries = 0;
    const QByteArray& bytes = theBook->view->documentBytes();
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const BookOutline outline = BookOutline::read(bytes);
        const double read = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        entries = outline.size();
        const double panel = panelOpened(outline);
        const double bare = bareOpened();
        if (panel < 0 || bare < 0) {
            state.SkipWithError("a panel was never painted");
            return;
        }
        readSide.push_back(read);
        panelSide.push_back(panel);
        coldSide.push_back(read + panel);
        bareSide.push_back(bare);
        state.SetIterationTime(panel);
    }
    reportSpread(state, "panel", panelSide);
    reportSpread(state, "read", readSide);
    reportSpread(state, "cold", coldSide);
    reportSpread(state, "bare", bareSide);
    state.counters["entries"] = entries;
    state.counters["pages"] = theBook->view->pageCount();
    state.counters["panel/bare"] = median(panelSide) / median(bareSide);
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);

    const QString manual = referenceManual();
    QFile in(manual);
    if (manual.isEmpty() || !in.open(QIODevice::ReadOnly)) {
        std::printf("RefMan: r-doc-pdf is not installed, its figures are left out\n");
    } else {
        theBook = std::make_unique<Book>();
        theBook->layout = new QHBoxLayout(&theBook->window);
        theBook->view = new PdfView(&theBook->window);
        theBook->layout->addWidget(theBook->view);
        theBook->window.resize(1200, 800);
        const QByteArray file = in.readAll();
        theBook->bytes.setData(file);
        theBook->bytes.open(QIODevice::ReadOnly);
        theBook->document.load(&theBook->bytes);
        if (!theBook->view->load(file) ||
            theBook->document.status() != QPdfDocument::Status::Ready) {
            std::printf("RefMan: %s does not open\n", qPrintable(manual));
            theBook.reset();
        } else {
            theBook->window.show();
            library::bench::waitFor([] { return theBook->view->hasPainted(); });
            // Deep in the book, where the entry sits inside an unfolded chapter.
            theBook->markedPage = theBook->view->pageCount() * 3 / 5;
            std::printf("RefMan: %s, %d pages; the entry of page %d marked\n", qPrintable(manual),
                        theBook->view->pageCount(), theBook->markedPage + 1);
            benchmark::RegisterBenchmark("OutlineOpened/RefMan", OutlineOpened)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(9);
        }
    }
    std::fflush(stdout);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theBook.reset();
    return 0;
}
