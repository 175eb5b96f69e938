// Screenshots of the book detail page and both search result pages for the README: run under Xvfb
// (QT_QPA_PLATFORM=xcb).
//   detail_search_screenshots OUTPUT_FOLDER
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

// Returns 1 as soon as a page fails to show, so the pictures saved up to then stay and the later
// ones are not taken.
int photograph(ClientRun& run) {
    ClientDriver& client = run.client;
    const QString& out = run.out;
    TFormMain& window = client.main();

    client.send("searching", {std::string("Budaya"), std::string("Semua"), std::int32_t{1}});
    if (!shows(window, BrowserViewId::Chromium7, "search_result.html")) {
        return 1;
    }
    settle(2500);  // covers and ratings
    save(window, out + "/search.png");

    // The detail page is opened for the first hit of the search just answered; a search without
    // hits falls back to book 1, so that picture does not depend on the search finding something.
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
    // Both searches land in the same view, but the sentence search has its own page file. Checking
    // for that name tells the new result from the first one.
    if (!shows(window, BrowserViewId::Chromium7, "search_kalimat_result.html")) {
        return 1;
    }
    settle(2000);
    save(window, out + "/search-sentence.png");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return runClientProgram(argc, argv, {.name = "detail_search_screenshots"}, photograph);
}
