// Finding one's way in a book, in the real main window with books borrowed from the real reference
// service: a page typed into the page box, the side panel with the book's chapters, the member's
// bookmarks through the bookmark window, and every hit of the search word.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <string>
#include <vector>

#include "app/FormBookmark.h"
#include "reader/loans/ReaderNavigation.h"
#include "reader/pageview/PdfView.h"
#include "reader/windows/OutlineView.h"
#include "reader/windows/ReaderSidePanel.h"
#include "reader/windows/ReaderToolbar.h"
#include "reader/windows/SearchHitsView.h"
#include "tests/app/ReaderClientFixture.h"
#include "tests/support/EventLoop.h"

namespace library {
namespace {

using testing::waitUntil;

// On the pages whose number and book id add up to a multiple of nine: a word on several pages of
// every demo book, a few of them apart.
const QString kCommonWord = QStringLiteral("gotong");

class ReaderNavigationTest : public ReaderClientSuite<> {
protected:
    void TearDown() override {
        if (auto* const bookmarks = client().window<TFormBookmark>()) {
            bookmarks->hide();
        }
        ASSERT_TRUE(returnAllAndSettle());
    }
    static std::string unborrowedBook() {
        const auto rows =
            db("SELECT id FROM books WHERE stok >= 1 AND id NOT IN (SELECT book_id FROM loans)"
               " ORDER BY id LIMIT 1");
        EXPECT_FALSE(rows.empty());
        return rows.empty() ? std::string() : rows[0][0];
    }
    static const ReaderToolbar& toolbar() { return client().toolbar(); }
    static PdfView& view() { return *client().reader().activeView(); }
    static ReaderNavigation& navigation() { return client().reader().navigation(); }
    static ReaderSidePanel& panel() {
        return *navigation().sidePanelOf(client().reader().activeView());
    }
    // Types into the page box as a member does, and ends with `key`.
    static void typePage(const QString& text, Qt::Key key) {
        QLineEdit* const box = toolbar().edPage;
        box->setFocus(Qt::MouseFocusReason);
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, key);
    }
    static QString pageBoxOf(const PdfView& shown) {
        return QStringLiteral("%1/%2").arg(shown.pageIndex() + 1).arg(shown.pageCount());
    }
    static void pressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(&client().main(), static_cast<Qt::Key>(key), modifiers);
    }
};

TEST_F(ReaderNavigationTest, ATypedPageIsTurnedToAndAnythingElseLeavesThePageAndTheBox) {
    ASSERT_TRUE(client().borrow(unborrowedBook()));
    const int count = view().pageCount();
    ASSERT_GE(count, 6);
    struct Typed {
        QString text;
        int page;  // the page index turned to
    };
    const std::vector<Typed> numbers = {
        {QStringLiteral("3"), 2},
        {QStringLiteral(" 5 "), 4},
        {QStringLiteral("2/%1").arg(count), 1},  // the box's own text, its first part edited
        {QStringLiteral("0"), 0},                // out of range: the nearest page
        {QStringLiteral("-4"), 0},
        {QStringLiteral("987654321987"), count - 1},
        {QString::number(count), count - 1},
    };
    for (const Typed& typed : numbers) {
        SCOPED_TRACE(typed.text.toStdString());
        view().setPageIndex(1);
        typePage(typed.text, Qt::Key_Return);
        EXPECT_EQ(view().pageIndex(), typed.page);
        EXPECT_EQ(toolbar().edPage->text(), pageBoxOf(view()));
    }
    for (const QString& text :
         {QStringLiteral("abc"), QStringLiteral("3a"), QStringLiteral("1.5"), QStringLiteral("")}) {
        SCOPED_TRACE(text.toStdString());
        view().setPageIndex(3);
        QToolTip::hideText();
        typePage(text, Qt::Key_Return);
        EXPECT_EQ(view().pageIndex(), 3);
        EXPECT_EQ(toolbar().edPage->text(), pageBoxOf(view()));
        EXPECT_TRUE(QToolTip::text().startsWith(QStringLiteral("Ketik nomor halaman")))
            << QToolTip::text().toStdString();
    }
    // Escape, or leaving the box, drops what was typed.
    view().setPageIndex(2);
    typePage(QStringLiteral("5"), Qt::Key_Escape);
    EXPECT_EQ(view().pageIndex(), 2);
    EXPECT_EQ(toolbar().edPage->text(), pageBoxOf(view()));
    typePage(QStringLiteral("6"), Qt::Key_Tab);
    EXPECT_EQ(view().pageIndex(), 2);
    EXPECT_EQ(toolbar().edPage->text(), pageBoxOf(view()));
    // Ctrl+G leads into the box: three actions reach any page.
    view().setFocus();
    pressKey(Qt::Key_G, Qt::ControlModifier);
    EXPECT_TRUE(toolbar().edPage->hasFocus());
    QTest::keyClicks(toolbar().edPage, QString::number(count - 1));
    QTest::keyClick(toolbar().edPage, Qt::Key_Return);
    EXPECT_EQ(view().pageIndex(), count - 2);
    EXPECT_TRUE(client().dialogs.texts().empty());
}

TEST_F(ReaderNavigationTest, TheSidePanelShowsTheBooksChaptersAndMarksTheOneOfThePageShown) {
    ASSERT_TRUE(client().borrow(unborrowedBook()));
    EXPECT_FALSE(panel().isVisible()) << "closed at the start";
    EXPECT_FALSE(toolbar().btnNavigationPanel->isChecked());
    pressKey(Qt::Key_F9);
    ASSERT_TRUE(waitUntil([] { return panel().isVisible(); }));
    EXPECT_TRUE(toolbar().btnNavigationPanel->isChecked());
    EXPECT_EQ(panel().sheet(), ReaderSidePanel::Sheet::Contents);

    QTreeView* const tree = panel().outline().tree();
    QAbstractItemModel* const model = tree->model();
    // Read off the main thread from the first paint on: it fills when ready.
    ASSERT_TRUE(waitUntil([&] { return model->rowCount() >= 4; }))
        << "the demo books have chapters";
    EXPECT_FALSE(panel().outline().notice()->isVisible());
    // The page of the marked entry, as its second column shows it (counted from 1).
    const auto markedPage = [&] {
        const QModelIndex marked = tree->currentIndex();
        return marked.isValid() ? model->index(marked.row(), 1, marked.parent()).data().toInt() : 0;
    };
    // A click on the last top-level entry (a chapter) turns to its page; the view keeps the keys.
    const QModelIndex chapter = model->index(model->rowCount() - 1, 0);
    const int chapterPage = model->index(chapter.row(), 1).data().toInt() - 1;
    ASSERT_GT(chapterPage, 0);
    tree->scrollTo(chapter);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(chapter).center());
    EXPECT_EQ(view().pageIndex(), chapterPage);
    EXPECT_EQ(markedPage(), chapterPage + 1);
    EXPECT_TRUE(view().hasFocus());
    // Each page shown marks the entry it belongs to: the last one that starts on it or before.
    for (const int page : {chapterPage - 1, chapterPage + 1, view().pageCount() - 1}) {
        SCOPED_TRACE(page);
        view().setPageIndex(page);
        EXPECT_GE(page + 1, markedPage());
        EXPECT_GT(markedPage(), 0);
    }
    // The title page comes before the first entry: nothing is marked.
    const int firstEntryPage = model->index(0, 1).data().toInt() - 1;
    ASSERT_GT(firstEntryPage, 0);
    view().setPageIndex(0);
    EXPECT_EQ(markedPage(), 0);
    view().setPageIndex(chapterPage - 1);
    EXPECT_LT(markedPage(), chapterPage + 1);

    // The same button closes it; the view gets the page's whole width back.
    const int narrow = view().width();
    QTest::mouseClick(toolbar().btnNavigationPanel, Qt::LeftButton);
    EXPECT_FALSE(panel().isVisible());
    EXPECT_FALSE(toolbar().btnNavigationPanel->isChecked());
    EXPECT_TRUE(waitUntil([&] { return view().width() > narrow; }));
    EXPECT_TRUE(client().dialogs.texts().empty());
}

TEST_F(ReaderNavigationTest, BookmarksAreAddedOpenedAndDeletedAndStayWithTheBookAfterItsReturn) {
    const std::string book = unborrowedBook();
    ASSERT_TRUE(client().borrow(book));
    auto* const window = client().window<TFormBookmark>();
    ASSERT_NE(window, nullptr);
    view().setPageIndex(4);
    view().setFocus();
    pressKey(Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return window->isVisible(); }));
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE((window->geometry().center() - screenCentre).manhattanLength(), 8)
        << "the window opens centred";

    // The page number is the title when none is typed.
    emit window->addRequested(QString());
    view().setPageIndex(2);
    emit window->addRequested(QStringLiteral("Tabel penting"));
    std::vector<Bookmark> kept = navigation().activeBookmarks();
    ASSERT_EQ(kept.size(), 2U);
    EXPECT_EQ(kept[0], (Bookmark{4, "5"}));
    EXPECT_EQ(kept[1], (Bookmark{2, "Tabel penting"}));
    // The side panel lists them too, and a click there goes to one.
    QTest::mouseClick(toolbar().btnNavigationPanel, Qt::LeftButton);
    panel().showSheet(ReaderSidePanel::Sheet::Bookmarks);
    auto* const list = panel().findChild<QListView*>(QStringLiteral("SideBookmarkList"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->model()->rowCount(), 2);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(0, 0)).center());
    EXPECT_EQ(view().pageIndex(), 4);

    emit window->openRequested(2);
    EXPECT_EQ(view().pageIndex(), 2);
    emit window->deleteRequested(0);
    kept = navigation().activeBookmarks();
    ASSERT_EQ(kept.size(), 1U);
    EXPECT_EQ(kept[0].title, "Tabel penting");
    EXPECT_EQ(list->model()->rowCount(), 1);

    // Kept on this machine with the member's journal: the book borrowed again has it.
    ASSERT_TRUE(returnAllAndSettle());
    EXPECT_FALSE(navigation().shownBook().has_value());
    client().dialogs.scriptConfirmation(false);  // no return to the last page read
    ASSERT_TRUE(client().borrow(book));
    kept = navigation().activeBookmarks();
    ASSERT_EQ(kept.size(), 1U);
    EXPECT_EQ(kept[0], (Bookmark{2, "Tabel penting"}));
    emit window->deleteRequested(0);
    EXPECT_TRUE(navigation().activeBookmarks().empty());
}

TEST_F(ReaderNavigationTest, EveryHitIsListedWithoutTheSearchFlagAndAClickMarksIt) {
    ASSERT_TRUE(client().borrow(unborrowedBook()));
    QTest::mouseClick(toolbar().btnNavigationPanel, Qt::LeftButton);
    ASSERT_TRUE(panel().isVisible());
    SearchHitsView& hits = panel().hits();

    toolbar().edSearch->setFocus();
    QTest::keyClicks(toolbar().edSearch, kCommonWord);
    bool flagSeen = false;
    ASSERT_TRUE(waitUntil([&] {
        flagSeen = flagSeen || client().main().isSearching();
        return hits.hitCount() > 0 && hits.countText().indexOf(QStringLiteral("dibaca")) < 0;
    })) << hits.countText().toStdString();
    EXPECT_FALSE(flagSeen) << "listing hits never holds the search flag";
    EXPECT_TRUE(hits.countText().startsWith(QString::number(hits.hitCount())))
        << hits.countText().toStdString();

    // Each hit's page holds the word where the list says; a click turns there and marks it.
    const int last = hits.hitCount() - 1;
    const SearchHit wanted = hits.hit(last);
    QListView* const rows = hits.list();
    rows->scrollTo(rows->model()->index(last, 0));
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                      rows->visualRect(rows->model()->index(last, 0)).center());
    EXPECT_EQ(view().pageIndex(), wanted.page);
    EXPECT_FALSE(view().highlightRects().isEmpty());
    EXPECT_TRUE(wanted.context.mid(wanted.wordStart, wanted.wordLength)
                    .compare(kCommonWord, Qt::CaseInsensitive) == 0);

    // A new word starts a new list; an empty box empties it.
    toolbar().edSearch->selectAll();
    QTest::keyClicks(toolbar().edSearch, QStringLiteral("Bab"));
    EXPECT_TRUE(waitUntil([&] {
        return hits.hitCount() > 0 && hits.hit(0).context.contains(QStringLiteral("Bab"));
    }));
    toolbar().edSearch->clear();
    EXPECT_EQ(hits.hitCount(), 0);
    EXPECT_TRUE(client().dialogs.texts().empty());
}

TEST_F(ReaderNavigationTest, EachTabKeepsItsOwnPanelAndTheBookmarkWindowFollowsTheTabInFront) {
    const std::string first = unborrowedBook();
    ASSERT_TRUE(client().borrow(first));
    QWidget* const firstTab = client().reader().OpenBooks().at(first).TabSheet;
    QTest::mouseClick(toolbar().btnNavigationPanel, Qt::LeftButton);
    ReaderSidePanel* const firstPanel = &panel();
    toolbar().edSearch->setFocus();
    QTest::keyClicks(toolbar().edSearch, kCommonWord);
    ASSERT_TRUE(waitUntil([&] { return firstPanel->hits().hitCount() > 0; }));
    firstPanel->showSheet(ReaderSidePanel::Sheet::Hits);
    emit client().window<TFormBookmark>()->addRequested(QStringLiteral("Buku pertama"));

    const std::string second = unborrowedBook();
    ASSERT_TRUE(client().borrow(second));
    ReaderSidePanel* const secondPanel = &panel();
    ASSERT_NE(firstPanel, secondPanel);
    EXPECT_FALSE(secondPanel->isVisible());
    EXPECT_FALSE(toolbar().btnNavigationPanel->isChecked());
    EXPECT_TRUE(navigation().activeBookmarks().empty());
    EXPECT_EQ(secondPanel->hits().hitCount(), 0);

    client().tabs()->setCurrentWidget(firstTab);
    EXPECT_TRUE(firstPanel->isVisible());
    EXPECT_TRUE(toolbar().btnNavigationPanel->isChecked());
    EXPECT_EQ(firstPanel->sheet(), ReaderSidePanel::Sheet::Hits);
    EXPECT_GT(firstPanel->hits().hitCount(), 0);
    ASSERT_EQ(navigation().activeBookmarks().size(), 1U);
    EXPECT_EQ(navigation().activeBookmarks()[0].title, "Buku pertama");
    emit client().window<TFormBookmark>()->deleteRequested(0);
    EXPECT_TRUE(client().dialogs.texts().empty());
}

// A member who returns the book while its outline is read and its hits are listed: the workers
// end with the book, nothing of it reaches the next one, and nothing is shown for it afterwards.
// Repeated, since the reading and the return can end in either order.
TEST_F(ReaderNavigationTest, AReturnInTheMiddleOfReadingAndListingLeavesNothingBehind) {
    const std::string book = unborrowedBook();
    auto* const window = client().window<TFormBookmark>();
    ASSERT_NE(window, nullptr);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        // Returned from its first page: no question about the last page read.
        ASSERT_TRUE(client().borrow(book));
        QTest::mouseClick(toolbar().btnNavigationPanel, Qt::LeftButton);
        toolbar().edSearch->setText(round % 2 == 0 ? kCommonWord : QStringLiteral("Bab"));
        if (round % 3 == 1) {
            // The list's restart is due just as the book goes.
            QTest::keyClick(toolbar().edSearch, Qt::Key_A);
        }
        if (round >= 3) {
            emit navigation().bookmarkWindowAsked();
        }
        QPointer<ReaderSidePanel> gone = &panel();
        client().returnActive();
        ASSERT_TRUE(client().idle());
        EXPECT_TRUE(waitUntil([&] { return gone.isNull(); })) << "the panel goes with its book";
        EXPECT_FALSE(toolbar().btnNavigationPanel->isChecked());
        EXPECT_FALSE(navigation().shownBook().has_value());
        EXPECT_TRUE(navigation().activeBookmarks().empty());
        window->hide();
        ASSERT_TRUE(waitUntil([] { return openLoans() == 0; }));
    }
    for (const testing::RecordingDialogs::Shown& box : client().dialogs.shown()) {
        EXPECT_EQ(box.form, testing::RecordingDialogs::Form::Confirm) << box.text;
    }
}

}  // namespace
}  // namespace library
