// Screenshots of the in-book search and the book information for the README: a keyword found
// and marked in an open book, and the "Info Buku" window over it. Run under Xvfb
// (QT_QPA_PLATFORM=xcb).
//   search_info_screenshots OUTPUT_FOLDER
#include <QApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolButton>
#include <cstdio>
#include <string>

#include "bench/client/ClientDriver.h"
#include "bench/client/ReferenceService.h"
#include "reader/windows/FormInfoBuku.h"
#include "reader/viewtools/InBookSearch.h"
#include "reader/pageview/PdfView.h"
#include "reader/loans/Reader.h"
#include "reader/viewtools/ReaderTextTools.h"
#include "service/FoliraLib.h"

using namespace library;
using namespace library::bench;

namespace {

TFormInfoBuku* infoWindow() {
    for (QWidget* const window : QApplication::topLevelWidgets()) {
        if (auto* const info = qobject_cast<TFormInfoBuku*>(window)) {
            return info;
        }
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (argc != 2) {
        std::fprintf(stderr, "usage: search_info_screenshots OUTPUT_FOLDER\n");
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
    const std::string book = askToBorrowFirstHomeBook(client);
    if (book.empty()) {
        return 1;
    }
    if (!waitUntil([&] { return window.reader().OpenBookCount() == 1; })) {
        std::fprintf(stderr, "the book did not open: %s\n", client.dialogs.last.c_str());
        return 1;
    }

    // A word of a sentence the demo books share, found forward and marked.
    PdfView* const view = window.reader().activeView();
    window.toolbar().edSearch->setText(QStringLiteral("gotong"));
    window.toolbar().btnSearchNext->click();
    if (!waitUntil([&] { return window.reader().textTools().search().task() == nullptr; }) ||
        view->pageIndex() == 0 || view->highlightRects().isEmpty()) {
        std::fprintf(stderr, "nothing found: %s\n", client.dialogs.last.c_str());
        return 1;
    }
    settle(1500);
    save(window, out + "/reader-search.png");

    window.toolbar().btnInfo->click();
    TFormInfoBuku* const info = infoWindow();
    if (info == nullptr || !waitUntil([&] { return info->isVisible(); })) {
        std::fprintf(stderr, "no information window\n");
        return 1;
    }
    settle(1000);
    const QString file = out + "/info-buku.png";
    const bool saved = QGuiApplication::primaryScreen()->grabWindow(0).save(file);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(file));
    info->close();
    window.reader().btnReturnClick();
    waitUntil([&] { return window.currentRequestTask() == nullptr; });
    settle(1000);  // the return reaches the service
    return saved ? 0 : 1;
}
