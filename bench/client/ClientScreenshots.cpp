// Screenshots of the home page for the README: run under Xvfb (QT_QPA_PLATFORM=xcb).
//   client_screenshots OUTPUT_FOLDER
#include <QApplication>
#include <QPixmap>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <cstdio>
#include <string>

#include "bench/client/ClientDriver.h"
#include "bench/client/ReferenceService.h"

using namespace library::bench;

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (argc != 2) {
        std::fprintf(stderr, "usage: client_screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir temp;
    ReferenceService service;
    ClientDriver client(service.baseUrl(), temp.path().toStdString());
    if (!client.startToLoginPage()) {
        return 1;
    }
    settle(1500);
    save(client.main(), out + "/login.png");
    if (!client.loginToHomePage(kDemoEmail, kDemoPassword)) {
        std::fprintf(stderr, "no home page: %s\n", client.dialogs.last.c_str());
        return 1;
    }
    settle(3000);  // pictures, carousel and the introduction dialog
    save(client.main(), out + "/home-intro.png");
    client.view()->page()->runJavaScript(QStringLiteral("$('#myModal').modal('hide');"));
    settle(1500);
    save(client.main(), out + "/home.png");
    if (!client.loadMore()) {
        return 1;
    }
    settle(1000);
    client.view()->page()->runJavaScript(
        QStringLiteral("window.scrollTo(0, document.body.scrollHeight);"));
    settle(2500);
    save(client.main(), out + "/home-more.png");
    return 0;
}
