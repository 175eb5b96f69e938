// Screenshots of the annotations for the README: an annotated page (highlight, rectangle, pen
// stroke and note), the note window while a note is written, the note viewer and the colour
// window. Run under Xvfb (QT_QPA_PLATFORM=xcb).
//   annotation_screenshots OUTPUT_FOLDER
#include <QApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QTextEdit>
#include <QToolButton>
#include <cstdio>
#include <string>

#include "bench/client/ClientProgram.h"
#include "reader/loans/Reader.h"
#include "reader/pageview/PdfView.h"
#include "reader/viewtools/AnnotationTools.h"
#include "reader/windows/FormAnnotSettings.h"
#include "reader/windows/FormNotes.h"
#include "reader/windows/FormSticky.h"
#include "reader/windows/ReaderToolbar.h"
#include "service/FoliraLib.h"

using namespace library;
using namespace library::bench;

namespace {

template <typename Window>
Window* window() {
    for (QWidget* const candidate : QApplication::topLevelWidgets()) {
        if (auto* const found = qobject_cast<Window*>(candidate)) {
            return found;
        }
    }
    return nullptr;
}

void mouse(PdfView& view, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    QMouseEvent event(type, at, view.mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(&view, &event);
}

void drag(PdfView& view, const std::vector<QPoint>& path) {
    mouse(view, QEvent::MouseButtonPress, path.front(), Qt::LeftButton);
    for (std::size_t i = 1; i < path.size(); ++i) {
        mouse(view, QEvent::MouseMove, path[i], Qt::LeftButton);
    }
    mouse(view, QEvent::MouseButtonRelease, path.back(), Qt::NoButton);
}

// A device point of the displayed page, from points measured from its top left.
QPoint onPage(const PdfView& view, double x, double yFromTop) {
    return view.pageToDevice(QPointF(x, mappingOf(view).pageHeight - yFromTop));
}

int photograph(ClientRun& run) {
    ClientDriver& client = run.client;
    const QString& out = run.out;
    TFormMain& main = client.main();
    if (!openFirstHomeBook(client)) {
        return 1;
    }
    PdfView& view = *main.reader().activeView();
    view.setPageIndex(2);
    settle(1000);
    const ReaderToolbar& bar = main.toolbar();

    // A highlight over the first lines of text: from the start of one to the end of the next.
    const QString text = view.pageText(2);
    const int lineBreak = static_cast<int>(text.indexOf(QStringLiteral("\r\n"), 40));
    const int secondBreak = static_cast<int>(text.indexOf(QStringLiteral("\r\n"), lineBreak + 2));
    const QVector<PageRect> lines = view.textRects(lineBreak + 2, secondBreak - lineBreak + 20);
    if (lines.size() < 2) {
        std::fprintf(stderr, "no text to highlight\n");
        return 1;
    }
    const QRect first = view.pageToDevice(lines.front());
    const QRect last = view.pageToDevice(lines.back());
    bar.btnAnnotHighlight->click();
    drag(view, {{first.left() + 2, first.center().y()},
                {last.left() + last.width() / 2, last.center().y()},
                {last.left() + last.width() - 2, last.center().y()}});

    bar.btnAnnotRect->click();
    drag(view, {onPage(view, 60, 300), onPage(view, 200, 360), onPage(view, 360, 390)});

    bar.btnAnnotPen->click();
    std::vector<QPoint> wave;
    for (int step = 0; step <= 40; ++step) {
        wave.push_back(
            onPage(view, 70 + step * 7, 430 + ((step % 8) < 4 ? step % 4 : 4 - step % 4) * 6));
    }
    drag(view, wave);

    // A note, photographed while it is written.
    auto* const sticky = window<TFormSticky>();
    auto* const notes = window<TFormNotes>();
    auto* const colors = window<TFormAnnotSettings>();
    if (sticky == nullptr || notes == nullptr || colors == nullptr) {
        return 1;
    }
    const QPoint noteAt = onPage(view, 330, 280);
    bar.btnAnnotText->click();
    drag(view, {noteAt});
    sticky->RichEdit1->setPlainText(
        QStringLiteral("Bandingkan dengan bab sebelumnya.\nKutip untuk tugas minggu depan."));
    sticky->move(view.mapToGlobal(noteAt) + QPoint(70, -40));
    settle(800);
    saveScreen(out + "/reader-note-writing.png");
    sticky->btnSaveNotesClick();
    settle(800);
    // A press beside the page: the highlight shows as it stays.
    mouse(view, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton);
    mouse(view, QEvent::MouseButtonRelease, {5, 5}, Qt::NoButton);
    settle(500);
    save(main, out + "/reader-annotated.png");

    // The note opened by a double click.
    const QPoint inNote = noteAt + QPoint(20, 20);
    mouse(view, QEvent::MouseMove, inNote, Qt::NoButton);
    mouse(view, QEvent::MouseButtonPress, inNote, Qt::LeftButton);
    mouse(view, QEvent::MouseButtonRelease, inNote, Qt::NoButton);
    mouse(view, QEvent::MouseButtonDblClick, inNote, Qt::LeftButton);
    mouse(view, QEvent::MouseButtonRelease, inNote, Qt::NoButton);
    settle(800);
    saveScreen(out + "/reader-note.png");
    notes->Button1Click();

    bar.btnAnnotSettings->click();
    settle(800);
    saveScreen(out + "/reader-colours.png");
    colors->close();

    main.reader().btnReturnClick();
    waitUntil([&] { return main.currentRequestTask() == nullptr; });
    settle(1000);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return runClientProgram(argc, argv, {.name = "annotation_screenshots"}, photograph);
}
