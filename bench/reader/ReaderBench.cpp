/*
 * Drives the reader's toolbar, tab and in-book search in a real window, and supplies the waiting,
 * timing and summary helpers that the benchmarks share. The constructor builds the window and the
 * search once; after that each open() first runs close(), so at most one book is loaded at a time.
 * The view, the records and the settings belong to the open book and go with it, while the window,
 * toolbar and search stay for the next one.
 */
#include "bench/reader/ReaderBench.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QProcess>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

#include "reader/bookdata/PageTexts.h"
#include "reader/pageview/PdfView.h"

namespace library::bench {

namespace {

// Tab label, object name and settings key at once, so settings() and the tab must keep using the
// same string.
const QString kTabName = QStringLiteral("TabSheet1");

}  // namespace

bool waitFor(const std::function<bool()>& condition, int milliseconds) {
    if (condition()) {
        return true;
    }
    QEventLoop loop;
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    poll.setInterval(2);
    bool met = false;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition()) {
            met = true;
            loop.quit();
        }
    });
    // The loop is the timer's context object, so a deadline still pending when the condition is
    // met dies with the loop. After a timeout the condition is not looked at again.
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    poll.start();
    loop.exec();
    return met;
}

double bareTextLoop(const QByteArray& bytes, int firstPage) {
    // The document reads from the buffer while pages are asked for, so copy and buffer are
    // declared before it and destroyed after it.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QElapsedTimer timer;
    timer.start();
    QPdfDocument document;
    document.load(&buffer);
    qsizetype characters = 0;
    // Page numbers start at 0: with firstPage 1, a 1,000-page book gives 999 pages of text.
    // Loading is inside the measured time too.
    for (int page = firstPage; page < document.pageCount(); ++page) {
        characters += document.getAllText(page).text().size();
    }
    benchmark::DoNotOptimize(characters);
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

ReaderBench::ReaderBench() : tabs_(new QTabWidget(&window_)) {
    auto* const layout = new QVBoxLayout(&window_);
    toolbar_ = buildReaderToolbar(&window_);
    layout->addWidget(toolbar_.PanelToolbar);
    layout->addWidget(tabs_, 1);
    tab_ = new QWidget;
    tab_->setObjectName(kTabName);
    new QVBoxLayout(tab_);
    tabs_->addTab(tab_, kTabName);
    window_.resize(1000, 900);
    window_.show();
    // windowHandle() is null until the native window exists, hence the test before isExposed().
    waitFor([this] { return window_.windowHandle() && window_.windowHandle()->isExposed(); },
            10'000);
    window_.repaint();
    search_ = std::make_unique<InBookSearch>(context());
}

ReaderBench::~ReaderBench() {
    close();
}

ReaderTextContext ReaderBench::context() {
    // The tab widget and the atomic flag cannot be copied, so the context refers to this object's
    // members and its users must go before the bench does.
    return {toolbar_, *tabs_, books_, settings_, dialogs_, searching_, {}};
}

PdfView* ReaderBench::open(const QByteArray& bytes, bool startTexts) {
    close();
    view_ = new PdfView(tab_);
    tab_->layout()->addWidget(view_);
    if (!view_->load(bytes)) {
        return nullptr;
    }
    if (startTexts) {
        search_->bookOpened(view_);
    }
    view_->setScaleMode(PdfView::ScaleMode::Zoom, 100);
    // Set after close(), which empties the settings map.
    settings().IdBaca = "77";
    return view_;
}

void ReaderBench::showFirstPage() {
    // Delivers pending layout requests first, so the paint happens at the view's final size.
    QCoreApplication::sendPostedEvents();
    view_->repaintNow();
}

void ReaderBench::close() {
    delete view_;
    view_ = nullptr;
    books_.clear();
    settings_.clear();
    // Pool work can outlast the view and would otherwise run into the next measurement.
    QThreadPool::globalInstance()->waitForDone(kLongWait);
}

void ReaderBench::pressSearch(const QString& word) {
    toolbar_.edSearch->setText(word);
    toolbar_.btnSearchNext->click();
}

bool ReaderBench::searching() const {
    return search_->task() != nullptr || searching_.load();
}

bool ReaderBench::textsAllRead() const {
    const std::shared_ptr<const PageTexts> texts = search_->pageTextsOf(view_);
    return texts != nullptr && texts->pagesRead() >= static_cast<std::size_t>(view_->pageCount());
}

bool ReaderBench::textsHurried() const {
    const std::shared_ptr<const PageTexts> texts = search_->pageTextsOf(view_);
    return texts != nullptr && texts->hurried();
}

TDetailBook& ReaderBench::record(const std::string& book) {
    // Creates the record on first use; the returned reference is valid until close() clears the
    // map.
    TDetailBook& record = books_[book];
    record.id = book;
    record.TabSheet = tab_;
    return record;
}

TReaderSettings& ReaderBench::settings() {
    return settings_[kTabName.toStdString()];
}

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    // Nine values give the one at index 4; four give the mean of those at 1 and 2.
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void reportSpread(benchmark::State& state, const std::string& prefix,
                  const std::vector<double>& seconds) {
    if (seconds.empty()) {
        return;
    }
    const auto [least, most] = std::minmax_element(seconds.begin(), seconds.end());
    state.counters[prefix + "_min_ms"] = *least * 1e3;
    state.counters[prefix + "_median_ms"] = median(seconds) * 1e3;
    state.counters[prefix + "_max_ms"] = *most * 1e3;
}

QString referenceManual() {
    QProcess dpkg;
    dpkg.start(QStringLiteral("dpkg"), {QStringLiteral("-L"), QStringLiteral("r-doc-pdf")});
    // A dpkg that cannot be started also ends here, since the wait then returns false.
    if (!dpkg.waitForFinished(30'000) || dpkg.exitCode() != 0) {
        return {};
    }
    const QStringList files = QString::fromUtf8(dpkg.readAllStandardOutput()).split('\n');
    const auto found = std::find_if(files.begin(), files.end(), [](const QString& path) {
        return path.endsWith(QStringLiteral("/refman.pdf")) && QFile::exists(path);
    });
    return found == files.end() ? QString() : *found;
}

}  // namespace library::bench
