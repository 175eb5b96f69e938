// Annotating a book in the real main window against the real reference service: the member
// highlights, frames, draws and writes a note with the toolbar and the pointer, changes colours,
// deletes one annotation and returns the book; the service keeps the document, and the next loan
// brings every annotation back to the same place of the page.
#include <gtest/gtest.h>

#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/FormMain.h"
#include "reader/loans/Reader.h"
#include "reader/loans/ReaderAnnotations.h"
#include "reader/pageview/PdfView.h"
#include "reader/viewtools/AnnotationTools.h"
#include "reader/windows/FormAnnotSettings.h"
#include "reader/windows/FormSticky.h"
#include "reader/windows/ReaderToolbar.h"
#include "service/FoliraLib.h"
#include "tests/app/ReaderClientFixture.h"
#include "tests/app/ReaderPointer.h"
#include "tests/support/EventLoop.h"

namespace library {
namespace {

using testing::waitUntil;
using namespace std::chrono_literals;

class AnnotationFlowTest : public ReaderClientSuite<> {
protected:
    static void SetUpTestSuite() {
        startService();
        ASSERT_TRUE(logIn("annotation-run"));
        books_ = booksInStock(3);
        ASSERT_GE(books_.size(), 3u);
    }
    void TearDown() override { ASSERT_TRUE(returnAllAndSettle()); }
    static const std::string& book(std::size_t index) { return books_.at(index); }
    static std::optional<Json> storedAnnotations(const std::string& loan) {
        return document(loan, "annotations");
    }

    // The pointer on the active book's view.
    static PdfView& view() { return *client().reader().activeView(); }
    static void drag(QPoint from, QPoint to) { testing::drag(view(), from, to); }
    static void click(QPoint at) { testing::click(view(), at); }
    static void doubleClick(QPoint at) { testing::doubleClick(view(), at); }
    static QPoint onPage(double x, double yFromTop) { return testing::onPage(view(), x, yFromTop); }
    static std::optional<QRect> visibleWord() { return testing::visibleWord(view()); }
    static QImage frame() { return view().grab().toImage(); }

private:
    static inline std::vector<std::string> books_;
};

TEST_F(AnnotationFlowTest, AnnotationsGoBackWithTheBookAndComeBackInTheirPlaceOnTheNextLoan) {
    ASSERT_TRUE(client().borrow(book(0)));
    const std::string loan = client().loanOf(book(0));
    const ReaderToolbar& bar = client().toolbar();
    view().setPageIndex(1);
    TReaderSettings& settings = client().settings();
    const PageMapping map = mappingOf(view());
    const auto box = [&](QPoint from, QPoint to) {
        return map.toPageRect(deviceRect(from.x(), from.y(), to.x(), to.y()));
    };
    Json expected = newReaderDocument(book(0));

    // The rectangle colour changes as soon as it is picked.
    auto* const colors = client().window<TFormAnnotSettings>();
    ASSERT_NE(colors, nullptr);
    bar.btnAnnotSettings->click();
    EXPECT_TRUE(colors->isVisible());
    colors->setColorChooser([](const QColor&) { return std::optional<QColor>(QColor(0, 160, 0)); });
    colors->btnColorClick(TFormAnnotSettings::Row::Rectangle);
    const int green = colorValue(QColor(0, 160, 0));

    // A highlight over a word.
    const std::optional<QRect> word = visibleWord();
    ASSERT_TRUE(word);
    bar.btnAnnotHighlight->click();
    testing::dragAcross(view(), *word);
    const TextSelection selected = view().selection();
    ASSERT_GT(selected.length, 0);
    ASSERT_EQ(settings.AnnotationObject["data"].size(), 1u);
    const Json highlight = settings.AnnotationObject["data"][0];
    EXPECT_EQ(highlight["color"], 65535);
    ASSERT_EQ(highlight["point_data"].size(), 1u);
    const PageRect line = view().textRects(selected.start, selected.length).front();
    EXPECT_EQ(highlight["point_data"][0], (Json{{"left", line.left},
                                                {"top", line.top},
                                                {"right", line.right},
                                                {"bottom", line.bottom}}));
    expected["data"].push_back(highlight);
    view().clearSelection();

    // A rectangle dragged towards the upper left, in the colour just picked.
    const QPoint rectangleStart = onPage(150, 420);
    const QPoint rectangleEnd = onPage(70, 360);
    bar.btnAnnotRect->click();
    drag(rectangleStart, rectangleEnd);
    expected["data"].push_back(rectangleEntry(1, green, box(rectangleStart, rectangleEnd)));

    // "Simpan" takes the swatches: the highlighter's and the pen's start colours.
    colors->btnSimpanClick();
    EXPECT_FALSE(colors->isVisible());

    // A pen stroke.
    const std::vector<QPoint> stroke = {onPage(200, 380), onPage(230, 390), onPage(260, 370)};
    bar.btnAnnotPen->click();
    QTest::mousePress(&view(), Qt::LeftButton, Qt::NoModifier, stroke[0]);
    QTest::mouseMove(&view(), stroke[1]);
    QTest::mouseMove(&view(), stroke[2]);
    QTest::mouseRelease(&view(), Qt::LeftButton, Qt::NoModifier, stroke[2]);
    Json ink = inkEntry(1, 255, map.toPage(stroke[0]));
    addInkPoint(ink, map.toPage(stroke[1]));
    addInkPoint(ink, map.toPage(stroke[2]));
    setBox(ink, box({stroke[1].x(), stroke[2].y()}, {stroke[2].x(), stroke[1].y()}));
    expected["data"].push_back(ink);

    // A highlight where there is no text: only its drag box, in the saved highlighter colour.
    const QPoint marginStart = onPage(6, 200);
    const QPoint marginEnd = onPage(30, 230);
    bar.btnAnnotHighlight->click();
    drag(marginStart, marginEnd);
    Json bare = highlightEntry(1, TFormAnnotSettings::kStartHighlighter);
    setBox(bare, box(marginStart, marginEnd));
    // Drawing it adds its empty rectangles.
    bare["point_data"] = Json::array();
    expected["data"].push_back(bare);

    // A note.
    auto* const sticky = client().window<TFormSticky>();
    ASSERT_NE(sticky, nullptr);
    const QPoint noteAt = onPage(300, 440);
    bar.btnAnnotText->click();
    click(noteAt);
    ASSERT_TRUE(sticky->isVisible());
    sticky->RichEdit1->setPlainText(QStringLiteral("Catatan \"penting\"\nbaris dua"));
    const NoteContent note = sticky->note();
    sticky->btnSaveNotesClick();
    EXPECT_FALSE(sticky->isVisible());
    expected["data"].push_back(noteEntry(
        1, note,
        box(noteAt,
            noteAt + QPoint(AnnotationTools::kNoteBoxSize, AnnotationTools::kNoteBoxSize))));

    // One more rectangle, deleted again in delete mode.
    const QPoint extraStart = onPage(120, 480);
    const QPoint extraEnd = onPage(220, 520);
    bar.btnAnnotRect->click();
    drag(extraStart, extraEnd);
    EXPECT_EQ(settings.AnnotationObject["data"].size(), 6u);
    bar.btnAnnotDelete->click();
    client().dialogs.scriptConfirmation(true);
    doubleClick((extraStart + extraEnd) / 2);
    bar.btnAnnotDelete->click();
    // A press beside the page ends the first showing of the highlight.
    view().repaintNow();
    const QPoint beside(view().pageRect().left() - 5, 5);
    QTest::mouseClick(&view(), Qt::LeftButton, Qt::NoModifier, beside);

    const QImage annotated = frame();
    EXPECT_EQ(settings.AnnotationObject, expected);
    const std::vector<std::string> texts = client().dialogs.texts();
    EXPECT_EQ(texts, (std::vector<std::string>{"Hapus Anotasi?"}));

    // Returned: the service keeps exactly that document.
    client().returnActive();
    ASSERT_TRUE(waitUntil([&] { return storedAnnotations(loan).has_value(); }, kPatience));
    EXPECT_EQ(storedAnnotations(loan), expected);

    // The next loan resumes on the page and draws every annotation where it was.
    client().dialogs.clear();
    client().dialogs.scriptConfirmation(true);
    ASSERT_TRUE(client().borrow(book(0)));
    EXPECT_EQ(view().pageIndex(), 1);
    EXPECT_EQ(client().settings().AnnotationObject, expected);
    ASSERT_TRUE(waitUntil([&] { return view().isPageRendered(1); }, kPatience));
    EXPECT_EQ(frame(), annotated);
    // Not the bare page.
    client().settings().CurrentAnnotViewState = false;
    EXPECT_NE(frame(), annotated);
    client().settings().CurrentAnnotViewState = true;
}

// A note still being typed when its book goes back is kept in that book's document (sent with
// the return), and never lands in the next book of its tab; typing counts as reading.
TEST_F(AnnotationFlowTest, ANoteBeingTypedGoesBackWithItsBookAndNeverIntoTheNextOne) {
    ASSERT_TRUE(client().borrow(book(1)));
    const std::string loan = client().loanOf(book(1));
    auto* const sticky = client().window<TFormSticky>();
    ASSERT_NE(sticky, nullptr);
    client().toolbar().btnAnnotText->click();
    click(onPage(200, 300));
    ASSERT_TRUE(sticky->isVisible());
    client().settings().IdleTime = 100;
    sticky->RichEdit1->setPlainText(QStringLiteral("untuk buku yang dikembalikan"));
    EXPECT_EQ(client().settings().IdleTime, 0);

    client().returnActive();
    EXPECT_FALSE(sticky->isVisible());
    ASSERT_TRUE(waitUntil([&] { return storedAnnotations(loan).has_value(); }, kPatience));
    const Json stored = *storedAnnotations(loan);
    ASSERT_EQ(stored.at("data").size(), 1u);
    EXPECT_EQ(stored.at("data").at(0).at("type"), "NOTES");
    EXPECT_NE(stored.dump().find("untuk buku yang dikembalikan"), std::string::npos);

    ASSERT_TRUE(client().borrow(book(2)));
    ASSERT_EQ(client().reader().OpenBooks().at(book(2)).TabSheet->objectName(), "TabSheet1");
    sticky->btnSaveNotesClick();
    EXPECT_EQ(client().settings().AnnotationObject, newReaderDocument(book(2)));
    // No box but the return's question.
    EXPECT_EQ(client().dialogs.texts(), std::vector<std::string>{Reader::kReturnQuestion});
}

}  // namespace
}  // namespace library
