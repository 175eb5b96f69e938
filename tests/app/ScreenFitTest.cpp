// The main window on a laptop's screen: sized to what a 1366 × 768 or a 1280 × 720 screen leaves
// after a panel and a title bar, the header bar, every group and control of the reader's toolbar
// and the book's page view lie inside the window, unclipped, apart and under the pointer. Runs
// under Xvfb: the pointer test asks the window system which window lies under a point.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/FormMain.h"
#include "reader/loans/Reader.h"
#include "reader/loans/ReaderNavigation.h"
#include "reader/pageview/PdfView.h"
#include "reader/windows/ReaderToolbar.h"
#include "tests/app/ReaderClientFixture.h"
#include "tests/server/ServiceProcess.h"
#include "tests/support/EventLoop.h"

namespace library {
namespace {

using reference_service::testing::DemoEmail;
using reference_service::testing::DemoPassword;
using testing::waitUntil;

// What a desktop takes from the screen: a panel, and the window's own title bar.
constexpr int kPanelHeight = 32;
constexpr int kTitleBarHeight = 30;
// A window manager's borders left and right of the window.
constexpr int kSideBorders = 2 * 8;

struct ScreenCase {
    const char* name;
    QSize screen;
};

void PrintTo(const ScreenCase& screenCase, std::ostream* out) {
    *out << screenCase.name;
}

constexpr ScreenCase kScreens[] = {{"1366x768", {1366, 768}}, {"1280x720", {1280, 720}}};

// The toolbar's groups, left to right.
const std::vector<QString> kGroupOrder = {QStringLiteral("Selesai Baca"),
                                          QStringLiteral("Info Buku"),
                                          QStringLiteral("Zoom"),
                                          QStringLiteral("Scroll Mode"),
                                          QStringLiteral("Navigasi Halaman"),
                                          QStringLiteral("Pilih Teks"),
                                          QStringLiteral("Anotasi"),
                                          QStringLiteral("Pencarian"),
                                          QStringLiteral("Bookmark")};

std::string describe(const QWidget* widget) {
    return widget->objectName().isEmpty() ? widget->metaObject()->className()
                                          : widget->objectName().toStdString();
}

std::string describe(const QRect& rect) {
    return std::to_string(rect.x()) + "," + std::to_string(rect.y()) + " " +
           std::to_string(rect.width()) + "x" + std::to_string(rect.height());
}

// The widget's rectangle in the coordinates of one of its ancestors.
QRect rectIn(const QWidget* widget, const QWidget* ancestor) {
    return {widget->mapTo(ancestor, QPoint(0, 0)), widget->size()};
}

// Where the widget is cut by an ancestor (a scroll area's viewport, a group, the window), the name
// of the first such ancestor; empty when all of it can be seen.
std::string clippingAncestor(const QWidget* widget) {
    for (const QWidget* ancestor = widget->parentWidget(); ancestor != nullptr;
         ancestor = ancestor->parentWidget()) {
        if (!ancestor->rect().contains(rectIn(widget, ancestor))) {
            return describe(ancestor) + " " + describe(ancestor->rect()) + " cuts " +
                   describe(rectIn(widget, ancestor));
        }
        if (ancestor->isWindow()) {
            break;
        }
    }
    return {};
}

std::vector<QWidget*> toolbarControls(const ReaderToolbar& toolbar) {
    return {toolbar.btnReturn,         toolbar.btnInfo,           toolbar.cmbZoom,
            toolbar.CheckAutoPage,     toolbar.btnPrevious,       toolbar.edPage,
            toolbar.btnNext,           toolbar.btnTextSelect,     toolbar.AnnotView,
            toolbar.btnAnnotHighlight, toolbar.btnAnnotRect,      toolbar.btnAnnotPen,
            toolbar.btnAnnotText,      toolbar.btnAnnotDelete,    toolbar.btnAnnotSettings,
            toolbar.edSearch,          toolbar.btnSearchPrevious, toolbar.btnSearchNext,
            toolbar.btnBookmark};
}

std::vector<QWidget*> headerControls(const HeaderBar& header) {
    return {header.btnLibrary, header.btnReader, header.btnHelp, header.btnAbout};
}

class ScreenFitTest : public ReaderClientSuite<::testing::TestWithParam<ScreenCase>> {
protected:
    static void SetUpTestSuite() {
        startService();
        ASSERT_TRUE(logIn("reader-run"));
        const std::vector<std::string> books = booksInStock(1);
        ASSERT_FALSE(books.empty());
        ASSERT_TRUE(client_->borrow(books.front()));
        ASSERT_TRUE(waitUntil([] { return client_->reader().activeView() != nullptr; }));
    }
    static void TearDownTestSuite() {
        if (client_) {
            client_->returnEverything();
            client_->idle();
        }
        ReaderClientSuite::TearDownTestSuite();
    }
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under Xvfb";
        ASSERT_TRUE(client_);
        ASSERT_TRUE(client_->main().toolbar().PanelToolbar->isVisible())
            << "the reader panel is in front once a book opens";
    }

    static TFormMain& window() { return client_->main(); }
    static const ReaderToolbar& toolbar() { return window().toolbar(); }

    // Sizes the window as a desktop on that screen would leave it, and waits until its layout
    // has followed.
    static bool sizeForScreen(const QSize& screen) {
        const QSize wanted(screen.width(), screen.height() - kPanelHeight - kTitleBarHeight);
        window().setGeometry(QRect(QPoint(0, 0), wanted));
        return waitUntil([&] {
            return window().size() == wanted &&
                   toolbar().PanelToolbar->width() == window().width() &&
                   window().header().PanelHeader->width() == window().width();
        });
    }
};

TEST_P(ScreenFitTest, EveryControlOfTheHeaderAndTheToolbarLiesInsideAndUnderThePointer) {
    const QSize screen = GetParam().screen;
    ASSERT_TRUE(sizeForScreen(screen))
        << "the window will not shrink to " << screen.width() << " wide: its minimum is "
        << window().minimumSizeHint().width();
    EXPECT_LE(window().minimumSizeHint().width(), screen.width() - kSideBorders)
        << "no room left for the window's borders";

    std::vector<QWidget*> controls = headerControls(window().header());
    const std::vector<QWidget*> tools = toolbarControls(toolbar());
    controls.insert(controls.end(), tools.begin(), tools.end());
    // At the start of the reader's tab row.
    controls.push_back(toolbar().btnNavigationPanel);
    for (QWidget* const control : controls) {
        SCOPED_TRACE(describe(control));
        ASSERT_TRUE(control->isVisible()) << "hidden or dropped";
        EXPECT_GT(control->width(), 0);
        EXPECT_GT(control->height(), 0);
        EXPECT_EQ(clippingAncestor(control), "");
        // The pointer at its middle reaches it (or a part of it, as a combo box's own pieces).
        const QPoint middle = control->mapToGlobal(control->rect().center());
        const QWidget* const hit = QApplication::widgetAt(middle);
        EXPECT_TRUE(hit != nullptr && (hit == control || control->isAncestorOf(hit)))
            << "under the pointer: " << (hit == nullptr ? "nothing" : describe(hit));
    }
}

TEST_P(ScreenFitTest, TheToolbarKeepsItsGroupsInOrderAndNoControlsOverlap) {
    ASSERT_TRUE(sizeForScreen(GetParam().screen));

    std::vector<QGroupBox*> groups;
    for (QGroupBox* const group : toolbar().PanelToolbar->findChildren<QGroupBox*>()) {
        if (group->isVisible()) {
            groups.push_back(group);
        }
    }
    const QWidget* const panel = toolbar().PanelToolbar;
    std::sort(groups.begin(), groups.end(), [panel](const QGroupBox* a, const QGroupBox* b) {
        return rectIn(a, panel).left() < rectIn(b, panel).left();
    });
    std::vector<QString> captions;
    for (const QGroupBox* const group : groups) {
        captions.push_back(group->title());
        EXPECT_EQ(clippingAncestor(group), "") << group->title().toStdString();
    }
    EXPECT_EQ(captions, kGroupOrder);
    for (std::size_t i = 1; i < groups.size(); ++i) {
        EXPECT_LE(rectIn(groups[i - 1], panel).right(), rectIn(groups[i], panel).left())
            << groups[i - 1]->title().toStdString() << " runs into "
            << groups[i]->title().toStdString();
    }

    // Every control in a group of its own list, none on top of another.
    const std::vector<QWidget*> tools = toolbarControls(toolbar());
    for (std::size_t i = 0; i < tools.size(); ++i) {
        EXPECT_NE(qobject_cast<QGroupBox*>(tools[i]->parentWidget()), nullptr)
            << describe(tools[i]) << " outside the groups";
        for (std::size_t j = i + 1; j < tools.size(); ++j) {
            EXPECT_FALSE(rectIn(tools[i], &window()).intersects(rectIn(tools[j], &window())))
                << describe(tools[i]) << " " << describe(rectIn(tools[i], &window()))
                << " overlaps " << describe(tools[j]) << " "
                << describe(rectIn(tools[j], &window()));
        }
    }
    const std::vector<QWidget*> buttons = headerControls(window().header());
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        for (std::size_t j = i + 1; j < buttons.size(); ++j) {
            EXPECT_FALSE(rectIn(buttons[i], &window()).intersects(rectIn(buttons[j], &window())))
                << describe(buttons[i]) << " overlaps " << describe(buttons[j]);
        }
    }
}

TEST_P(ScreenFitTest, ThePageViewFillsTheRestOfTheWindowWithTheSidePanelClosedOrOpen) {
    const QSize screen = GetParam().screen;
    ASSERT_TRUE(sizeForScreen(screen));
    PdfView* const view = client_->reader().activeView();
    ASSERT_NE(view, nullptr);
    for (const bool panelOpen : {false, true}) {
        SCOPED_TRACE(panelOpen ? "side panel open" : "side panel closed");
        client_->reader().navigation().showSidePanel(panelOpen);
        ASSERT_TRUE(waitUntil([&] { return view->isVisible(); }));
        EXPECT_LE(window().minimumSizeHint().width(), screen.width() - kSideBorders);
        EXPECT_EQ(window().width(), screen.width()) << "the window grew";
        EXPECT_EQ(clippingAncestor(view), "");
        const QRect page = rectIn(view, &window());
        EXPECT_GT(page.top(), rectIn(toolbar().PanelToolbar, &window()).bottom())
            << "the view lies under the toolbar";
        EXPECT_GT(page.top(), rectIn(window().header().PanelHeader, &window()).bottom());
        // Beside and below the view only the tab frame remains, and the panel when open.
        const QTabWidget* const tabs = window().pageControl();
        EXPECT_GT(page.width(), tabs->width() / 2);
        EXPECT_GT(page.height(), tabs->height() / 2);
    }
    client_->reader().navigation().showSidePanel(false);
}

INSTANTIATE_TEST_SUITE_P(LaptopScreens, ScreenFitTest, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<ScreenCase>& screenCase) {
                             return std::string(screenCase.param.name).replace(4, 1, "_");
                         });

// Shown as the program shows it, on whatever screen the test runs on: the window takes the
// screen's free area and never more.
TEST(ShownWindowTest, TheMainWindowIsNoWiderThanTheScreen) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under Xvfb";
    reference_service::testing::ServiceProcess service;
    ReaderClient client(service.baseUrl());
    ASSERT_TRUE(client.startAndShowLogin());
    ASSERT_TRUE(client.logInToHomePage(DemoEmail, DemoPassword));
    client.main().header().btnReader->click();  // the reader's toolbar laid out as well
    const QScreen* const screen = client.main().screen();
    ASSERT_NE(screen, nullptr);
    const QRect available = screen->availableGeometry();
    ASSERT_TRUE(waitUntil([&] { return client.main().toolbar().PanelToolbar->isVisible(); }));
    EXPECT_LE(client.main().minimumSizeHint().width(), available.width());
    EXPECT_TRUE(waitUntil([&] { return available.contains(client.main().frameGeometry()); }))
        << describe(client.main().frameGeometry()) << " on a screen of " << describe(available);
    EXPECT_EQ(clippingAncestor(client.main().header().btnAbout), "");
}

}  // namespace
}  // namespace library
