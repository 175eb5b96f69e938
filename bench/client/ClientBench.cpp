// Cold start (process start to the login page loaded) and login to the home page shown, each
// beside a bare Qt WebEngine view loading a local page in the same run.
//
//   client_bench [benchmark options]           the measurements (spawns itself for cold starts)
//   client_bench --child=client SERVICE DIR    one client start to the login page, prints "ready"
//   client_bench --child=bare PAGE             one bare view loading PAGE, prints "ready"
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/client/ClientDriver.h"
#include "bench/client/ReferenceService.h"
#include "service/FoliraLib.h"

namespace {

using namespace library::bench;

std::string g_serviceUrl;
QString g_tempRoot;
QString g_barePage;

// ---- children: one process start each ----

int runClientChild(const std::string& serviceUrl, const std::string& dataParent) {
    ClientDriver client(serviceUrl, dataParent);
    if (!client.startToLoginPage()) {
        std::fprintf(stderr, "no login page: %s\n", client.dialogs.last.c_str());
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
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

// Wall time from starting a child to its "ready" line.
double timeChild(const QStringList& arguments) {
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments(arguments);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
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
    child.waitForFinished(30'000);
    return seconds;
}

void ColdStart_ClientToLoginPage(benchmark::State& state) {
    int run = 0;
    for (auto _ : state) {
        const QString parent = g_tempRoot + QStringLiteral("/cold-%1").arg(++run);
        state.SetIterationTime(timeChild(
            {QStringLiteral("--child=client"), QString::fromStdString(g_serviceUrl), parent}));
    }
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

BENCHMARK(ColdStart_ClientToLoginPage)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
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

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    const std::string first = argc > 1 ? argv[1] : "";
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (first == "--child=client" && argc == 4) {
        return runClientChild(argv[2], argv[3]);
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

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_client.reset();
    return 0;
}
