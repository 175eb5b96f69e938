// Screenshots of finding one's way in a book for the README: the side panel with the book's
// chapters, with the member's bookmarks and the bookmark window, and with every hit of a word.
// Run under Xvfb (QT_QPA_PLATFORM=xcb).
//   navigation_screenshots OUTPUT_FOLDER
#include <QApplication>
#include <QLineEdit>
#include <QToolButton>
#include <cstdio>

#include "app/FormBookmark.h"
#include "bench/client/ClientProgram.h"
#include "reader/loans/Reader.h"
#include "reader/loans/ReaderNavigation.h"
#include "reader/pageview/PdfView.h"
#include "reader/windows/ReaderSidePanel.h"
#include "reader/windows/SearchHitsView.h"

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
    Reader& reader = window.reader();
    ReaderNavigation& navigation = reader.navigation();
    PdfView* const view = reader.activeView();

    // The chapters, with the one of the page shown marked.
    view->setPageIndex(std::min(view->pageCount() - 1, 15));
    window.toolbar().btnNavigationPanel->click();
    ReaderSidePanel* const panel = navigation.sidePanelOf(view);
    if (panel == nullptr || !waitUntil([&] { return panel->isVisible(); })) {
        std::fprintf(stderr, "no side panel\n");
        return 1;
    }
    settle(1500);
    save(window, out + "/reader-contents.png");

    // Two bookmarks, listed in the panel and in the bookmark window.
    navigation.addBookmark(QString());
    view->setPageIndex(std::min(view->pageCount() - 1, 4));
    navigation.addBookmark(QStringLiteral("Tabel dan gambar"));
    panel->showSheet(ReaderSidePanel::Sheet::Bookmarks);
    emit navigation.bookmarkWindowAsked();
    TFormBookmark* const bookmarks = topLevelWindow<TFormBookmark>();
    if (bookmarks == nullptr || !waitUntil([&] { return bookmarks->isVisible(); })) {
        std::fprintf(stderr, "no bookmark window\n");
        return 1;
    }
    bookmarks->move(window.geometry().center() - bookmarks->rect().center());
    settle(1500);
    const bool savedBookmarks = saveScreen(out + "/reader-bookmarks.png");
    bookmarks->close();
    for (int i = static_cast<int>(navigation.activeBookmarks().size()) - 1; i >= 0; --i) {
        navigation.removeBookmark(i);
    }

    // Every hit of a word the demo books share.
    panel->showSheet(ReaderSidePanel::Sheet::Hits);
    window.toolbar().edSearch->setText(QStringLiteral("gotong"));
    SearchHitsView& hits = panel->hits();
    if (!waitUntil([&] {
            return hits.hitCount() > 0 && !hits.countText().contains(QStringLiteral("dibaca"));
        })) {
        std::fprintf(stderr, "no hits listed: %s\n", qPrintable(hits.countText()));
        return 1;
    }
    settle(1500);
    save(window, out + "/reader-hits.png");

    window.toolbar().edSearch->clear();
    reader.btnReturnClick();
    waitUntil([&] { return window.currentRequestTask() == nullptr; });
    settle(1000);  // the return reaches the service
    return savedBookmarks ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    return runClientProgram(argc, argv, {.name = "navigation_screenshots"}, photograph);
}
