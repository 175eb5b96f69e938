// The reader toolbar's states that belong to one book, in the real main window with books
// borrowed from the real reference service: the caption colour of the tool that is on, and the
// check boxes and the view's text selection a tab switch brings back.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QColor>
#include <QImage>
#include <QPalette>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <optional>
#include <string>
#include <vector>

#include "reader/pageview/PdfView.h"
#include "reader/windows/ReaderToolbar.h"
#include "tests/app/ReaderClientFixture.h"
#include "tests/app/ReaderPointer.h"
#include "tests/support/EventLoop.h"

namespace library {
namespace {

// The caption of the tool that is on: 446675, red in the low byte.
const QColor kActiveCaption(0xD3, 0xD0, 0x06);

// Pixels of the button drawn in exactly the active caption colour: the insides of the caption's
// glyphs, which the antialiasing leaves unblended.
int activeCaptionPixels(QToolButton& button) {
    const QImage image = button.grab().toImage().convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += image.pixelColor(x, y) == kActiveCaption ? 1 : 0;
        }
    }
    return count;
}

QColor captionColour(QToolButton& button) {
    button.ensurePolished();
    return button.palette().color(QPalette::ButtonText);
}

struct ToolCaption {
    const char* name;
    QToolButton* button;
};

std::vector<ToolCaption> toolCaptions(const ReaderToolbar& toolbar) {
    return {{"text selection", toolbar.btnTextSelect},
            {"highlight", toolbar.btnAnnotHighlight},
            {"rectangle", toolbar.btnAnnotRect},
            {"pen", toolbar.btnAnnotPen},
            {"note", toolbar.btnAnnotText},
            {"delete", toolbar.btnAnnotDelete}};
}

// Each tool button's caption is in the active colour exactly when its tool is `on`.
void expectCaptions(const ReaderToolbar& toolbar, const QToolButton* on) {
    for (const ToolCaption& tool : toolCaptions(toolbar)) {
        SCOPED_TRACE(tool.name);
        if (tool.button == on) {
            EXPECT_EQ(captionColour(*tool.button), kActiveCaption);
            EXPECT_GT(activeCaptionPixels(*tool.button), 0);
        } else {
            EXPECT_NE(captionColour(*tool.button), kActiveCaption);
            EXPECT_EQ(activeCaptionPixels(*tool.button), 0);
        }
    }
}

class ReaderTabStateTest : public ReaderClientSuite<> {
protected:
    void TearDown() override { ASSERT_TRUE(returnAllAndSettle()); }
    // A book in stock the member has not borrowed in this run, so no question about the last
    // page read comes.
    static std::string unborrowedBook() {
        const auto rows =
            db("SELECT id FROM books WHERE stok >= 1 AND id NOT IN (SELECT book_id FROM loans)"
               " ORDER BY id LIMIT 1");
        EXPECT_FALSE(rows.empty());
        return rows.empty() ? std::string() : rows[0][0];
    }
};

TEST_F(ReaderTabStateTest, TheCaptionOfTheToolThatIsOnIsInTheActiveColour) {
    ASSERT_TRUE(client().borrow(unborrowedBook()));
    const ReaderToolbar& toolbar = client().toolbar();
    expectCaptions(toolbar, nullptr);
    for (const ToolCaption& tool : toolCaptions(toolbar)) {
        SCOPED_TRACE(std::string("clicked: ") + tool.name);
        // Each tool from all off: on, then off again.
        QTest::mouseClick(tool.button, Qt::LeftButton);
        expectCaptions(toolbar, tool.button);
        QTest::mouseClick(tool.button, Qt::LeftButton);
        expectCaptions(toolbar, nullptr);
    }
    EXPECT_TRUE(client().dialogs.texts().empty());
}

TEST_F(ReaderTabStateTest, ATabSwitchBringsBackEachBooksBoxesToolAndTextSelection) {
    const std::string firstBook = unborrowedBook();
    ASSERT_TRUE(client().borrow(firstBook));
    const std::string secondBook = unborrowedBook();
    ASSERT_TRUE(client().borrow(secondBook));
    const ReaderToolbar& toolbar = client().toolbar();
    QTabWidget* const tabs = client().tabs();
    QWidget* const firstTab = client().reader().OpenBooks().at(firstBook).TabSheet;
    QWidget* const secondTab = client().reader().OpenBooks().at(secondBook).TabSheet;
    ASSERT_NE(firstTab, secondTab);
    PdfView* const firstView = firstTab->findChild<PdfView*>();
    PdfView* const secondView = secondTab->findChild<PdfView*>();
    ASSERT_NE(firstView, nullptr);
    ASSERT_NE(secondView, nullptr);

    // The first book: annotations hidden, no automatic page turn, text selection on and a word
    // selected.
    tabs->setCurrentWidget(firstTab);
    ASSERT_TRUE(testing::waitUntil([&] { return firstView->isVisible(); }));
    ASSERT_TRUE(toolbar.AnnotView->isChecked());
    ASSERT_TRUE(toolbar.CheckAutoPage->isChecked());
    QTest::mouseClick(toolbar.AnnotView, Qt::LeftButton);
    QTest::mouseClick(toolbar.CheckAutoPage, Qt::LeftButton);
    QTest::mouseClick(toolbar.btnTextSelect, Qt::LeftButton);
    ASSERT_FALSE(toolbar.AnnotView->isChecked());
    ASSERT_FALSE(toolbar.CheckAutoPage->isChecked());
    const std::optional<QRect> word = testing::visibleWord(*firstView);
    ASSERT_TRUE(word);
    testing::dragAcross(*firstView, *word);
    const TextSelection selected = firstView->selection();
    ASSERT_GT(selected.length, 0);

    // The second book shows its own, untouched states.
    tabs->setCurrentWidget(secondTab);
    EXPECT_TRUE(toolbar.AnnotView->isChecked());
    EXPECT_TRUE(toolbar.CheckAutoPage->isChecked());
    EXPECT_TRUE(secondView->autoPageChange());
    EXPECT_FALSE(secondView->allowUserTextSelection());
    expectCaptions(toolbar, nullptr);

    // Back to the first: its states as the member left them, the selection still there.
    tabs->setCurrentWidget(firstTab);
    EXPECT_FALSE(toolbar.AnnotView->isChecked());
    EXPECT_FALSE(toolbar.CheckAutoPage->isChecked());
    EXPECT_FALSE(firstView->autoPageChange());
    EXPECT_TRUE(firstView->allowUserTextSelection());
    EXPECT_EQ(firstView->selection(), selected);
    expectCaptions(toolbar, toolbar.btnTextSelect);
    // The second book kept its states through the switches.
    EXPECT_TRUE(secondView->autoPageChange());
    EXPECT_FALSE(secondView->allowUserTextSelection());
    EXPECT_TRUE(client().dialogs.texts().empty());
}

}  // namespace
}  // namespace library
