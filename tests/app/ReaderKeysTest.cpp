// The reader's keys as the member presses them in the real main window, with books borrowed from
// the real reference service: find, find again, zoom steps and moving between the open books act
// on the reader panel with a book open, and nowhere else. Under Xvfb: the keys need the window
// to be active, as on a desktop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <string>
#include <vector>

#include "reader/pageview/PdfView.h"
#include "tests/app/ReaderSearchCitationFixture.h"
#include "tests/support/EventLoop.h"

namespace library {
namespace {

using testing::waitUntil;

struct Key {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

const Key kCtrlF{"Ctrl+F", Qt::Key_F, Qt::ControlModifier};
const Key kF3{"F3", Qt::Key_F3, Qt::NoModifier};
const Key kShiftF3{"Shift+F3", Qt::Key_F3, Qt::ShiftModifier};
const Key kCtrlPlus{"Ctrl+plus", Qt::Key_Plus, Qt::ControlModifier};
const Key kCtrlEqual{"Ctrl+=", Qt::Key_Equal, Qt::ControlModifier};
const Key kCtrlMinus{"Ctrl+minus", Qt::Key_Minus, Qt::ControlModifier};
const Key kCtrl0{"Ctrl+0", Qt::Key_0, Qt::ControlModifier};
const Key kCtrlTab{"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier};
// As X11 reports Ctrl+Shift+Tab.
const Key kCtrlShiftTab{"Ctrl+Shift+Tab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier};
const Key kAllKeys[] = {kCtrlF,     kF3,    kShiftF3, kCtrlPlus,    kCtrlEqual,
                        kCtrlMinus, kCtrl0, kCtrlTab, kCtrlShiftTab};

// The main window active, as on a desktop: the reader's keys need it.
bool activate(TFormMain& main) {
    main.activateWindow();
    return QTest::qWaitForWindowActive(&main);
}

// The key pressed where the focus is, as the keyboard would.
void press(const Key& key) {
    QWidget* const focus = QApplication::focusWidget();
    QTest::keyClick(focus != nullptr ? focus : QApplication::activeWindow(), key.key,
                    key.modifiers);
}

// What the keys may change, to see that they changed nothing.
struct ReaderState {
    QWidget* focus;
    int zoomIndex;
    int tab;
    int page;
    bool searching;
    bool operator==(const ReaderState&) const = default;
};

ReaderState stateOf(ReaderClient& client) {
    const PdfView* const view = client.reader().activeView();
    return {QApplication::focusWidget(), client.toolbar().cmbZoom->currentIndex(),
            client.main().pageControl()->currentIndex(), view == nullptr ? -1 : view->pageIndex(),
            client.search().task() != nullptr};
}

// Ctrl+F, then typing and F3 / Shift+F3 from the search box: the same pages as the buttons.
TEST_F(ReaderSearchCitationTest, KeysCtrlFFocusesTheSearchBoxAndF3SearchesOnAndBack) {
    ASSERT_TRUE(activate(client().main()));
    ASSERT_TRUE(client().borrow(bookWhere("b.halaman_romawi = 0")));
    PdfView* const view = client().reader().activeView();
    const std::vector<int> forward = pagesWith(*view, QStringLiteral("gotong"), 0, 1);
    ASSERT_GE(forward.size(), 2u);
    QLineEdit* const box = client().toolbar().edSearch;
    box->setText(QStringLiteral("lama"));
    view->setFocus();

    press(kCtrlF);
    ASSERT_EQ(QApplication::focusWidget(), box);
    EXPECT_EQ(box->selectedText(), QStringLiteral("lama"));  // typing replaces the old keyword
    QTest::keyClicks(box, QStringLiteral("gotong"));
    ASSERT_EQ(box->text(), QStringLiteral("gotong"));

    const struct {
        Key key;
        int page;
    } steps[] = {{kF3, forward[0]}, {kF3, forward[1]}, {kShiftF3, forward[0]}};
    for (const auto& [key, page] : steps) {
        press(key);
        ASSERT_NE(client().search().task(), nullptr) << key.name;
        ASSERT_TRUE(client().searchEnded()) << key.name;
        EXPECT_EQ(view->pageIndex(), page) << key.name;
    }
    EXPECT_FALSE(view->highlightRects().isEmpty());
    EXPECT_EQ(client().reader().TabSettings().at("TabSheet1").CurrentSearchKeyWord, "gotong");

    // With the box emptied, F3 starts nothing, as the button would.
    box->clear();
    view->setFocus();
    press(kF3);
    EXPECT_EQ(client().search().task(), nullptr);
    EXPECT_EQ(view->pageIndex(), forward[0]);
    EXPECT_TRUE(client().dialogs.texts().empty());
}

// The zoom keys step through the zoom box (the book opens at 100 %) and stop at its ends.
TEST_F(ReaderSearchCitationTest, KeysCtrlPlusMinusAnd0StepTheZoomBox) {
    ASSERT_TRUE(activate(client().main()));
    ASSERT_TRUE(client().borrow(bookWhere("1 = 1")));
    PdfView* const view = client().reader().activeView();
    QComboBox* const zoom = client().toolbar().cmbZoom;
    ASSERT_EQ(zoom->currentIndex(), 2);
    view->setFocus();

    using Mode = PdfView::ScaleMode;
    const struct {
        Key key;
        int index;
        Mode mode;
        int percent;  // of Zoom
    } steps[] = {
        {kCtrlPlus, 3, Mode::Zoom, 200},    {kCtrlPlus, 3, Mode::Zoom, 200},
        {kCtrlMinus, 2, Mode::Zoom, 100},   {kCtrlMinus, 1, Mode::FitWidth, 0},
        {kCtrlMinus, 0, Mode::FitPage, 0},  {kCtrlMinus, 0, Mode::FitPage, 0},
        {kCtrlEqual, 1, Mode::FitWidth, 0}, {kCtrl0, 2, Mode::Zoom, 100},
        {kCtrlPlus, 3, Mode::Zoom, 200},    {kCtrl0, 2, Mode::Zoom, 100},
    };
    for (const auto& [key, index, mode, percent] : steps) {
        press(key);
        EXPECT_EQ(zoom->currentIndex(), index) << key.name;
        EXPECT_EQ(client().reader().TabSettings().at("TabSheet1").CurrentZoomIndex, index)
            << key.name;
        ASSERT_EQ(view->scaleMode(), mode) << key.name;
        if (mode == Mode::Zoom) {
            EXPECT_EQ(view->zoomPercent(), percent) << key.name;
        }
    }
}

// Two books in three tabs: the empty third tab is skipped and the keys go round.
TEST_F(ReaderSearchCitationTest, KeysCtrlTabMovesBetweenTheOpenBooksAroundTheEnds) {
    ASSERT_TRUE(activate(client().main()));
    ASSERT_TRUE(client().borrow(bookWhere("1 = 1")));
    client().main().reader().activeView()->setFocus();
    press(kCtrl0);  // a zoom box index of its own for the first book
    press(kCtrlPlus);
    ASSERT_TRUE(client().borrow(bookWhere("1 = 1")));
    ASSERT_EQ(client().main().pageControl()->currentIndex(), 1);
    client().main().reader().activeView()->setFocus();

    const struct {
        Key key;
        int tab;
    } steps[] = {{kCtrlTab, 0}, {kCtrlTab, 1}, {kCtrlShiftTab, 0}, {kCtrlShiftTab, 1}};
    for (const auto& [key, tab] : steps) {
        press(key);
        EXPECT_EQ(client().main().pageControl()->currentIndex(), tab) << key.name;
    }
    // The tab switch put each book's zoom box index back.
    press(kCtrlTab);
    EXPECT_EQ(client().toolbar().cmbZoom->currentIndex(), 3);
}

// Without a book the keys are swallowed by the reader panel; on the catalogue they stay the page's.
TEST_F(ReaderSearchCitationTest, KeysDoNothingWithoutABookOrWhileACataloguePageIsInFront) {
    ASSERT_TRUE(activate(client().main()));
    TFormMain& main = client().main();
    client().toolbar().edSearch->setText(QStringLiteral("gotong"));

    // The reader panel in front, no book open.
    ASSERT_EQ(client().reader().OpenBookCount(), 0);
    main.header().btnReader->click();
    main.setFocus();
    for (const Key& key : kAllKeys) {
        const ReaderState before = stateOf(client());
        press(key);
        EXPECT_TRUE(stateOf(client()) == before) << key.name << " without a book";
    }

    // Two books open, the catalogue in front.
    ASSERT_TRUE(client().borrow(bookWhere("b.halaman_romawi = 0")));
    ASSERT_TRUE(client().borrow(bookWhere("b.halaman_romawi = 0")));
    client().toolbar().edSearch->setText(QStringLiteral("gotong"));
    main.header().btnLibrary->click();
    ASSERT_TRUE(main.isBrowserPanelInFront());
    for (const Key& key : kAllKeys) {
        const ReaderState before = stateOf(client());
        press(key);
        EXPECT_TRUE(stateOf(client()) == before) << key.name << " on the catalogue";
    }

    // Back in the reader the same keys act again.
    main.header().btnReader->click();
    main.reader().activeView()->setFocus();
    press(kCtrlTab);
    EXPECT_EQ(client().main().pageControl()->currentIndex(), 0);
    press(kCtrlF);
    EXPECT_EQ(QApplication::focusWidget(), client().toolbar().edSearch);
    EXPECT_TRUE(client().dialogs.texts().empty());
}

}  // namespace
}  // namespace library
