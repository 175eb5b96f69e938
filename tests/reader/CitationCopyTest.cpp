// Ctrl+C with citation on a real view under X: the block on the system clipboard, read back by
// another X client byte for byte; journals leave the clipboard alone; the copied-text document
// keeps one entry per label and passage. Runs under Xvfb: the offscreen platform has no system
// clipboard.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "reader/viewtools/CitationCopy.h"
#include "tests/reader/PdfFixture.h"
#include "tests/reader/ReaderTabsFixture.h"
#include "tests/support/EventLoop.h"

namespace library::testing {
namespace {

// Pages 0 and 1 hold the same two lines; page 2 a word with an accent; then pages up to 10.
const FixturePdf& copyBook() {
    // The book is built once per process by a lambda called on the spot and shared by reference,
    // so the tests here read it and leave it unchanged.
    static const FixturePdf fixture([] {
        QVector<FixturePage> pages;
        for (int i = 0; i < 2; ++i) {
            pages.append({{420, 300},
                          {{{40, 80}, QStringLiteral("membaca buku")},
                           {{40, 110}, QStringLiteral("setiap hari")}}});
        }
        pages.append({{420, 300}, {{{40, 80}, QStringLiteral("Sebuah \u00e9cole di kota")}}});
        // Together with the three pages before it this makes eleven pages, indexes 0 to 10; the
        // label test turns to index 10, so shortening the loop breaks it.
        for (int i = 3; i <= 10; ++i) {
            pages.append({{420, 300}, {{{40, 80}, QStringLiteral("halaman %1").arg(i)}}});
        }
        return pages;
    }());
    return fixture;
}

// The two parameters are what the tests vary: the count of roman-numbered front pages, which
// shifts the page labels, and the department, which decides whether the clipboard is written. The
// accent in the title puts non-ASCII text in the citation lines as well as in passages.
TDetailBook citedBook(int halaman_romawi, const std::string& dept) {
    TDetailBook book;
    book.judul = "Caf\u00e9 di Ujung Jalan";
    book.penulis = "Andi Pratama";
    book.penerbit = "Penerbit Lentera";
    book.tahun_terbit = "2018";
    book.halaman_romawi = halaman_romawi;
    book.dept = dept;
    return book;
}

class CitationCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here ends SetUp before the copier exists, and GoogleTest then skips the
        // test body, so no test goes on to use a null `copy`.
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under Xvfb";
        copy = std::make_unique<CitationCopy>(reader.context());
    }

    // Opens the book as loan "801", the id later found in `copiedLoans`, and connects the copier
    // to the new view. A test that opens another book must come through here again, because the
    // connection belongs to one view.
    PdfView* open(int halaman_romawi, const std::string& dept = "BUKU") {
        PdfView* const view =
            reader.open(0, copyBook().bytes(), "801", citedBook(halaman_romawi, dept));
        copy->connectView(view);
        reader.window.show();
        return view;
    }
    // Releases C with the modifiers on the view, as the member's keyboard does.
    static void press(PdfView* view, Qt::KeyboardModifiers modifiers) {
        // A key click is a press followed by a release, both carrying the same modifiers;
        // sequences where the two differ have to be sent by hand.
        QTest::keyClick(view, Qt::Key_C, modifiers);
    }
    static void selectAll(PdfView* view) {
        // The length is taken from the page being shown, so turn to the wanted page before calling
        // this.
        view->selectText(0, view->charCount(view->pageIndex()));
    }

    // The clipboard as another X client reads it; this process answers it meanwhile.
    static QByteArray systemClipboard() {
        QProcess reader;
        reader.start(QStringLiteral(CLIPBOARD_TEXT_EXECUTABLE), {});
        // An X selection is handed over by its owner on request, and here the owner is this
        // process. Waiting must keep the event loop turning; a blocking wait would leave the other
        // client without its answer.
        const bool done = waitUntil([&] { return reader.state() == QProcess::NotRunning; });
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(done && reader.exitStatus() == QProcess::NormalExit && reader.exitCode() == 0)
            << reader.readAllStandardError().toStdString();
        return reader.readAllStandardOutput();
    }
    static void setSystemClipboard(const QString& text) {
        QGuiApplication::clipboard()->setText(text);
    }
    Json copied() const { return reader.settings.at("TabSheet1").TextCopyObject.at("data"); }

    ReaderTabs reader;
    // Declared after `reader`, so it is destroyed first, while the context it was built from still
    // exists.
    std::unique_ptr<CitationCopy> copy;
};

// Two lines selected together come out as one, joined by a space. Page index 0 of a book with
// three roman pages is labelled "I", and the block ends without a line break.
TEST_F(CitationCopyTest, PutsTheBlockOnTheSystemClipboardByteForByteAndRecordsThePassage) {
    PdfView* const view = open(3);
    selectAll(view);  // the lines "membaca buku" and "setiap hari"
    press(view, Qt::ControlModifier);
    EXPECT_EQ(systemClipboard().toStdString(),
              "Judul : Caf\u00e9 di Ujung Jalan\r\n"
              "Penulis : Andi Pratama\r\n"
              "Penerbit : Penerbit Lentera\r\n"
              "Tahun Terbit : 2018\r\n"
              "Halaman : I\r\n"
              "Frase : membaca buku setiap hari");
    EXPECT_EQ(copied(), Json::parse(R"([{"page":"I","text":"membaca buku setiap hari"}])"));
    EXPECT_TRUE(reader.dialogs.shown().empty());
    // The reader hears of it, to keep the passage in the journal before the key press ends.
    EXPECT_EQ(reader.copiedLoans, std::vector<std::string>{"801"});
}

TEST_F(CitationCopyTest, CtrlShiftCCopiesTooAndTheLetterWithoutCtrlDoesNothing) {
    PdfView* const view = open(0);
    // A known text is put there first, so that a clipboard left alone can be told from one
    // overwritten.
    setSystemClipboard(QStringLiteral("sebelumnya"));
    selectAll(view);
    for (const Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier),
          Qt::KeyboardModifiers(Qt::AltModifier)}) {
        press(view, modifiers);
    }
    EXPECT_EQ(systemClipboard().toStdString(), "sebelumnya");
    EXPECT_TRUE(copied().empty());
    press(view, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(systemClipboard().endsWith("\r\nHalaman : 1\r\nFrase : membaca buku setiap hari"));
    EXPECT_EQ(copied().size(), 1u);
}

TEST_F(CitationCopyTest, OneCopyPerPressOfCtrlCWhicheverKeyIsLetGoFirst) {
    PdfView* const view = open(0);
    selectAll(view);
    // The key events a keyboard sends, in order: press or release, key, modifiers after the
    // event's own key is taken into account, auto-repeat.
    struct KeyStep {
        // The release has its own modifiers here, which is how letting go of Ctrl before C is
        // expressed.
        QEvent::Type type;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool autoRepeat;
    };
    const auto P = QEvent::KeyPress;
    const auto R = QEvent::KeyRelease;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const struct {
        const char* name;
        std::vector<KeyStep> steps;
    } orders[] = {
        {"C let go first",
         {{P, Qt::Key_Control, ctrl, false},
          {P, Qt::Key_C, ctrl, false},
          {R, Qt::Key_C, ctrl, false},
          {R, Qt::Key_Control, none, false}}},
        {"Ctrl let go first",
         {{P, Qt::Key_Control, ctrl, false},
          {P, Qt::Key_C, ctrl, false},
          {R, Qt::Key_Control, none, false},
          {R, Qt::Key_C, none, false}}},
        {"C held until it repeats",
         {{P, Qt::Key_Control, ctrl, false},
          {P, Qt::Key_C, ctrl, false},
          {R, Qt::Key_C, ctrl, true},
          {P, Qt::Key_C, ctrl, true},
          {R, Qt::Key_C, ctrl, true},
          {P, Qt::Key_C, ctrl, true},
          {R, Qt::Key_C, ctrl, false},
          {R, Qt::Key_Control, none, false}}},
        {"C pressed twice under one Ctrl",
         {{P, Qt::Key_Control, ctrl, false},
          {P, Qt::Key_C, ctrl, false},
          {R, Qt::Key_C, ctrl, false},
          {P, Qt::Key_C, ctrl, false},
          {R, Qt::Key_C, ctrl, false},
          {R, Qt::Key_Control, none, false}}},
    };
    // Runs parallel to `orders`: a sequence added there needs its count here at the same position.
    // The held key sends three presses and three releases of C, yet counts as one copy; two
    // separate presses under one Ctrl count as two.
    const std::size_t expected[] = {1, 1, 1, 2};
    for (std::size_t i = 0; i < std::size(orders); ++i) {
        SCOPED_TRACE(orders[i].name);
        // Copies are counted by loan notices, because the copied-text document folds a repeated
        // passage into one entry and could not show two copies.
        reader.copiedLoans.clear();
        for (const KeyStep& step : orders[i].steps) {
            QKeyEvent event(step.type, step.key, step.modifiers, QString(), step.autoRepeat);
            // sendEvent delivers before it returns, so the event may live on the stack and the
            // count can be read right after the loop.
            QCoreApplication::sendEvent(view, &event);
        }
        EXPECT_EQ(reader.copiedLoans.size(), expected[i]);
    }
    // A C let go later on its own, with nothing pressed with Ctrl before it, copies nothing.
    reader.copiedLoans.clear();
    // From here on `press` names this event and hides the fixture's helper of the same name.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_C, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &press);
    QCoreApplication::sendEvent(view, &release);
    EXPECT_TRUE(reader.copiedLoans.empty());
    EXPECT_TRUE(systemClipboard().endsWith("Frase : membaca buku setiap hari"));
}

TEST_F(CitationCopyTest, AJournalIsRecordedButTheClipboardKeepsWhatItHeld) {
    PdfView* const view = open(0, "JURNAL");
    setSystemClipboard(QStringLiteral("sebelumnya \u00e9"));
    selectAll(view);
    press(view, Qt::ControlModifier);
    EXPECT_EQ(systemClipboard().toStdString(), "sebelumnya \u00e9");
    EXPECT_EQ(copied(), Json::parse(R"([{"page":"1","text":"membaca buku setiap hari"}])"));
}

// Seven steps of selecting and copying reduce to four entries, kept in the order first copied.
// Label and text count together: the same words on page 2, or an empty passage there, are new
// entries.
TEST_F(CitationCopyTest, OneEntryPerLabelAndPassage) {
    PdfView* const view = open(0);
    // Nothing selected: an empty passage, once per page label.
    press(view, Qt::ControlModifier);
    EXPECT_TRUE(systemClipboard().endsWith("\r\nHalaman : 1\r\nFrase : "));
    press(view, Qt::ControlModifier);
    // The same passage twice on one page, then on the next page with the same text.
    selectAll(view);
    press(view, Qt::ControlModifier);
    press(view, Qt::ControlModifier);
    view->setPageIndex(1);
    selectAll(view);
    press(view, Qt::ControlModifier);
    view->clearSelection();
    press(view, Qt::ControlModifier);
    EXPECT_EQ(copied(), Json::parse(R"([{"page":"1","text":""},
                                        {"page":"1","text":"membaca buku setiap hari"},
                                        {"page":"2","text":"membaca buku setiap hari"},
                                        {"page":"2","text":""}])"));
}

TEST_F(CitationCopyTest, APassageFromTheMiddleOfOneLineToTheMiddleOfTheNext) {
    PdfView* const view = open(0);
    const QString text = view->pageText(0);
    const int from = static_cast<int>(text.indexOf(QStringLiteral("buku")));
    // Adding 6, the length of "setiap", gives the end just past the word, so the selection spans
    // the line break, which comes out as a single space.
    const int to = static_cast<int>(text.indexOf(QStringLiteral("setiap"))) + 6;
    view->selectText(from, to - from);
    press(view, Qt::ControlModifier);
    EXPECT_TRUE(systemClipboard().endsWith("\r\nFrase : buku setiap"));
    EXPECT_EQ(copied().at(0).at("text"), "buku setiap");
}

TEST_F(CitationCopyTest, ThePassageKeepsItsUnicodeText) {
    PdfView* const view = open(0);
    view->setPageIndex(2);
    const int at = static_cast<int>(view->pageText(2).indexOf(QStringLiteral("\u00e9cole")));
    ASSERT_GE(at, 0);
    // Five characters, with the accented letter counted as one; its UTF-8 form would be six bytes.
    view->selectText(at, 5);
    press(view, Qt::ControlModifier);
    EXPECT_TRUE(systemClipboard().endsWith("\r\nHalaman : 3\r\nFrase : \u00e9cole"));
    EXPECT_EQ(copied().at(0).at("text"), "\u00e9cole");
}

TEST_F(CitationCopyTest, PageLabelsFollowTheBooksRomanFrontPages) {
    struct Case {
        int halaman_romawi;
        int pageIndex;
        std::string label;
    };
    // With three roman pages, index 2 is the last roman one, "III", and index 3 starts again at
    // "1"; index 10 gives 10 - 3 + 1 = 8. Without roman pages the label is the index plus one.
    const std::vector<Case> cases = {{3, 0, "I"}, {3, 2, "III"}, {3, 3, "1"},  {3, 10, "8"},
                                     {0, 0, "1"}, {0, 3, "4"},   {0, 10, "11"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The previous case's book is given back before the next opens in the same place; entry 0
        // read below must belong to the present case.
        reader.returnBook(0);
        PdfView* const view = open(c.halaman_romawi);
        view->setPageIndex(c.pageIndex);
        press(view, Qt::ControlModifier);
        EXPECT_EQ(copied().at(0).at("page"), c.label);
        EXPECT_TRUE(systemClipboard().endsWith("\r\nHalaman : " + c.label + "\r\nFrase : "));
    }
}

TEST_F(CitationCopyTest, AFaultShowsItsMessageInAnErrorBox) {
    PdfView* const view = open(0);
    // Replaced after opening, so the fault arises during the copy itself. `copied()` cannot be
    // used afterwards, as an array has no "data" key.
    reader.settings.at("TabSheet1").TextCopyObject = Json::array();  // not a document
    press(view, Qt::ControlModifier);
    const auto shown = reader.dialogs.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, DialogKind::Error);
    EXPECT_EQ(shown[0].text.rfind("Error Exception #2350 : ", 0), 0u) << shown[0].text;
}

}  // namespace
}  // namespace library::testing
