// Screenshot of a book's download for the README: the loading page with its progress, caught
// mid-way over a slow line (the reference service sends book files at a limited rate). Run under
// Xvfb (QT_QPA_PLATFORM=xcb).
//   download_screenshot OUTPUT_FOLDER
#include <QRegularExpression>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <cstdio>
#include <optional>
#include <string>

#include "bench/client/ClientProgram.h"
#include "reader/loans/Reader.h"
#include "service/FoliraLib.h"

using namespace library;
using namespace library::bench;

namespace {

// The percentage the detail view's loading page shows, once it shows one.
std::optional<int> shownPercent(QWebEngineView* view) {
    std::optional<QString> text;
    view->page()->runJavaScript(
        "(document.getElementById('downloadProgress') || {}).textContent || ''",
        [&text](const QVariant& value) { text = value.toString(); });
    if (!waitUntil([&] { return text.has_value(); }, std::chrono::seconds(5))) {
        return std::nullopt;
    }
    const QRegularExpressionMatch match = QRegularExpression("(\\d+) %").match(*text);
    return match.hasMatch() ? std::optional<int>(match.captured(1).toInt()) : std::nullopt;
}

int photograph(ClientRun& run) {
    ClientDriver& client = run.client;
    const QString& out = run.out;
    TFormMain& window = client.main();
    const std::string book = askToBorrowFirstHomeBook(client);
    if (book.empty()) {
        return 1;
    }
    QWebEngineView* const detailView = window.Chromium(BrowserViewId::Chromium3);
    const bool midway = waitUntil(
        [&] {
            const std::optional<int> percent = shownPercent(detailView);
            return percent && *percent >= 35 && *percent <= 75;
        },
        std::chrono::seconds(120));
    if (!midway) {
        std::fprintf(stderr, "the download was not caught mid-way\n");
        return 1;
    }
    save(window, out + "/download.png");
    // The book opens once the download ends, as usual.
    return waitUntil([&] { return window.reader().OpenBookCount() == 1; }, std::chrono::minutes(3))
               ? 0
               : 1;
}

}  // namespace

int main(int argc, char** argv) {
    return runClientProgram(
        argc, argv,
        {.name = "download_screenshot",
         .serviceArguments = {QStringLiteral("--fault"), QStringLiteral("/pc/flr/*:bandwidth:20")}},
        photograph);
}
