// The bookmark window on its own, driven by real key presses and clicks: what it shows for a
// book and for none, and what it asks for.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/FormBookmark.h"

namespace library::testing {
namespace {

// Pages are stored counting from 0, so the middle entry is the lowest possible page. The pages run
// 11, 0, 40, out of order on purpose for the tests: a list sorted by page would not match. The
// last title carries a non-ASCII letter.
const std::vector<Bookmark> kMarks = {{11, "Bab 2"}, {0, "Sampul"}, {40, "Indeks \u00e9"}};

// Each test gets its own window, so nothing typed or selected carries over between tests. The
// helpers find controls by object name and act on them with simulated input, which makes those
// names part of what the tests rely on.
class FormBookmarkTest : public ::testing::Test {
protected:
    // The window has to be on screen before clicks are aimed at row positions. EXPECT is used
    // because the ASSERT macros return from the function and cannot be used in a constructor.
    FormBookmarkTest() {
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    template <typename Control>
    Control& control(const char* name) {
        // The search covers nested children too, so the edit and button inside the group box are
        // found as well as the controls outside it. Both the type and the object name must match.
        auto* const found = form.findChild<Control*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
    QLineEdit& title() { return control<QLineEdit>("bookmarkTitle"); }
    QPushButton& addButton() { return control<QPushButton>("addBookmark"); }
    QListWidget& list() { return control<QListWidget>("bookmarkList"); }
    QPushButton& openButton() { return control<QPushButton>("openBookmark"); }
    QPushButton& deleteButton() { return control<QPushButton>("deleteBookmark"); }
    QLabel& bookLine() { return control<QLabel>("bookmarkBook"); }

    // Collects the displayed texts from top to bottom, so comparing the result checks the order as
    // well as the wording.
    QStringList rows() {
        QStringList texts;
        for (int row = 0; row < list().count(); ++row) {
            texts << list().item(row)->text();
        }
        return texts;
    }
    // visualItemRect gives viewport coordinates, which is why the click helpers send their events
    // to the list's viewport and not to the list itself.
    QPoint rowCentre(int row) { return list().visualItemRect(list().item(row)).center(); }
    void clickRow(int row) {
        QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, rowCentre(row));
    }
    // The events a real double-click brings: press, release, press, double-click, release.
    void doubleClickRow(int row) {
        QWidget* const viewport = list().viewport();
        const QPoint at = rowCentre(row);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        QTest::mousePress(viewport, Qt::LeftButton, {}, at);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    }
    // Replaces the edit's text as a member does: select all, then type (or erase).
    void typeTitle(const QString& text) {
        // Selecting everything first makes the typing replace the default. Without it, typing
        // "Catatan" after a default of "7" would leave both in the edit.
        QTest::keyClick(&title(), Qt::Key_A, Qt::ControlModifier);
        // Typing an empty string sends no key at all, so the selected text would stay; Backspace
        // is what erases it.
        if (text.isEmpty()) {
            QTest::keyClick(&title(), Qt::Key_Backspace);
        } else {
            QTest::keyClicks(&title(), text);
        }
    }

    TFormBookmark form;
};

TEST_F(FormBookmarkTest, KeepsItsLookAndNamesEveryControl) {
    EXPECT_EQ(form.windowTitle(), "Bookmark");
    EXPECT_EQ(form.size(), QSize(399, 410));
    const QList<QGroupBox*> groups = form.findChildren<QGroupBox*>();
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0]->title(), "Tambah Bookmark");
    const QList<QLabel*> labels = groups[0]->findChildren<QLabel*>();
    // The search is limited to the group box, so finding one label there also shows that the book
    // line, a label too, lies outside it.
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text(), "Judul Bookmark");
    EXPECT_EQ(labels[0]->buddy(), &title());
    EXPECT_TRUE(groups[0]->isAncestorOf(&title()));
    EXPECT_TRUE(groups[0]->isAncestorOf(&addButton()));
    EXPECT_EQ(addButton().text(), "Tambah");
    EXPECT_EQ(openButton().text(), "Buka Bookmark");
    EXPECT_EQ(deleteButton().text(), "Hapus Bookmark");
    const std::vector<QWidget*> controls = {&title(),      &addButton(),    &list(),
                                            &openButton(), &deleteButton(), &bookLine()};
    for (const QWidget* widget : controls) {
        EXPECT_FALSE(widget->accessibleName().isEmpty()) << widget->objectName().toStdString();
    }
}

TEST_F(FormBookmarkTest, WithoutABookEverythingIsDisabledAndTheListEmpty) {
    QSignalSpy adds(&form, &TFormBookmark::addRequested);
    QSignalSpy deletes(&form, &TFormBookmark::deleteRequested);
    // Both starts use the same window in this order: first untouched, then after a book was shown
    // and closed. The second therefore checks that rows, selection and title are cleared again.
    const std::vector<std::pair<const char*, std::function<void()>>> starts = {
        {"new window", [] {}},
        {"book closed",
         [&] {
             form.showBook("Sejarah", 3, kMarks);
             clickRow(1);
             // Shows that the selection really enabled the button, so finding it disabled
             // afterwards is the work of showNoBook().
             ASSERT_TRUE(openButton().isEnabled());
             form.showNoBook();
         }},
    };
    for (const auto& [name, start] : starts) {
        SCOPED_TRACE(name);
        start();
        EXPECT_EQ(list().count(), 0);
        for (const QWidget* widget : std::vector<QWidget*>{&title(), &addButton(), &list(),
                                                           &openButton(), &deleteButton()}) {
            EXPECT_FALSE(widget->isEnabled()) << widget->objectName().toStdString();
        }
        EXPECT_EQ(title().text(), "");
        EXPECT_EQ(bookLine().text(), "Tidak ada buku yang dibuka.");
        // Input is sent to the disabled controls as well, since looking disabled is not enough.
        // The two spies live across both starts, so their zero counts at the end cover each of
        // them.
        QTest::keyClick(&title(), Qt::Key_Return);
        QTest::mouseClick(&addButton(), Qt::LeftButton);
        QTest::keyClick(&list(), Qt::Key_Delete);
    }
    EXPECT_EQ(adds.count(), 0);
    EXPECT_EQ(deletes.count(), 0);
}

TEST_F(FormBookmarkTest, RowsReadTitleAndPageCountedFromOneInTheGivenOrder) {
    form.showBook("Sejarah Nusantara", 3, kMarks);
    // The displayed number is the stored page plus one: 11 gives 12, 0 gives 1 and 40 gives 41.
    // The current page, 3, has no influence on the rows.
    EXPECT_EQ(rows(), QStringList({"Bab 2 - hal. 12", "Sampul - hal. 1",
                                   QString::fromUtf8("Indeks \u00e9 - hal. 41")}));
    EXPECT_EQ(bookLine().text(), "Sejarah Nusantara");
    EXPECT_TRUE(title().isEnabled());
    EXPECT_TRUE(addButton().isEnabled());
}

TEST_F(FormBookmarkTest, AddAsksWithTheTypedTitleOrThePageNumber) {
    struct Case {
        const char* name;
        std::optional<QString> typed;  // nothing: the member leaves the default
        bool byEnter;
        QString expected;
    };
    // The book is shown at page 4, so the default title is "5". An erased title and one made only
    // of spaces both fall back to that number instead of being sent blank.
    const std::vector<Case> cases = {
        {"default by button", std::nullopt, false, "5"},
        {"default by Enter", std::nullopt, true, "5"},
        {"typed by button", "Bab dua", false, "Bab dua"},
        {"typed by Enter", "Bab dua", true, "Bab dua"},
        {"emptied", "", false, "5"},
        {"only spaces", "   ", true, "5"},
    };
    // Shown once for all cases, so each case starts from what the previous add left behind. That
    // works only because an add puts the default title back.
    form.showBook("Sejarah", 4, kMarks);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new spy for each case starts counting at zero, so exactly one request per add can be
        // required.
        QSignalSpy adds(&form, &TFormBookmark::addRequested);
        // Tests whether a text is present, not whether it is empty: nullopt leaves the edit
        // untouched, while "" goes through typeTitle() and erases it.
        if (c.typed) {
            typeTitle(*c.typed);
        }
        if (c.byEnter) {
            QTest::keyClick(&title(), Qt::Key_Return);
        } else {
            QTest::mouseClick(&addButton(), Qt::LeftButton);
        }
        ASSERT_EQ(adds.count(), 1);
        EXPECT_EQ(adds[0][0].toString(), c.expected);
        // Ready for the next one.
        EXPECT_EQ(title().text(), "5");
    }
}

TEST_F(FormBookmarkTest, OpenAsksForTheRowsPageByDoubleClickEnterOrButton) {
    struct Case {
        const char* name;
        int row;
        std::function<void(int)> open;
    };
    // Each way of opening uses a different row, so a selection left by the previous case cannot
    // produce the right page by accident.
    const std::vector<Case> cases = {
        {"double-click", 2, [this](int row) { doubleClickRow(row); }},
        {"Enter", 1,
         [this](int row) {
             clickRow(row);
             QTest::keyClick(&list(), Qt::Key_Return);
         }},
        {"button", 0,
         [this](int row) {
             clickRow(row);
             QTest::mouseClick(&openButton(), Qt::LeftButton);
         }},
    };
    form.showBook("Sejarah", 3, kMarks);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSignalSpy opens(&form, &TFormBookmark::openRequested);
        c.open(c.row);
        // Exactly one request matters most for the double-click, whose sequence also contains an
        // ordinary click and a further press that must not open anything on their own.
        ASSERT_EQ(opens.count(), 1);
        // The request carries the stored page, not the number on display: row 2 reads "hal. 41"
        // but asks for 40.
        EXPECT_EQ(opens[0][0].toInt(), kMarks[static_cast<std::size_t>(c.row)].page);
    }
}

TEST_F(FormBookmarkTest, DeleteAsksForTheSelectedRowByButtonOrDeleteKey) {
    form.showBook("Sejarah", 3, kMarks);
    QSignalSpy deletes(&form, &TFormBookmark::deleteRequested);
    QTest::keyClick(&list(), Qt::Key_Delete);  // nothing selected yet
    EXPECT_EQ(deletes.count(), 0);

    clickRow(2);
    QTest::keyClick(&list(), Qt::Key_Delete);
    clickRow(1);
    QTest::mouseClick(&deleteButton(), Qt::LeftButton);
    ASSERT_EQ(deletes.count(), 2);
    // A delete request carries the row index, unlike an open request, which carries the page. Row
    // 2 holds page 40, and 2 is what must arrive.
    EXPECT_EQ(deletes[0][0].toInt(), 2);
    EXPECT_EQ(deletes[1][0].toInt(), 1);
}

TEST_F(FormBookmarkTest, OpenAndDeleteNeedASelectedRowThatOutlivesARefresh) {
    // Checks that the two buttons agree before returning one state for both, so every use below
    // covers the pair.
    const auto buttonsEnabled = [&] {
        EXPECT_EQ(openButton().isEnabled(), deleteButton().isEnabled());
        return openButton().isEnabled();
    };
    form.showBook("Sejarah", 3, kMarks);
    EXPECT_FALSE(buttonsEnabled());
    clickRow(2);
    EXPECT_TRUE(buttonsEnabled());

    // A page turn refreshes the window; the third row is still there.
    form.showBook("Sejarah", 4, kMarks);
    // Asserted before the next line takes the first selected item, which would not exist if the
    // refresh had dropped the selection.
    ASSERT_EQ(list().selectedItems().size(), 1);
    EXPECT_EQ(list().row(list().selectedItems()[0]), 2);
    EXPECT_TRUE(buttonsEnabled());

    // The third bookmark was deleted: no row takes its place.
    form.showBook("Sejarah", 4, {kMarks[0], kMarks[1]});
    EXPECT_TRUE(list().selectedItems().isEmpty());
    EXPECT_FALSE(buttonsEnabled());

    // A row is selected again first, so that the refresh with an empty list has a selection to
    // lose.
    clickRow(0);
    form.showBook("Sejarah", 4, {});
    EXPECT_FALSE(buttonsEnabled());
}

TEST_F(FormBookmarkTest, DefaultTitleFollowsThePageUntilTheMemberTypes) {
    // The steps from here on share one window and build on each other. Page 0 gives the title "1",
    // and page 6 then gives "7" because nothing has been typed yet.
    form.showBook("Sejarah", 0, kMarks);
    EXPECT_EQ(title().text(), "1");
    form.showBook("Sejarah", 6, kMarks);
    EXPECT_EQ(title().text(), "7");

    typeTitle("Catatan");
    form.showBook("Sejarah", 9, kMarks);
    EXPECT_EQ(title().text(), "Catatan");

    // Adding uses the typed title; the page number comes back, and follows again.
    QSignalSpy adds(&form, &TFormBookmark::addRequested);
    QTest::keyClick(&title(), Qt::Key_Return);
    ASSERT_EQ(adds.count(), 1);
    EXPECT_EQ(adds[0][0].toString(), "Catatan");
    // The restored number comes from the page shown last, 9, and not from page 6, which was
    // showing when the typing began.
    EXPECT_EQ(title().text(), "10");
    form.showBook("Sejarah", 11, kMarks);
    EXPECT_EQ(title().text(), "12");

    // Erased by the member: the page number follows again.
    typeTitle("Sementara");
    typeTitle("");
    form.showBook("Sejarah", 13, kMarks);
    EXPECT_EQ(title().text(), "14");

    // Another book does not inherit a title typed for this one.
    typeTitle("Hanya untuk Sejarah");
    // Here the book title changes along with the page. The typed text is dropped and the default
    // for page 2, "3", takes its place.
    form.showBook("Puisi", 2, {});
    EXPECT_EQ(title().text(), "3");
}

}  // namespace
}  // namespace library::testing
