// What the annotation tools tell the reader about a loan, on a real view offscreen: every change
// of its annotation document once the change is in, typing a note as work on the book, and a
// note still open in its window when the book goes back.
#include <gtest/gtest.h>

#include <QTextEdit>

#include "tests/reader/AnnotationToolsFixture.h"

namespace library::testing {
namespace {

class AnnotationToolsLoanTest : public AnnotationToolsTest {
protected:
    // The sticky-note tool placed at a point of the page; the window opens for it.
    void placeNote(QPoint at) {
        clickToolButton(ToolButton::Note);
        click(at);
        // A failure here ends only this helper; the calling test goes on.
        ASSERT_TRUE(sticky->isVisible());
    }
    // The point is the top left corner of the box, whose side is measured in device pixels. The
    // result depends on the page on display, so it has to be taken before the view turns to
    // another one.
    PageRect noteBoxAt(QPoint at) const {
        return pageBox(at.x(), at.y(), at.x() + AnnotationTools::kNoteBoxSize,
                       at.y() + AnnotationTools::kNoteBoxSize);
    }
    // Keeps order and repeats, so one comparison with a one-element list checks both the loan and
    // that it was reported once.
    std::vector<std::string> changedLoans() const {
        std::vector<std::string> loans;
        for (const DocumentChange& change : documentChanges) {
            loans.push_back(change.loan);
        }
        return loans;
    }
};

TEST_F(AnnotationToolsLoanTest, EachChangeOfTheDocumentIsReportedOnceForItsLoanOnceItIsIn) {
    const QPoint from = onPage(100, 250);
    const QPoint to = onPage(200, 330);
    const QPoint noteAt = onPage(260, 420);
    const QRect word = wordRect("Sebuah");
    struct Case {
        const char* name;
        std::function<void()> act;
        bool changed;
    };
    // The cases run in this order on one document and build on each other. The rectangle drawn
    // here is the entry whose deletion is first cancelled and then confirmed, and the saved note
    // is the one later opened and deleted. The count goes 1, 2, 3 with the drawings, 4 with the
    // note, then 3 and 2. Moving or dropping a case breaks the later ones.
    const std::vector<Case> cases = {
        {"a highlight",
         [&] {
             clickToolButton(ToolButton::Highlight);
             // Starts and ends two pixels inside the word, so the drag does not begin or finish on
             // its very edge.
             drag({word.left() + 2, word.center().y()},
                  {word.left() + word.width() - 2, word.center().y()});
         },
         true},
        {"a rectangle",
         [&] {
             clickToolButton(ToolButton::Rectangle);
             drag(from, to);
         },
         true},
        {"a pen stroke",
         [&] {
             clickToolButton(ToolButton::Pen);
             drag(onPage(60, 450), onPage(120, 500));
         },
         true},
        {"a pen stroke without movement",
         [&] {
             clickToolButton(ToolButton::Pen);
             click(onPage(60, 450));
         },
         false},
        {"a note saved",
         [&] {
             placeNote(noteAt);
             sticky->RichEdit1->setPlainText(QStringLiteral("catatan"));
             sticky->btnSaveNotesClick();
         },
         true},
        {"a note's window closed by its border",
         [&] {
             // Placed 60 pixels lower, clear of the corner of the note just saved.
             placeNote(noteAt + QPoint(0, 60));
             sticky->RichEdit1->setPlainText(QStringLiteral("tidak disimpan"));
             sticky->close();
         },
         false},
        {"a deletion cancelled",
         [&] {
             clickToolButton(ToolButton::Delete);
             // The answer has to be queued before the double click, because the question is asked
             // while the click is handled and an unscripted one fails the test.
             boxes.script(false);
             doubleClick((from + to) / 2);
             // The second click puts the delete tool down again, so the next case can pick it up
             // afresh.
             clickToolButton(ToolButton::Delete);
         },
         false},
        {"an entry deleted",
         [&] {
             clickToolButton(ToolButton::Delete);
             boxes.script(true);
             doubleClick((from + to) / 2);
             clickToolButton(ToolButton::Delete);
         },
         true},
        {"a note opened in the viewer", [&] { doubleClick(noteAt + QPoint(25, 25)); }, false},
        {"the note deleted from the viewer",
         [&] {
             boxes.script(true);
             notes->Button2Click();
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        documentChanges.clear();
        const Json before = settings->AnnotationObject;
        c.act();
        if (!c.changed) {
            EXPECT_TRUE(documentChanges.empty());
            EXPECT_EQ(settings->AnnotationObject["data"].size(), before["data"].size());
            continue;
        }
        // Has to be an ASSERT: the lines below index the first report.
        ASSERT_EQ(changedLoans(), std::vector<std::string>{"loan-1"});
        // The fixture copies the document at the moment of the report, so a different count shows
        // that the change was already in.
        EXPECT_NE(documentChanges[0].document["data"].size(), before["data"].size());
        // Equality with the present document shows that nothing was altered after the report went
        // out.
        EXPECT_EQ(documentChanges[0].document, settings->AnnotationObject);
    }
    // An answer left over would mean that a deletion went through, or was dropped, without asking.
    EXPECT_TRUE(boxes.answers.empty());
}

TEST_F(AnnotationToolsLoanTest, TypingANoteIsWorkOnTheBookOfItsLoan) {
    placeNote(onPage(250, 260));
    // Placing the note cleared its window: no typing yet.
    EXPECT_TRUE(activities.empty());
    QTest::keyClicks(sticky->RichEdit1, QStringLiteral("abc"));
    // One report for each key typed, not one for the note as a whole.
    EXPECT_EQ(activities, (std::vector<std::string>{"loan-1", "loan-1", "loan-1"}));

    // The tab now holds the next loan: the note, and its typing, are still the first one's.
    activities.clear();
    // Only the loan held by the tab changes while the window stays open, so the tools must
    // remember the loan from when the note was placed.
    settings->IdBaca = "loan-2";
    QTest::keyClick(sticky->RichEdit1, Qt::Key_Backspace);
    EXPECT_EQ(activities, std::vector<std::string>{"loan-1"});
    EXPECT_TRUE(documentChanges.empty());
}

TEST_F(AnnotationToolsLoanTest, CommittingSavesTheTypedNoteWherePlacedAndClosesTheWindow) {
    const QPoint placed = onPage(250, 260);
    placeNote(placed);
    // Worked out while page 0 is still displayed, since the page is turned further down.
    const PageRect box = noteBoxAt(placed);
    QTest::keyClicks(sticky->RichEdit1, QStringLiteral("belum disimpan"));
    QTest::keyClick(sticky->RichEdit1, Qt::Key_Return);
    QTest::keyClicks(sticky->RichEdit1, QStringLiteral("baris dua"));
    // The member turned the page meanwhile.
    view->setPageIndex(1);
    // Read before the commit, which closes the window; it serves as the expected content of the
    // saved entry.
    const NoteContent typed = sticky->note();
    EXPECT_EQ(typed.text, "belum disimpan\r\nbaris dua");

    tools->commitOpenNote("loan-1");
    EXPECT_FALSE(sticky->isVisible());
    ASSERT_EQ(data().size(), 1u);
    // Compares the written text, which is stricter than comparing values: 1 and 1.0 are equal as
    // JSON numbers but are written differently. The entry must be on page 0 although page 1 is
    // showing.
    EXPECT_EQ(data()[0].dump(), noteEntry(0, typed, box).dump());
    ASSERT_EQ(changedLoans(), std::vector<std::string>{"loan-1"});
    EXPECT_EQ(documentChanges[0].document, settings->AnnotationObject);
    EXPECT_TRUE(boxes.texts.empty());

    // Done: neither a second commit nor the window's own save adds it again.
    tools->commitOpenNote("loan-1");
    // The window object outlives its closing, so its save handler can still be called and must
    // find no note left to add.
    sticky->btnSaveNotesClick();
    EXPECT_EQ(data().size(), 1u);
    EXPECT_EQ(documentChanges.size(), 1u);
}

TEST_F(AnnotationToolsLoanTest, CommittingAWindowWithoutTextSavesNothingAndClosesIt) {
    struct Case {
        const char* name;
        std::function<void()> type;
    };
    // Both cases share one document and one list of reports, so anything saved by the first would
    // also show in the second.
    const std::vector<Case> cases = {
        {"nothing typed", [] {}},
        {"typed and erased",
         [&] {
             QTest::keyClicks(sticky->RichEdit1, QStringLiteral("ab"));
             QTest::keyClick(sticky->RichEdit1, Qt::Key_Backspace);
             QTest::keyClick(sticky->RichEdit1, Qt::Key_Backspace);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        placeNote(onPage(250, 260));
        c.type();
        tools->commitOpenNote("loan-1");
        EXPECT_FALSE(sticky->isVisible());
        EXPECT_TRUE(data().empty());
        EXPECT_TRUE(documentChanges.empty());
    }
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(AnnotationToolsLoanTest, CommittingAnotherLoanOrAClosedWindowLeavesTheNoteAlone) {
    const QPoint placed = onPage(250, 260);
    placeNote(placed);
    QTest::keyClicks(sticky->RichEdit1, QStringLiteral("untuk buku ini"));
    // The loan does not match the one the note was placed for, so window, text and document must
    // all stay as they were.
    tools->commitOpenNote("loan-2");
    EXPECT_TRUE(sticky->isVisible());
    EXPECT_EQ(sticky->RichEdit1->toPlainText(), QStringLiteral("untuk buku ini"));
    EXPECT_TRUE(data().empty());
    EXPECT_TRUE(documentChanges.empty());

    // The window's own save still puts it where it was placed.
    sticky->btnSaveNotesClick();
    ASSERT_EQ(data().size(), 1u);
    EXPECT_EQ(readPoint(data()[0]), noteBoxAt(placed));

    // A window closed by its border kept nothing, and the book going back saves nothing of it.
    placeNote(onPage(100, 400));
    QTest::keyClicks(sticky->RichEdit1, QStringLiteral("ditutup"));
    sticky->close();
    // The loan matches this time, but closing the window has already dropped the note, so the
    // count stays at the one saved before.
    tools->commitOpenNote("loan-1");
    EXPECT_EQ(data().size(), 1u);
    EXPECT_EQ(changedLoans(), std::vector<std::string>{"loan-1"});
}

TEST_F(AnnotationToolsLoanTest, CommittingClosesTheViewerOfTheLoansNoteAndChangesNothing) {
    const QPoint at = onPage(150, 250);
    // Appended straight to the document, past the tools, so this set-up causes no report and the
    // list can be expected empty at the end.
    AnnotationDocument(settings->AnnotationObject)
        .append(noteEntry(0, {"Noto Sans", 10, 0, "1/1/26", "A", ""}, noteBoxAt(at)));
    const Json made = settings->AnnotationObject;
    doubleClick(at + QPoint(25, 25));
    ASSERT_TRUE(notes->isVisible());

    tools->commitOpenNote("loan-2");
    EXPECT_TRUE(notes->isVisible());
    tools->commitOpenNote("loan-1");
    EXPECT_FALSE(notes->isVisible());
    // Closing must also clear the tools' record of the shown note, not merely hide the window.
    EXPECT_FALSE(tools->ShownNote());
    EXPECT_EQ(settings->AnnotationObject, made);
    EXPECT_TRUE(documentChanges.empty());
}

}  // namespace
}  // namespace library::testing
