// Cold start (process start to the login page loaded) beside a bare Qt WebEngine view started
// in the same way loading a copy of the same login page with its assets, alternating in the same
// run, with the time of each start-up stage; login to the home page shown beside a bare view
// loading a small local page in the same run; every catalogue page from
// its message to the page shown, beside a bare view loading a copy of the same page file
// (counter bare_ms); and borrowing a book from its detail page to the reader's first page ready,
// beside a bare Qt PDF load and render of the same bytes at the same size (counter bare_ms).
//
//   client_bench [benchmark options]           the measurements (spawns itself for cold starts)
//   client_bench --child=client SERVICE DIR [COPY]
//       one client start to the login page; prints "ready", then its stages ("stage MS NAME",
//       from the launch); copies the data folder to COPY when given
//   client_bench --child=bare PAGE             one bare view loading PAGE, prints "ready"
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPdfDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "bench/client/ClientDriver.h"
#include "bench/client/ReferenceService.h"
#include "reader/bookdata/BookCheck.h"
#include "reader/loans/Reader.h"
#include "reader/pageview/PdfView.h"
#include "service/FoliraLib.h"
#include "service/StartupTrace.h"

namespace {

using namespace library;
using namespace library::bench;

std::string g_serviceUrl;
QString g_serviceData;
QString g_tempRoot;
QString g_barePage;
QString g_loginPageCopy;

// ---- children: one process start each ----

// The parent's steady clock when it launched the child (the same clock in both on one machine).
constexpr const char* kLaunchVariable = "CLIENT_BENCH_LAUNCH_NS";

using Clock = std::chrono::steady_clock;

double msSinceLaunch() {
    const char* const launch = std::getenv(kLaunchVariable);
    if (launch == nullptr) {
        return 0;
    }
    const auto now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch());
    return static_cast<double>(now.count() - std::atoll(launch)) / 1e6;
}

std::mutex g_stagesMutex;
std::vector<std::pair<double, std::string>> g_stages;

void recordStage(std::string_view stage) noexcept {
    try {
        const double at = msSinceLaunch();
        const std::scoped_lock lock(g_stagesMutex);
        g_stages.emplace_back(at, std::string(stage));
    } catch (...) {
        // A lost mark only shortens the breakdown.
    }
}

int runClientChild(const std::string& serviceUrl, const std::string& dataParent,
                   const std::string& copyTo) {
    startup_trace::listen(recordStage);
    ClientDriver client(serviceUrl, dataParent);
    if (!client.startToLoginPage()) {
        std::fprintf(stderr, "no login page: %s\n", client.dialogs.last.c_str());
        return 1;
    }
    std::printf("ready\n");
    startup_trace::listen(nullptr);
    {
        const std::scoped_lock lock(g_stagesMutex);
        for (const auto& [at, stage] : g_stages) {
            std::printf("stage %.1f %s\n", at, stage.c_str());
        }
    }
    std::fflush(stdout);
    if (!copyTo.empty()) {
        namespace fs = std::filesystem;
        fs::copy(fs::path(client.main().service().DataPath()), fs::path(copyTo),
                 fs::copy_options::recursive);
    }
    return 0;
}

int runBareChild(const QString& page) {
    QWebEngineView view;
    view.resize(1280, 800);
    view.show();
    bool loaded = false;
    QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool) { loaded = true; });
    view.load(QUrl::fromLocalFile(page));
    if (!waitUntil([&] { return loaded; })) {
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return 0;
}

// The stages one child passed, in milliseconds from its launch.
using Stages = std::vector<std::pair<double, std::string>>;

// Wall time from starting a child to its "ready" line; the stages it printed after it go to
// `stages` when given.
double timeChild(const QStringList& arguments, Stages* stages = nullptr) {
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments(arguments);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QElapsedTimer timer;
    const auto launch =
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch());
    environment.insert(QString::fromLatin1(kLaunchVariable), QString::number(launch.count()));
    child.setProcessEnvironment(environment);
    timer.start();
    child.start();
    while (!child.canReadLine()) {
        if (!child.waitForReadyRead(60'000)) {
            throw std::runtime_error("the child never got ready");
        }
    }
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    if (child.readLine().trimmed() != "ready") {
        throw std::runtime_error("the child failed");
    }
    if (!child.waitForFinished(60'000) || child.exitCode() != 0) {
        throw std::runtime_error("the child did not end well");
    }
    while (stages != nullptr && child.canReadLine()) {
        const QList<QByteArray> words = child.readLine().trimmed().split(' ');
        if (words.size() >= 3 && words.front() == "stage") {
            stages->emplace_back(words.at(1).toDouble(), words.mid(2).join(' ').toStdString());
        }
    }
    return seconds;
}

struct Spread {
    double min = 0;
    double median = 0;
    double max = 0;
};

Spread spreadOf(std::vector<double> values) {
    if (values.empty()) {
        return {};
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    const double median =
        values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    return {values.front(), median, values.back()};
}

// Each iteration starts the client to its login page, then a bare view loading a copy of the same
// login page, so both meet the same machine load; the iteration time is the client's.
void ColdStart_ClientToLoginPage(benchmark::State& state) {
    int run = 0;
    std::vector<double> client;
    std::vector<double> bare;
    std::map<std::string, std::vector<double>> stageTimes;
    std::vector<std::string> stageOrder;
    for (auto _ : state) {
        const QString parent = g_tempRoot + QStringLiteral("/cold-%1").arg(++run);
        Stages stages;
        client.push_back(timeChild(
            {QStringLiteral("--child=client"), QString::fromStdString(g_serviceUrl), parent},
            &stages));
        state.SetIterationTime(client.back());
        for (const auto& [at, stage] : stages) {
            if (!stageTimes.contains(stage)) {
                stageOrder.push_back(stage);
            }
            stageTimes[stage].push_back(at);
        }
        state.PauseTiming();
        bare.push_back(timeChild({QStringLiteral("--child=bare"), g_loginPageCopy}));
        state.ResumeTiming();
    }
    const Spread clientMs = spreadOf(client);
    const Spread bareMs = spreadOf(bare);
    state.counters["client_min_ms"] = clientMs.min * 1e3;
    state.counters["client_median_ms"] = clientMs.median * 1e3;
    state.counters["client_max_ms"] = clientMs.max * 1e3;
    state.counters["bare_login_min_ms"] = bareMs.min * 1e3;
    state.counters["bare_login_median_ms"] = bareMs.median * 1e3;
    state.counters["bare_login_max_ms"] = bareMs.max * 1e3;
    state.counters["client/bare"] = bareMs.median > 0 ? clientMs.median / bareMs.median : 0;
    std::printf("cold start stages, median ms from the launch (of %zu starts):\n", client.size());
    for (const std::string& stage : stageOrder) {
        const Spread at = spreadOf(stageTimes[stage]);
        std::printf("  %8.1f  (%6.1f .. %6.1f)  %s\n", at.median, at.min, at.max, stage.c_str());
    }
    std::fflush(stdout);
}

void ColdStart_BareViewLocalPage(benchmark::State& state) {
    for (auto _ : state) {
        state.SetIterationTime(timeChild({QStringLiteral("--child=bare"), g_barePage}));
    }
}

// ---- in this process: one client kept across iterations ----

std::unique_ptr<ClientDriver> g_client;  // released before the application ends

ClientDriver& client() {
    if (!g_client) {
        g_client =
            std::make_unique<ClientDriver>(g_serviceUrl, (g_tempRoot + "/warm").toStdString());
        if (!g_client->startToLoginPage()) {
            throw std::runtime_error("no login page");
        }
    }
    return *g_client;
}

void Login_ToHomePageShown(benchmark::State& state) {
    ClientDriver& driver = client();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (!driver.loginToHomePage(kDemoEmail, kDemoPassword)) {
            state.SkipWithError("no home page");
            break;
        }
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        state.PauseTiming();
        driver.logout();
        state.ResumeTiming();
    }
}

void LoadMore_ToMergedPageShown(benchmark::State& state) {
    ClientDriver& driver = client();
    for (auto _ : state) {
        state.PauseTiming();
        driver.loginToHomePage(kDemoEmail, kDemoPassword);
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        if (!driver.loadMore()) {
            state.SkipWithError("no merged page");
            break;
        }
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        state.PauseTiming();
        driver.logout();
        state.ResumeTiming();
    }
}

void bareViewLoads(benchmark::State& state, const QString& page) {
    QWebEngineView view;
    view.resize(1280, 800);
    view.show();
    int loads = 0;
    QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool) { ++loads; });
    for (auto _ : state) {
        const int before = loads;
        QElapsedTimer timer;
        timer.start();
        view.load(QUrl::fromLocalFile(page));
        waitUntil([&] { return loads > before; });
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
}

// The same kind of view loading a small local page: the floor under both flows above.
void Baseline_BareViewLoadsLocalPage(benchmark::State& state) {
    bareViewLoads(state, g_barePage);
}

// A bare view loading a copy of the generated home page (10 sections) beside the data folder's
// assets: what the page itself costs, without the requests and the generation.
void Baseline_BareViewLoadsGeneratedHomePage(benchmark::State& state) {
    ClientDriver& driver = client();
    if (!driver.loginToHomePage(kDemoEmail, kDemoPassword)) {
        state.SkipWithError("no home page");
        return;
    }
    const QString folder = QString::fromStdString(driver.main().service().DataPath());
    const QString copy = folder + QStringLiteral("/bare-home.html");
    QFile::remove(copy);
    QFile::copy(folder + QStringLiteral("/index.html"), copy);
    driver.logout();
    bareViewLoads(state, copy);
}

// ---- the catalogue pages and borrowing, from a client logged in once ----

ClientDriver& loggedInClient() {
    ClientDriver& driver = client();
    const bool loggedIn = driver.view()->url().toString().endsWith(QStringLiteral("/index.html"));
    if (!loggedIn && !driver.loginToHomePage(kDemoEmail, kDemoPassword)) {
        throw std::runtime_error("no home page");
    }
    return driver;
}

// Loads finished per view, counted from the first use.
int loadsOf(QWebEngineView* view) {
    static std::map<QWebEngineView*, std::shared_ptr<int>> counts;
    auto& count = counts[view];
    if (!count) {
        count = std::make_shared<int>(0);
        QObject::connect(view, &QWebEngineView::loadFinished, [count](bool) { ++*count; });
    }
    return *count;
}

// A message sent as the page's click sends it, and the page it shows.
struct PageRequest {
    std::string message;
    std::vector<TaskValue> arguments;
    BrowserViewId view;
    std::string file;
};

using RequestOf = PageRequest (*)(TFormMain&);

const Json& firstSection(TFormMain& window) {
    return window.service().HomeContentJson->at("data").at(0);
}
std::string firstBook(TFormMain& window) {
    return answerText(firstSection(window).at("rows").at(0), "id_konten");
}

PageRequest sectionPage(TFormMain& window) {
    const Json& section = firstSection(window);
    return {"homeDetail",
            {answerText(section, "id"), answerText(section, "judul_section")},
            BrowserViewId::Chromium2,
            "index_detail.html"};
}
PageRequest categoryPage(TFormMain&) {
    return {"loadKategori", {}, BrowserViewId::Chromium4, "category.html"};
}
PageRequest categoryContentPage(TFormMain& window) {
    if (!window.service().CategoryJson) {
        return categoryPage(window);  // the categories are asked for by the category page
    }
    const Json& department = window.service().CategoryJson->at("data_departemen").at(0);
    const Json& category = department.at("data_kategori").at(0);
    return {"kategoriKonten",
            {answerText(department, "id_departemen"), answerText(category, "id_kategori"),
             std::string("1"), answerText(category, "nama_kategori")},
            BrowserViewId::Chromium5,
            "category_detail.html"};
}
PageRequest topChartPage(TFormMain&) {
    return {"topChart", {}, BrowserViewId::Chromium6, "topChart.html"};
}
PageRequest lastReadPage(TFormMain&) {
    return {"lastRead", {}, BrowserViewId::Chromium6, "topChart.html"};
}
PageRequest lastViewPage(TFormMain&) {
    return {"lastView", {}, BrowserViewId::Chromium6, "topChart.html"};
}
PageRequest detailPage(TFormMain& window) {
    return {"detail", {firstBook(window)}, BrowserViewId::Chromium3, "detail.html"};
}
PageRequest searchPage(TFormMain&) {
    return {"searching",
            {std::string("Budaya"), std::string("Semua"), std::int32_t{1}},
            BrowserViewId::Chromium7,
            "search_result.html"};
}
PageRequest sentenceSearchPage(TFormMain&) {
    return {"searching",
            {std::string("gotong royong"), std::string("Kalimat"), std::int32_t{1}},
            BrowserViewId::Chromium7,
            "search_kalimat_result.html"};
}

// Sends the request and waits for its page loaded anew and shown in front, the request done.
bool showPage(ClientDriver& driver, const PageRequest& request) {
    TFormMain& window = driver.main();
    QWebEngineView* const view = window.Chromium(request.view);
    const int before = loadsOf(view);
    driver.send(request.message, request.arguments);
    return waitUntil([&] {
        return loadsOf(view) > before && window.frontView() == request.view &&
               window.currentRequestTask() == nullptr &&
               view->url().toString().toStdString().ends_with("/" + request.file) &&
               !view->page()->isLoading();
    });
}

std::unique_ptr<QWebEngineView> g_bareView;  // released before the application ends

QWebEngineView& bareView() {
    if (!g_bareView) {
        g_bareView = std::make_unique<QWebEngineView>();
        g_bareView->resize(1280, 800);
        g_bareView->show();
    }
    return *g_bareView;
}

double bareLoadSeconds(const QString& page) {
    QWebEngineView& view = bareView();
    const int before = loadsOf(&view);
    QElapsedTimer timer;
    timer.start();
    view.load(QUrl::fromLocalFile(page));
    waitUntil([&] { return loadsOf(&view) > before; });
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

void reportBeside(benchmark::State& state, double measured, double bare) {
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["bare_ms"] = bare * 1e3 / iterations;
    state.counters["shown/bare"] = bare > 0 ? measured / bare : 0;
}

// Each iteration: the page's message to the page shown; then a bare view loads a copy of the file
// the client wrote (beside the data folder's assets).
void CataloguePage_Shown(benchmark::State& state, RequestOf requestOf) {
    ClientDriver& driver = loggedInClient();
    TFormMain& window = driver.main();
    if (requestOf == categoryContentPage && !window.service().CategoryJson &&
        !showPage(driver, categoryPage(window))) {
        state.SkipWithError("no category page");
        return;
    }
    const QString folder = QString::fromStdString(window.service().DataPath());
    double shown = 0;
    double bare = 0;
    for (auto _ : state) {
        const PageRequest request = requestOf(window);
        QElapsedTimer timer;
        timer.start();
        if (!showPage(driver, request)) {
            state.SkipWithError(("no " + request.file).c_str());
            break;
        }
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        shown += seconds;

        state.PauseTiming();
        const QString copy =
            folder + QStringLiteral("/bare-") + QString::fromStdString(request.file);
        QFile::remove(copy);
        QFile::copy(folder + "/" + QString::fromStdString(request.file), copy);
        bare += bareLoadSeconds(copy);
        state.ResumeTiming();
    }
    reportBeside(state, shown, bare);
}

// Each iteration: "BACA" on the book's detail page to the reader's first page rendered and on
// show; then a bare Qt PDF document over the same bytes renders the same page at the same size.
// The book goes back between iterations (the next loan agrees to resume on the page last read).
void borrowToFirstPage(benchmark::State& state, const BookCheckProgram& check) {
    ClientDriver& driver = loggedInClient();
    TFormMain& window = driver.main();
    const std::string id = firstBook(window);
    window.reader().setBookCheck(check);
    double shown = 0;
    double bare = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!showPage(driver, detailPage(window))) {
            state.SkipWithError("no detail page");
            break;
        }
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        window.ProcessMessageReceived(BrowserViewId::Chromium3, ProcessMessage{"baca", {id}});
        PdfView* view = nullptr;
        const bool opened = waitUntil([&] {
            view = window.reader().OpenBookCount() == 1 ? window.reader().viewOf(0) : nullptr;
            return view != nullptr && view->isVisible() && view->isPageRendered(view->pageIndex());
        });
        if (!opened) {
            std::fprintf(stderr, "the book did not open: %s\n", driver.dialogs.last.c_str());
            state.SkipWithError("the book did not open");
            break;
        }
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        shown += seconds;

        state.PauseTiming();
        {
            QByteArray bytes = view->documentBytes();
            const QSize size = view->pageRect().size() * view->devicePixelRatioF();
            const int page = view->pageIndex();
            QElapsedTimer bareTimer;
            bareTimer.start();
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            QPdfDocument document;
            document.load(&buffer);
            const QImage image = document.render(page, size);
            benchmark::DoNotOptimize(image.constBits());
            bare += static_cast<double>(bareTimer.nsecsElapsed()) / 1e9;
        }
        // Returned by hand: returnAllBooks is the logout's, after which no "BACA" is heard.
        window.reader().btnReturnClick();
        if (!waitUntil([&] { return window.reader().OpenBookCount() == 0; })) {
            state.SkipWithError("the book did not go back");
            break;
        }
        state.ResumeTiming();
    }
    window.reader().setBookCheck(BookCheckProgram::standard());
    reportBeside(state, shown, bare);
}

void Borrow_ToFirstPageShown(benchmark::State& state) {
    borrowToFirstPage(state, BookCheckProgram::standard());
}

// The first book's file swapped for R's reference manual, and back afterwards.
void Borrow_RefManToFirstPageShown(benchmark::State& state, bool checked) {
    QFile manual(QStringLiteral("/usr/share/R/doc/manual/refman.pdf"));
    ClientDriver& driver = loggedInClient();
    TFormMain& window = driver.main();
    if (!manual.open(QIODevice::ReadOnly) || !showPage(driver, detailPage(window))) {
        state.SkipWithError("r-doc-pdf is not installed, or no detail page");
        return;
    }
    const QString file = g_serviceData + QStringLiteral("/books/") +
                         QString::fromStdString(answerText(
                             window.service().DetailContentJson->at("data"), "nama_pc_file"));
    QFile book(file);
    if (!book.open(QIODevice::ReadWrite)) {
        state.SkipWithError("the book's file cannot be swapped");
        return;
    }
    const QByteArray original = book.readAll();
    book.resize(0);
    book.write(manual.readAll());
    book.flush();
    // "Without": a check that passes without reading, for the same process start and pipe.
    borrowToFirstPage(state,
                      checked ? BookCheckProgram::standard()
                              : BookCheckProgram{QStringLiteral("sh"),
                                                 {QStringLiteral("-c"), QStringLiteral("echo ok")},
                                                 std::chrono::seconds(20)});
    book.resize(0);
    book.write(original);
}

BENCHMARK(ColdStart_ClientToLoginPage)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);
BENCHMARK(ColdStart_BareViewLocalPage)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(Login_ToHomePageShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(LoadMore_ToMergedPageShown)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(Baseline_BareViewLoadsLocalPage)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(Baseline_BareViewLoadsGeneratedHomePage)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

BENCHMARK_CAPTURE(CataloguePage_Shown, Section, sectionPage)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(CataloguePage_Shown, Category, categoryPage)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(CataloguePage_Shown, CategoryContent, categoryContentPage)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(CataloguePage_Shown, TopChart, topChartPage)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(CataloguePage_Shown, LastRead, lastReadPage)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(CataloguePage_Shown, LastView, lastViewPage)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(CataloguePage_Shown, Detail, detailPage)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(CataloguePage_Shown, Search, searchPage)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(CataloguePage_Shown, SentenceSearch, sentenceSearchPage)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(Borrow_ToFirstPageShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(Borrow_RefManToFirstPageShown, Checked, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);
BENCHMARK_CAPTURE(Borrow_RefManToFirstPageShown, Unchecked, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    const std::string first = argc > 1 ? argv[1] : "";
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (first == "--child=client" && (argc == 4 || argc == 5)) {
        recordStage("QApplication made");
        return runClientChild(argv[2], argv[3], argc == 5 ? argv[4] : "");
    }
    if (first == "--child=bare" && argc == 3) {
        return runBareChild(QString::fromLocal8Bit(argv[2]));
    }

    QTemporaryDir temp;
    g_tempRoot = temp.path();
    // The bare page: the client's own loading page with its style sheet, as a local file.
    QDir().mkpath(g_tempRoot + "/bare");
    g_barePage = g_tempRoot + "/bare/page.html";
    {
        QFile page(g_barePage);
        page.open(QIODevice::WriteOnly);
        page.write(
            "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Bare</title></head>"
            "<body><h1>Perpustakaan</h1><p>Halaman lokal.</p></body></html>");
    }
    ReferenceService service;
    g_serviceUrl = service.baseUrl();
    g_serviceData = service.dataDir();
    // The same login page with its assets, copied from a client's data folder beside the others.
    const QString loginFolder = g_tempRoot + QStringLiteral("/login-copy");
    timeChild({QStringLiteral("--child=client"), QString::fromStdString(g_serviceUrl),
               g_tempRoot + QStringLiteral("/cold-0"), loginFolder});
    g_loginPageCopy = loginFolder + QStringLiteral("/login.html");

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_bareView.reset();
    g_client.reset();
    return 0;
}
