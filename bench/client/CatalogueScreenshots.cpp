// Screenshots of the section, category and chart pages for the README: run under Xvfb
// (QT_QPA_PLATFORM=xcb).
//   catalogue_screenshots OUTPUT_FOLDER
#include <QPixmap>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <cstdio>
#include <string>

#include "bench/client/ClientProgram.h"
#include "service/FoliraLib.h"

using namespace library;
using namespace library::bench;

namespace {

// Visits the section, category and chart pages in turn and saves each; a page that does not show
// ends the run with 1, leaving the earlier pictures in place.
int photograph(ClientRun& run) {
    ClientDriver& client = run.client;
    const QString& out = run.out;
    TFormMain& window = client.main();
    // The home content must be loaded before this runs, since its first section supplies both
    // arguments of the message.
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
    // The chart page was already found in this view under the same file name, so the check below
    // cannot by itself tell the longer chart from the first; the pause gives the request time to
    // begin.
    settle(300);
    if (!shows(window, BrowserViewId::Chromium6, "topChart.html")) {
        return 1;
    }
    settle(2500);
    save(window, out + "/chart.png");
    client.send("back");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return runClientProgram(argc, argv, {.name = "catalogue_screenshots"}, photograph);
}
