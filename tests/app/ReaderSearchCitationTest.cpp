// The in-book search, the copy with citation and the book-information window in the real main
// window against the real reference service: the toolbar and the keys as the member uses them,
// the searching flag shared with the catalogue search, the copied text reaching the service, and a
// bibliography entry saved and opened. Runs under Xvfb for the system clipboard.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/FormMain.h"
#include "flows/SearchFlows.h"
#include "reader/bookdata/Citation.h"
#include "reader/loans/Reader.h"
#include "reader/pageview/PdfView.h"
#include "reader/viewtools/InBookSearch.h"
#include "reader/viewtools/ReaderTextTools.h"
#include "reader/windows/FormInfoBuku.h"
#include "reader/windows/ReaderToolbar.h"
#include "service/FoliraLib.h"
#include "tests/app/ReaderSearchCitationFixture.h"
#include "tests/support/EventLoop.h"

namespace library {
namespace {

using testing::waitUntil;

// The expected pages come from pagesWith(), which reads the view's own page text, so the search is
// checked against the book itself and not against fixed page numbers.
TEST_F(ReaderSearchCitationTest, TheMemberSearchesTheOpenBookInBothDirections) {
    // Without Roman-numbered pages the number shown is simply the page index plus one, which the
    // page box check below counts on.
    const std::string id = bookWhere("b.halaman_romawi = 0");
    ASSERT_TRUE(client().borrow(id));
    PdfView* const view = client().reader().activeView();
    ASSERT_NE(view, nullptr);
    // Counting starts after page 0, the page a newly borrowed book shows, so a hit on that page
    // would not be listed.
    const std::vector<int> forward = pagesWith(*view, QStringLiteral("gotong"), 0, 1);
    // Two hits are the minimum: the button has to move on from the first to the second and back.
    ASSERT_GE(forward.size(), 2u);

    // Typed and Enter, then the button.
    QLineEdit* const box = client().toolbar().edSearch;
    box->clear();
    QTest::keyClicks(box, QStringLiteral("gotong"));
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_TRUE(client().searchEnded());
    EXPECT_EQ(view->pageIndex(), forward[0]);
    EXPECT_FALSE(view->highlightRects().isEmpty());
    // The box shows the counted page and the total: index 4 in a book of 120 pages reads "5/120".
    EXPECT_EQ(client().main().toolbar().edPage->text().toStdString(),
              std::to_string(forward[0] + 1) + "/" +
                  std::to_string(client().reader().OpenBooks().at(id).halaman_total));
    // The search goes on from the displayed page. With hits on indexes 4 and 9, next leads from 4
    // to 9 and previous back to 4, as the list leaves out no hit between them.
    client().toolbar().btnSearchNext->click();
    ASSERT_TRUE(client().searchEnded());
    EXPECT_EQ(view->pageIndex(), forward[1]);
    client().toolbar().btnSearchPrevious->click();
    ASSERT_TRUE(client().searchEnded());
    EXPECT_EQ(view->pageIndex(), forward[0]);
    EXPECT_EQ(client().reader().TabSettings().at("TabSheet1").CurrentSearchKeyWord, "gotong");
    EXPECT_TRUE(client().dialogs.texts().empty());
}

TEST_F(ReaderSearchCitationTest, TheCatalogueSearchAndTheInBookSearchRefuseEachOther) {
    ASSERT_TRUE(client().borrow(bookWhere("b.halaman_romawi = 0")));
    PdfView* const view = client().reader().activeView();
    client().toolbar().edSearch->setText(QStringLiteral("gotong"));

    // A catalogue search in flight: the buttons and Enter do nothing.
    client().send("searching", {std::string("a"), std::string("Semua"), std::int32_t{1}});
    // Nothing waits after send(), so the catalogue request is still running when the button and
    // Enter arrive.
    client().toolbar().btnSearchNext->click();
    QTest::keyClick(client().toolbar().edSearch, Qt::Key_Return);
    // Checked before any waiting, so a null task means that no search began, not that one has
    // already ended.
    EXPECT_EQ(client().search().task(), nullptr);
    // The catalogue request must end first, or the in-book search below would be refused as well.
    ASSERT_TRUE(waitUntil([] { return client().main().currentRequestTask() == nullptr; }));
    EXPECT_EQ(view->pageIndex(), 0);

    // An in-book search in flight: the catalogue search is refused.
    client().dialogs.clear();
    client().toolbar().btnSearchNext->click();
    // Proves the in-book search is under way when the catalogue search is sent; otherwise the
    // refusal would not be put to the test.
    ASSERT_NE(client().search().task(), nullptr);
    client().send("searching", {std::string("b"), std::string("Semua"), std::int32_t{1}});
    ASSERT_TRUE(client().searchEnded());
    EXPECT_EQ(client().dialogs.texts(),
              std::vector<std::string>{std::string(SearchFlows::kSearchBusyText)});
    // The refused request left the running search alone: it still found a later page.
    EXPECT_GT(view->pageIndex(), 0);
}

TEST_F(ReaderSearchCitationTest,
       CtrlCPutsTheCitationOnTheClipboardAndTheServiceReceivesThePassage) {
    // Roman pages make the page label differ from the index: with 3 of them, index 4 carries the
    // label "2".
    const std::string id = bookWhere("b.halaman_romawi >= 3 AND d.nama != 'JURNAL'");
    ASSERT_TRUE(client().borrow(id));
    const TDetailBook book = client().reader().OpenBooks().at(id);
    const std::string loan = book.id_baca;
    PdfView* const view = client().reader().activeView();
    const int page = book.halaman_romawi + 1;  // the second page counted in decimals
    view->setPageIndex(page);
    // The first two lines of the page.
    const QString text = view->pageText(page);
    // Lines of the page text end in two characters, hence the steps of 2. For "abc\r\ndef\r\n" the
    // breaks are at 3 and 8, the selection covers the first 8 characters and the expected passage
    // is "abc def".
    const qsizetype firstBreak = text.indexOf(QStringLiteral("\r\n"));
    const qsizetype secondBreak = text.indexOf(QStringLiteral("\r\n"), firstBreak + 2);
    // Also rules out -1, the result of indexOf() when there is no break.
    ASSERT_GT(firstBreak, 0);
    ASSERT_GT(secondBreak, firstBreak);
    view->selectText(0, static_cast<int>(secondBreak));
    const QString passage =
        text.left(firstBreak) + ' ' + text.mid(firstBreak + 2, secondBreak - firstBreak - 2);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);

    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              citationBlock(book, "2", passage).toStdString());
    // The page is the printed label as a string, not the index. The same object is expected in the
    // tab's settings and later in the service's database.
    const Json expected = {
        {"id_konten", id},
        {"data", Json::array({{{"page", "2"}, {"text", passage.toStdString()}}})}};
    EXPECT_EQ(client().reader().TabSettings().at("TabSheet1").TextCopyObject, expected);

    client().returnEverything();
    // The document may reach the database some time after the return, so the query is repeated
    // until a row appears; only then is taking row 0 below valid.
    ASSERT_TRUE(waitUntil(
        [&] {
            return !db("SELECT body FROM member_documents WHERE loan_id = " + loan +
                       " AND kind = 'copied_texts'")
                        .empty();
        },
        kPatience));
    // Parsed before comparing, so spacing and key order in the stored text do not matter.
    EXPECT_EQ(Json::parse(db("SELECT body FROM member_documents WHERE loan_id = " + loan +
                             " AND kind = 'copied_texts'")[0][0]),
              expected);
}

TEST_F(ReaderSearchCitationTest, InfoBukuShowsTheBookAndSavesAnEntryThatThenOpens) {
    // The two conditions exclude each other, so the ids are bound to differ.
    const std::string without = bookWhere("b.mla_style = 'N/A'");
    const std::string with = bookWhere("b.mla_style != 'N/A'");
    ASSERT_TRUE(client().borrow(without));
    ASSERT_TRUE(client().borrow(with));
    TFormInfoBuku& info = client().infoWindow();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("daftar.html"));
    // Answers in place of the member, so that no save dialog waits for input.
    info.setSaveDialogRunner([&](QFileDialog&) -> std::optional<QString> { return file; });

    // The book without entries: its buttons are off.
    client().main().pageControl()->setCurrentWidget(
        client().reader().OpenBooks().at(without).TabSheet);
    // The information shown is that of the book whose tab is current, so the tab is chosen before
    // each click.
    client().toolbar().btnInfo->click();
    ASSERT_TRUE(info.isVisible());
    EXPECT_EQ(info.panelJudul->text().toStdString(),
              "  " + client().reader().OpenBooks().at(without).judul);
    EXPECT_FALSE(info.btnMLA->isEnabled());
    info.close();

    const TDetailBook& book = client().reader().OpenBooks().at(with);
    client().main().pageControl()->setCurrentWidget(book.TabSheet);
    client().toolbar().btnInfo->click();
    EXPECT_EQ(info.panelJudul->text().toStdString(), "  " + book.judul);
    // Must hold before the click: a disabled button ignores it and no file would be written.
    ASSERT_TRUE(info.btnMLA->isEnabled());
    info.btnMLA->click();
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The file is opened without text translation, so the line ending is compared byte for byte.
    EXPECT_EQ(saved.readAll().toStdString(), book.mla_style + "\r\n");
    EXPECT_EQ(client().dialogs.texts(),
              std::vector<std::string>{"Berhasil Disimpan Di : " + file.toStdString()});
    EXPECT_EQ(client().opened, std::vector<QUrl>{QUrl::fromLocalFile(file)});
}

}  // namespace
}  // namespace library
