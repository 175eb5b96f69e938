// Screenshots of the reader for the README: a book open in the reader, and the question that
// offers the page the member last read. Run under Xvfb (QT_QPA_PLATFORM=xcb).
//   reader_screenshots OUTPUT_FOLDER
#include <QApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <string>

#include "bench/client/ClientProgram.h"
#include "reader/loans/Reader.h"
#include "reader/pageview/PdfView.h"
#include "service/FoliraLib.h"

using namespace library;
using namespace library::bench;

namespace {

// Agrees to everything; once a file is named, the resume question is shown as the real box and
// photographed.
class PhotographingDialogs final : public IDialogs {
public:
    QString file;
    void message(DialogKind, const std::string&) override {}
    void titledMessage(DialogKind, const std::string&, const std::string&) override {}
    void acknowledge(DialogKind, const std::string&) override {}
    bool confirm(ConfirmButtons, const std::string& text) override {
        if (text != Reader::kResumeQuestion || file.isEmpty()) {
            return true;
        }
        QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(),
                        QString::fromStdString(text), QMessageBox::Yes | QMessageBox::No,
                        QApplication::activeWindow());
        QTimer::singleShot(1500, &box, [this, &box] {
            saveScreen(file);
            box.done(QMessageBox::Yes);
        });
        return box.exec() == QMessageBox::Yes;
    }
};

bool borrow(ClientDriver& client, const std::string& book, int openBooks) {
    client.send("detail", {book});
    if (!shows(client.main(), BrowserViewId::Chromium3, "detail.html")) {
        return false;
    }
    client.main().ProcessMessageReceived(BrowserViewId::Chromium3, ProcessMessage{"baca", {book}});
    return waitUntil([&] { return client.main().reader().OpenBookCount() == openBooks; });
}

int photograph(ClientRun& run, PhotographingDialogs& boxes) {
    ClientDriver& client = run.client;
    const QString& out = run.out;
    TFormMain& window = client.main();
    const Json& rows = window.service().HomeContentJson->at("data").at(0).at("rows");
    const std::string first = answerText(rows.at(0), "id_konten");
    const std::string second = answerText(rows.at(1), "id_konten");

    if (!borrow(client, first, 1) || !borrow(client, second, 2)) {
        std::fprintf(stderr, "the books did not open: %s\n", client.dialogs.last.c_str());
        return 1;
    }
    window.reader().viewOf(1)->setPageIndex(3);
    settle(1500);
    save(window, out + "/reader.png");

    // Returned at page 4; the next loan offers it.
    window.reader().btnReturnClick();
    if (!waitUntil([&] { return window.currentRequestTask() == nullptr; })) {
        return 1;
    }
    settle(1000);  // the return reaches the service
    boxes.file = out + "/reader-resume.png";
    if (!borrow(client, second, 2)) {
        std::fprintf(stderr, "the book did not open again\n");
        return 1;
    }
    settle(1000);
    save(window, out + "/reader-resumed.png");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    PhotographingDialogs boxes;
    return runClientProgram(argc, argv, {.name = "reader_screenshots", .boxes = &boxes},
                            [&boxes](ClientRun& run) { return photograph(run, boxes); });
}
