// Screenshots of the book detail page and both search result pages for the README: run under Xvfb
// (QT_QPA_PLATFORM=xcb).
//   detail_search_screenshots OUTPUT_FOLDER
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
        std::fprintf(stderr, "usage: detail_search_screenshots OUTPUT_FOLDER\n");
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

    client.send("searching", {std::string("Budaya"), std::string("Semua"), std::int32_t{1}});
    if (!shows(window, BrowserViewId::Chromium7, "search_result.html")) {
        return 1;
    }
    settle(2500);  // covers and ratings
    save(window, out + "/search.png");

    const Json& hits = window.service().SearchContentJson->at("data");
    const std::string book = hits.empty() ? "1" : answerText(hits.at(0), "id_konten");
    client.send("detailFromSearch", {book});
    if (!shows(window, BrowserViewId::Chromium3, "detail.html")) {
        return 1;
    }
    settle(2000);
    save(window, out + "/detail.png");

    client.send("searching",
                {std::string("gotong royong"), std::string("Kalimat"), std::int32_t{1}});
    if (!shows(window, BrowserViewId::Chromium7, "search_kalimat_result.html")) {
        return 1;
    }
    settle(2000);
    save(window, out + "/search-sentence.png");
    return 0;
}
