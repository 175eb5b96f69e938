// Screenshots of the in-book search and the book information for the README: a keyword found
// and marked in an open book, and the "Info Buku" window over it. Run under Xvfb
// (QT_QPA_PLATFORM=xcb).
//   search_info_screenshots OUTPUT_FOLDER
#include <QApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QToolButton>
#include <cstdio>
#include <string>

#include "bench/client/ClientProgram.h"
#include "reader/loans/Reader.h"
#include "reader/pageview/PdfView.h"
#include "reader/viewtools/InBookSearch.h"
#include "reader/viewtools/ReaderTextTools.h"
#include "reader/windows/FormInfoBuku.h"
#include "service/FoliraLib.h"

using namespace library;
using namespace library::bench;

namespace {

int photograph(ClientRun& run) {
    ClientDriver& client = run.client;
    const QString& out = run.out;
    TFormMain& window = client.main();
    if (!openFirstHomeBook(client)) {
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
    TFormInfoBuku* const info = topLevelWindow<TFormInfoBuku>();
    if (info == nullptr || !waitUntil([&] { return info->isVisible(); })) {
        std::fprintf(stderr, "no information window\n");
        return 1;
    }
    settle(1000);
    const bool saved = saveScreen(out + "/info-buku.png");
    info->close();
    window.reader().btnReturnClick();
    waitUntil([&] { return window.currentRequestTask() == nullptr; });
    settle(1000);  // the return reaches the service
    return saved ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    return runClientProgram(argc, argv, {.name = "search_info_screenshots"}, photograph);
}
