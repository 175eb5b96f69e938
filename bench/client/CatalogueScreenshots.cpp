// Screenshots of the section, category and chart pages for the README: run under Xvfb
// (QT_QPA_PLATFORM=xcb).
//   catalogue_screenshots OUTPUT_FOLDER
#include <QApplication>
#include <QPixmap>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <cstdio>
#include <string>

#include "bench/client/ClientDriver.h"
#include "bench/client/ReferenceService.h"
#include "service/FoliraLib.h"

using namespace library;
using namespace library::bench;

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (argc != 2) {
        std::fprintf(stderr, "usage: catalogue_screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir temp;
    ReferenceService service;
    ClientDriver client(service.baseUrl(), temp.path().toStdString());
    if (!client.startToLoginPage() || !client.loginToHomePage(kDemoEmail, kDemoPassword)) {
        std::fprintf(stderr, "no home page: %s\n", client.dialogs.last.c_str());
        return 1;
    }
    TFormMain& window = client.main();
    const Json& section = window.service().HomeContentJson->at("data").at(0);
    client.send("homeDetail", {answerText(section, "id"), answerText(section, "judul_section")});
    if (!shows(window, BrowserViewId::Chromium2, "index_detail.html")) {
        return 1;
    }
    settle(2500);  // covers and ratings
    save(window, out + "/section.png");

    client.send("loadKategori");
    if (!shows(window, BrowserViewId::Chromium4, "category.html")) {
        return 1;
    }
    settle(1500);
    save(window, out + "/category.png");

    client.send("topChart");
    if (!shows(window, BrowserViewId::Chromium6, "topChart.html")) {
        return 1;
    }
    client.send("loadMoreChart", {std::int32_t{2}});
    settle(300);
    if (!shows(window, BrowserViewId::Chromium6, "topChart.html")) {
        return 1;
    }
    settle(2500);
    save(window, out + "/chart.png");
    client.send("back");
    return 0;
}
