// The book-information window: its layout, what it shows of which book, the style buttons and
// their "N/A" entries, and saving an entry as a file that then opens.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "reader/windows/FormInfoBuku.h"
#include "tests/support/EventLoop.h"
#include "tests/support/RecordingDialogs.h"

namespace library::testing {
namespace {

// Runs a TFormInfoBuku over a small map of made-up books, with the save dialog, the message
// dialogs and the file opener replaced by recorders. A test usually shows the form by handing
// btnInfoClick a tab, then presses a style button and checks the file on disk, the recorded
// messages and the opened URLs. The fixture and the form share the one map, so a change a test
// makes to it reaches the form. Paths for the save dialog are queued before the press, since the
// dialog is answered during the click.
TDetailBook bookWith(const std::string& loan, const std::string& judul, QWidget* tab) {
    TDetailBook book;
    // The map key ("11"), id ("book-701") and id_baca ("701") all differ, so a lookup that mixes
    // them up finds nothing.
    book.id = "book-" + loan;
    book.id_baca = loan;
    book.TabSheet = tab;
    book.judul = judul;
    book.penulis = "Siti Nurhaliza";
    book.penerbit = "Penerbit Cahaya";
    book.isbn = "978-602-1234-56-7";
    book.tahun_terbit = "2021";
    book.kategori = "Sejarah";
    book.mla_style = "Nurhaliza, Siti. " + judul + ". Penerbit Cahaya, 2021.";
    book.chicago_style = "Nurhaliza, Siti. " + judul + ". Jakarta: Penerbit Cahaya, 2021.";
    book.turabian_style = "Nurhaliza, Siti. " + judul + ". Jakarta: Penerbit Cahaya, 2021.";
    book.apa_style = "Nurhaliza, S. (2021). " + judul + ". Penerbit Cahaya.";
    book.harvard_style = "Nurhaliza, S. (2021) " + judul + ". Jakarta: Penerbit Cahaya.";
    book.ieee_style = "S. Nurhaliza, " + judul + ". Jakarta: Penerbit Cahaya, 2021.";
    return book;
}

// The colour the palette holds, not proof that it is painted: a child widget paints it only with
// autoFillBackground on, which the layout test checks separately.
QColor fill(const QWidget* widget) {
    return widget->palette().color(QPalette::Window);
}

class FormInfoBukuTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes the framework skip the test body, so no test writes to a
        // folder that was not created.
        ASSERT_TRUE(folder.isValid());
        // Non-ASCII on purpose: the file must keep every title and author.
        books["11"] = bookWith("701", "Kisah \u00c7elik dan Caf\u00e9 di Bandung", &tab1);
        // Only two of the six styles are missing, so the same book serves for disabled and enabled
        // buttons.
        books["11"].mla_style = "N/A";
        books["11"].ieee_style = "N/A";
        books["12"] = bookWith("702", "Laut Biru", &tab2);
        // Stands in for running the dialog, and notes how the form had set it up at that moment.
        // An empty queue counts as the user cancelling, and a cancelled run is still counted in
        // dialogRuns.
        form.setSaveDialogRunner([this](QFileDialog& dialog) -> std::optional<QString> {
            ++dialogRuns;
            suffix = dialog.defaultSuffix();
            filters = dialog.nameFilters();
            if (answers.empty()) {
                return std::nullopt;
            }
            // Copied before the pop, which destroys the element that front() refers to.
            const std::optional<QString> answer = answers.front();
            answers.pop_front();
            return answer;
        });
    }
    void TearDown() override { form.close(); }

    QString path(const QString& name) const { return QDir(folder.path()).filePath(name); }
    // The marker keeps a missing file from passing for an empty one in a comparison.
    static QByteArray contents(const QString& file) {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("(unreadable)");
    }

    QTemporaryDir folder;
    // The tabs serve only as addresses to match against TabSheet; emptyTab belongs to no book.
    QWidget tab1;
    QWidget tab2;
    QWidget emptyTab;
    std::map<std::string, TDetailBook> books;
    RecordingDialogs dialogs;
    std::vector<QUrl> opened;
    // Must stay below books, dialogs and opened: members are built in order of declaration, and
    // the form is handed the first two here. The map is still empty at this point; SetUp fills it
    // afterwards. Returning true reports the file as opened.
    TFormInfoBuku form{books, dialogs, [this](const QUrl& file) {
                           opened.push_back(file);
                           return true;
                       }};
    std::deque<std::optional<QString>> answers;
    int dialogRuns = 0;
    QString suffix;
    QStringList filters;
};

// The form is never shown here, so all of this has to be in place once it is constructed.
TEST_F(FormInfoBukuTest, IsLaidOutAsTheWindowOfItsKind) {
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(fill(&form), QColor(0x95, 0xA5, 0xA6));
    const auto* const title = form.findChild<QWidget*>(QStringLiteral("panelTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(fill(title), QColor(Qt::black));
    EXPECT_NE(title->findChild<QLabel*>(), nullptr);
    EXPECT_EQ(title->findChild<QLabel*>()->text(), "Info Buku");
    EXPECT_EQ(form.btnClose->parentWidget(), title);

    const std::vector<std::pair<QLabel*, QString>> rows = {
        {form.panelJudul, "  Judul"},        {form.panelPenulis, "  Penulis"},
        {form.panelPenerbit, "  Penerbit"},  {form.panelISBN, "  ISBN"},
        {form.panelTahun, "  Tahun Terbit"}, {form.panelKategori, "  Kategori"}};
    // Runs parallel to rows: entry i names the label in rows[i], so both lists must keep the same
    // order.
    const QStringList names = {"panelJudul", "panelPenulis", "panelPenerbit",
                               "panelISBN",  "panelTahun",   "panelKategori"};
    for (qsizetype i = 0; i < names.size(); ++i) {
        QLabel* const value = rows[static_cast<std::size_t>(i)].first;
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->objectName(), names[i]);
        EXPECT_EQ(fill(value), QColor(0xDF, 0xDF, 0xDF));
        EXPECT_TRUE(value->autoFillBackground());
        // Its label panel: silver, the caption with two spaces before it.
        const auto labels = form.findChildren<QLabel*>();
        // The caption labels are found by their text, leading spaces included.
        const auto label = std::find_if(labels.begin(), labels.end(), [&](const QLabel* l) {
            return l->text() == rows[static_cast<std::size_t>(i)].second;
        });
        // Has to stop the test, since the next line dereferences the iterator.
        ASSERT_NE(label, labels.end()) << rows[static_cast<std::size_t>(i)].second.toStdString();
        EXPECT_EQ(fill(*label), QColor(0xC0, 0xC0, 0xC0));
    }
    const auto labels = form.findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                            [](const QLabel* l) { return l->text() == "Daftar Pustaka"; }));

    const std::vector<std::tuple<QPushButton*, QString, QString>> buttons = {
        {form.btnMLA, "btnMLA", "MLA Style"},      {form.btnCHG, "btnCHG", "Chicago Style"},
        {form.btnTRB, "btnTRB", "Turabian Style"}, {form.btnAPA, "btnAPA", "APA Style"},
        {form.btnHRV, "btnHRV", "Harvard Style"},  {form.btnIEE, "btnIEE", "IEEE Style"}};
    for (const auto& [button, name, caption] : buttons) {
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->objectName(), name);
        EXPECT_EQ(button->text(), caption);
    }
    ASSERT_NE(form.SaveDialog, nullptr);
    EXPECT_EQ(form.SaveDialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(form.SaveDialog->defaultSuffix(), "html");
    EXPECT_EQ(form.SaveDialog->nameFilters(), QStringList{"HTML File (*.html)"});
}

TEST_F(FormInfoBukuTest, ShowsTheActiveTabsBookAndTheCloseGlyphClosesIt) {
    // The second book in the map, so a form that simply took the first one would show the wrong
    // title.
    form.btnInfoClick(&tab2);
    ASSERT_TRUE(form.isVisible());
    EXPECT_EQ(form.InfoTab, &tab2);
    // The two leading spaces are the form's; the book holds plain "Laut Biru".
    EXPECT_EQ(form.panelJudul->text(), "  Laut Biru");
    EXPECT_EQ(form.panelPenulis->text(), "  Siti Nurhaliza");
    EXPECT_EQ(form.panelPenerbit->text(), "  Penerbit Cahaya");
    EXPECT_EQ(form.panelISBN->text(), "  978-602-1234-56-7");
    EXPECT_EQ(form.panelTahun->text(), "  2021");
    EXPECT_EQ(form.panelKategori->text(), "  Sejarah");
    form.btnClose->click();
    EXPECT_FALSE(form.isVisible());
}

TEST_F(FormInfoBukuTest, NotAvailableEntriesDisableTheirButtonsUntilABookWithThemIsShown) {
    form.btnInfoClick(&tab1);
    EXPECT_FALSE(form.btnMLA->isEnabled());
    EXPECT_FALSE(form.btnIEE->isEnabled());
    for (const QPushButton* button : {form.btnCHG, form.btnTRB, form.btnAPA, form.btnHRV}) {
        EXPECT_TRUE(button->isEnabled()) << button->objectName().toStdString();
    }
    // Needed before the next press: a window that is still visible keeps its first book, and the
    // buttons would stay disabled.
    form.close();
    form.btnInfoClick(&tab2);
    EXPECT_TRUE(form.btnMLA->isEnabled());
    EXPECT_TRUE(form.btnIEE->isEnabled());
}

TEST_F(FormInfoBukuTest, ASecondPressBringsItForwardWithoutRefillingIt) {
    form.btnInfoClick(&tab1);
    form.btnInfoClick(&tab2);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.panelJudul->text().toStdString(), "  " + books["11"].judul);
    EXPECT_FALSE(form.btnMLA->isEnabled());
    // And it still saves the first book's entries.
    answers.push_back(path("apa.html"));
    form.btnAPA->click();
    EXPECT_EQ(contents(path("apa.html")).toStdString(), books["11"].apa_style + "\r\n");
}

TEST_F(FormInfoBukuTest, WithoutABookInTheActiveTabNothingShows) {
    form.btnInfoClick(&emptyTab);
    form.btnInfoClick(nullptr);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(FormInfoBukuTest, SavesTheEntryAsUtf8WithOneLineBreakThenOpensTheFile) {
    form.btnInfoClick(&tab1);
    const QString file = path("daftar.html");
    {
        // A longer earlier file is replaced, not overwritten in part.
        QFile earlier(file);
        // 500 bytes is longer than any entry saved below, so a file not truncated would end in
        // leftover x's. The block's end closes the file before the form writes to it.
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write(QByteArray(500, 'x'));
    }
    struct Case {
        QPushButton* button;
        // Refers into the map's element, which stays put as long as it is not erased.
        const std::string& entry;
    };
    const TDetailBook& book = books["11"];
    // MLA and IEEE are left out because this book has "N/A" for them, and click() does nothing on
    // a disabled button.
    for (const Case& c :
         {Case{form.btnCHG, book.chicago_style}, Case{form.btnTRB, book.turabian_style},
          Case{form.btnAPA, book.apa_style}, Case{form.btnHRV, book.harvard_style}}) {
        SCOPED_TRACE(c.button->objectName().toStdString());
        // Cleared each round, so the single message and single URL expected below belong to this
        // click alone.
        dialogs.clear();
        opened.clear();
        answers.push_back(file);
        c.button->click();
        // The service's bytes as they came (UTF-8, no byte-order mark) and CR LF.
        EXPECT_EQ(contents(file).toStdString(), c.entry + "\r\n");
        const auto shown = dialogs.shown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].form, RecordingDialogs::Form::Titled);
        EXPECT_EQ(shown[0].kind, DialogKind::Information);
        EXPECT_EQ(shown[0].title, "Informasi");
        EXPECT_EQ(shown[0].text, "Berhasil Disimpan Di : " + file.toStdString());
        EXPECT_EQ(opened, std::vector<QUrl>{QUrl::fromLocalFile(file)});
    }
    EXPECT_EQ(suffix, "html");
    EXPECT_EQ(filters, QStringList{"HTML File (*.html)"});
}

TEST_F(FormInfoBukuTest, TheSavedEntryKeepsItsFormattingAndNothingThatRunsOrLoads) {
    // The member's browser opens the file from disk: what the service put in it must not run.
    books["12"].apa_style =
        "Laut, B. (2021). <i>Laut Biru</i> &amp; <b>Ombak</b>. <a href=\"https://doi.org/10.1/x\" "
        "onclick=\"alert(1)\">doi</a><script>alert(2)</script><img src=x onerror=alert(3)>"
        "<iframe src=\"http://127.0.0.2/\"></iframe><a href=\"javascript:alert(4)\">j</a>"
        "<style>body{background:url(http://x/)}</style><meta http-equiv=refresh content=0>";
    form.btnInfoClick(&tab2);
    answers.push_back(path("apa.html"));
    form.btnAPA->click();
    // The i, b and https link survive, and "&amp;" is not escaped a second time. The onclick goes
    // but its link stays; the javascript link loses its href and keeps its text "j"; script and
    // style vanish together with their contents.
    EXPECT_EQ(contents(path("apa.html")).toStdString(),
              "Laut, B. (2021). <i>Laut Biru</i> &amp; <b>Ombak</b>. "
              "<a href=\"https://doi.org/10.1/x\">doi</a><a>j</a>\r\n");
}

TEST_F(FormInfoBukuTest, EachButtonSavesOnceHoweverOftenTheWindowWasShown) {
    // If each showing connected the buttons anew, the click after the fourth showing would save
    // four times.
    for (int showing = 0; showing < 3; ++showing) {
        form.btnInfoClick(&tab2);
        form.close();
    }
    form.btnInfoClick(&tab2);
    answers.push_back(path("mla.html"));
    form.btnMLA->click();
    // The count that reveals repeats: only one answer is queued, so further runs would be
    // cancelled and add no message or opened file.
    EXPECT_EQ(dialogRuns, 1);
    EXPECT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(FormInfoBukuTest, CancellingTheDialogSavesNothing) {
    form.btnInfoClick(&tab2);
    // No answer is queued, so the dialog runs and is cancelled.
    form.btnMLA->click();
    EXPECT_EQ(dialogRuns, 1);
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

TEST_F(FormInfoBukuTest, ABookReturnedMeanwhileLeavesTheButtonsDoingNothing) {
    form.btnInfoClick(&tab2);
    // The window still shows the book whose element is destroyed here, so the press must look it
    // up again rather than use a kept pointer.
    books.erase("12");
    // Queued so that a dialog run by mistake would go on to save, instead of passing as cancelled.
    answers.push_back(path("gone.html"));
    form.btnMLA->click();
    // Zero runs means the book is looked up before the user is asked for a path.
    EXPECT_EQ(dialogRuns, 0);
    EXPECT_FALSE(QFile::exists(path("gone.html")));
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_TRUE(opened.empty());
}

TEST_F(FormInfoBukuTest, AFileThatCannotBeWrittenShowsItsNameAndTheReason) {
    // Tests may run as root, whom permissions do not stop: the parent is a regular file.
    const QString blocker = path("berkas");
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // A path beneath a regular file cannot be opened by any user, root included.
    const QString target = blocker + "/daftar.html";
    form.btnInfoClick(&tab2);
    answers.push_back(target);
    form.btnAPA->click();
    const auto shown = dialogs.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, DialogKind::Error);
    const std::string prefix = "Gagal Menyimpan Di : " + target.toStdString() + " (";
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(shown[0].text.rfind(prefix, 0), 0u) << shown[0].text;
    // With an empty reason the text would be the prefix and ")", exactly one character longer, so
    // it must be longer than that.
    EXPECT_GT(shown[0].text.size(), prefix.size() + 1) << "no reason given";
    EXPECT_TRUE(opened.empty());
}

}  // namespace
}  // namespace library::testing
