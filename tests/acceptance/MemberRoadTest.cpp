// One member's whole road through the real client against the real reference service, driven
// through the pages' own elements and the reader's own widgets: start, log in, browse, search,
// borrow three books, read and annotate, cite, return by hand and by the idle limit, borrow again,
// return all, log out and close. A recording proxy between client and service keeps every request
// as the client sent it; at the end each one must match its endpoint's shape.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/FormMain.h"
#include "reader/bookdata/AnnotationDocument.h"
#include "reader/bookdata/Citation.h"
#include "reader/loans/Reader.h"
#include "reader/pageview/PdfView.h"
#include "reader/viewtools/InBookSearch.h"
#include "reader/viewtools/ReaderTextTools.h"
#include "reader/windows/FormInfoBuku.h"
#include "reader/windows/FormSticky.h"
#include "reader/windows/ReaderToolbar.h"
#include "service/FoliraLib.h"
#include "tests/acceptance/WireShapes.h"
#include "tests/app/LibraryRecords.h"
#include "tests/app/ReaderClient.h"
#include "tests/app/ReaderPointer.h"
#include "tests/app/ServiceDatabase.h"
#include "tests/server/ServiceProcess.h"
#include "tests/support/EventLoop.h"
#include "tests/support/RecordingTcpProxy.h"

namespace library {
namespace {

using reference_service::testing::DemoEmail;
using reference_service::testing::DemoPassword;
using reference_service::testing::ServiceProcess;
using testing::query;
using testing::waitUntil;
using View = BrowserViewId;
using namespace std::chrono_literals;

// Scaled reading time: a tick of 20 ms, and limits no road step reaches until the idle step.
constexpr ReadingLimits kReading{20, 1'000'000, 1'000'000};
// The same tick with limits low enough to be reached within one wait. They are set just for the
// idle step, and kReading is put back directly after it.
constexpr ReadingLimits kIdleSoon{20, 10, 25};

// The JSON dump adds the quotes and escapes quotes and backslashes inside, so a title such as a"b
// becomes "a\"b" and cannot end the script's string early.
QString literal(const std::string& text) {
    return QString::fromStdString(Json(text).dump());  // a JavaScript string literal
}

// The client as the member drives it.
class Member : public ReaderClient {
public:
    explicit Member(const std::string& baseUrl) : ReaderClient(baseUrl, "member") {}

    // Waits until the view shows the page file, ready, with the expression true there. A fresh
    // page is one this has not seen before: views keep their last page until the next is loaded.
    bool shows(View view, const std::string& file, const QString& expression,
               bool fresh = true) const {
        // The conditional evaluates the expression only once jQuery is there and the document is
        // complete, so an expression that uses $ does not fail during loading. The "!!" turns a
        // count such as ".length" into true or false.
        const QString guarded =
            QStringLiteral("(typeof $ === 'function' && document.readyState === 'complete'") +
            (fresh ? QStringLiteral(" && !window.roadSeen") : QString()) +
            QStringLiteral(") ? !!(") + expression + QStringLiteral(") : false");
        const bool shown = waitUntil(
            [&] {
                // The three conditions must hold in the same poll. The "/" before the file name
                // matters: the address of "index_detail.html" also ends with "detail.html", but
                // not with "/detail.html".
                return main().currentRequestTask() == nullptr && url(view).ends_with("/" + file) &&
                       evaluate(view, guarded).toBool();
            },
            kPatience);
        EXPECT_TRUE(shown) << file << " with " << expression.toStdString() << " at " << url(view);
        // The mark lives on the page's window object, so a newly loaded page does not have it. It
        // is set here even when the caller did not ask for a fresh page.
        evaluate(view, QStringLiteral("window.roadSeen = true"));
        // The front view is checked once, after the wait. A page that is ready in a view behind
        // another one gives false, although the expectation above passed.
        return shown && main().frontView() == view && main().isBrowserPanelInFront();
    }
    QVariant value(View view, const QString& expression) const {
        return evaluate(view, expression);
    }
    // Clicks the element the expression finds, once the page is ready and has it: the member
    // waits for the page before clicking.
    bool clickFirst(View view, const QString& element) const {
        // Finding and clicking happen in one evaluation. It returns false until the element exists
        // and true right after the click, so the polling stops there and the element is clicked
        // once.
        const QString click =
            QStringLiteral(
                "(typeof $ === 'function' && document.readyState === 'complete') ? "
                "(function () { var e = (") +
            element +
            QStringLiteral("); if (!e) return false; e.click(); return true; })() : false");
        const bool clicked = waitUntil([&] { return evaluate(view, click).toBool(); }, kPatience);
        EXPECT_TRUE(clicked) << element.toStdString() << " at " << url(view);
        return clicked;
    }
    bool clickOn(View view, const QString& selector) const {
        return clickFirst(view, "$(" + literal(selector.toStdString()) + ")[0]");
    }
    // The first element of the page whose click handler contains the text.
    bool clickHandler(View view, const std::string& handlerText) const {
        // indexOf accepts a match anywhere in the handler, so callers pass the id together with
        // its quotes: "('12')" does not match a handler for '123'.
        return clickFirst(view, QStringLiteral("Array.from(document.querySelectorAll('[onclick]'))"
                                               ".find(function (x) { return x.getAttribute("
                                               "'onclick').indexOf(%1) >= 0; })")
                                    .arg(literal(handlerText)));
    }
    // The first element matching the selector whose text is the label.
    bool clickLabelled(View view, const QString& selector, const QString& label) const {
        // Compares the element's whole trimmed text, so a label that is only part of a longer text
        // does not match. Both markers are filled by one arg call, which leaves a "%1" or "%2"
        // inside an inserted text alone.
        return clickFirst(view,
                          QStringLiteral("$(%1).filter(function () { return $(this).text()"
                                         ".trim() === %2; })[0]")
                              .arg(literal(selector.toStdString()), literal(label.toStdString())));
    }
    // Types the keyword into the page's search box, picks the field and presses the icon.
    bool search(View view, const std::string& keyword, const QString& field) const {
        // The script returns null until the field's entry exists, so nothing is typed too early.
        // Then it sets the keyword, picks the field and returns the icon, which clickFirst
        // presses. If the icon is still missing, the next poll types and picks again.
        return clickFirst(
            view, QStringLiteral("(function () { var f = $('.search-panel .dropdown-menu a')"
                                 ".filter(function () { return $(this).text().trim() === %1; })"
                                 "[0]; if (!f) return null; $('#keyword').val(%2); f.click(); "
                                 "return $('.icon-search')[0]; })()")
                      .arg(literal(field.toStdString()), literal(keyword)));
    }
    // The ids in the handlers of the elements matching the selector, in page order.
    std::vector<std::string> handlerIds(View view, const QString& selector,
                                        const std::string& function) const {
        // For the function "bacaSection" the handler "app.bacaSection('12')" gives "12". The ids
        // come back as one text joined by "|", so an id must not contain that character. An
        // element whose handler does not match adds an empty part, which the split below skips.
        const QString joined =
            evaluate(view,
                     QStringLiteral("$(%1).map(function () { var m = /%2\\('([^']*)'/"
                                    ".exec($(this).attr('onclick')); return m ? m[1] : ''; "
                                    "}).get().join('|')")
                         .arg(literal(selector.toStdString()), QString::fromStdString(function)))
                .toString();
        std::vector<std::string> ids;
        for (const QString& id : joined.split('|', Qt::SkipEmptyParts)) {
            ids.push_back(id.toStdString());
        }
        return ids;
    }
    // The member picks a reader tab by its tab.
    void clickTab(int index) const {
        // Clicks the middle of the tab's rectangle, as a pointer would, instead of setting the
        // current index. The tab must be visible.
        QTabBar* const bar = main().pageControl()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
    }
    // Gives -1 when the book is not open, which the idle step uses to see that a book has gone
    // back.
    int tabIndexOf(const std::string& id) const {
        const auto found = reader().OpenBooks().find(id);
        return found == reader().OpenBooks().end()
                   ? -1
                   : main().pageControl()->indexOf(found->second.TabSheet);
    }
    // The book must be open: for another id tabIndexOf gives -1, which names no tab.
    PdfView& viewOf(const std::string& id) const { return *reader().viewOf(tabIndexOf(id)); }
    // "Selesai Baca" on the active tab, answering its question.
    void returnActiveByHand() {
        // The answer is scripted before the click, because the question comes up while the click
        // is being handled.
        dialogs.scriptConfirmation(true);
        clickButton(toolbar().btnReturn);
    }
    // The in-book search and the searching flag both ended.
    bool searchSettled() const {
        // Both signs are read in the same poll, so a moment in which just one of them has ended
        // does not count as settled.
        return waitUntil(
            [this] {
                return reader().textTools().search().task() == nullptr && !main().isSearching();
            },
            kPatience);
    }
};

// Runs the service with the recording proxy in front of it. The helpers query the service's
// database file directly, so the test can pick its books and check what was stored without relying
// on what the client reports.
class MemberRoad : public ::testing::Test {
protected:
    std::vector<std::vector<std::string>> db(const std::string& sql) const {
        return query(service.databaseFile(), sql);
    }
    // First column of the first row. No row is recorded as a failure and gives empty text, so the
    // test does not reach into a missing row.
    std::string one(const std::string& sql) const {
        const auto rows = db(sql);
        EXPECT_FALSE(rows.empty()) << sql;
        return rows.empty() ? std::string() : rows[0][0];
    }
    int openLoans() const { return testing::openLoanCount(service.databaseFile()); }
    std::optional<Json> stored(const std::string& loan, const std::string& kind) const {
        return testing::storedDocument(service.databaseFile(), loan, kind);
    }
    // A book the demo member has never borrowed, on the shelf, not a journal.
    std::string freshBook(const std::string& condition) const {
        // The loans are not filtered by member, so a book with a loan of anyone is left out.
        // Without an earlier loan the first borrowing opens at the first page with no resume
        // question. The order by id makes the choice repeatable. The condition goes into the
        // statement as it stands, so it must be valid SQL on the aliases b and d.
        return one(
            "SELECT b.id FROM books b JOIN departments d ON d.id = b.department_id WHERE b.stok >= "
            "1"
            " AND d.nama != 'JURNAL' AND b.id NOT IN (SELECT book_id FROM loans) AND " +
            condition + " ORDER BY b.id LIMIT 1");
    }
    // A phrase of the book's page, a few words long, whose hits all fit on the first results page.
    std::optional<std::string> rarePhrase(const std::string& id, int page) const {
        const std::string text = one("SELECT text FROM book_pages WHERE book_id = '" + id +
                                     "' AND page_index = " + std::to_string(page));
        // Without the Unicode option "\w" covers ASCII letters, digits and "_", so a phrase made
        // of these words contains no quote that could break the SQL text or the quoted MATCH
        // phrase below.
        const QStringList words = QString::fromStdString(text).split(
            QRegularExpression(QStringLiteral("[^\\w]+")), Qt::SkipEmptyParts);
        // Tries short phrases first and moves on two words at a time: with nine words and length 4
        // the starts are 0, 2 and 4. Longer phrases follow only when no shorter one is rare
        // enough.
        for (const qsizetype length : {4, 6, 8, 10}) {
            for (qsizetype i = 0; i + length <= words.size(); i += 2) {
                const std::string phrase = words.mid(i, length).join(' ').toStdString();
                const int hits = std::stoi(
                    one("SELECT count(*) FROM book_pages_fts WHERE book_pages_fts MATCH '\"" +
                        phrase + "\"'"));
                // The count runs over the pages of all books. Zero hits means the index does not
                // find the phrase as joined here, so it cannot serve as a search text either.
                if (hits >= 1 && hits <= 5) {
                    return phrase;
                }
            }
        }
        return std::nullopt;
    }

    // The order of these two members matters: the proxy is built from the service's port, so the
    // service is declared first and is destroyed last.
    ServiceProcess service;
    testing::RecordingTcpProxy proxy{service.port()};
};

// One long test, because each step starts from what the steps before it left: open tabs, the front
// view, loans and stored documents. ASSERT guards what later steps build on, while EXPECT checks a
// value and lets the road go on.
TEST_F(MemberRoad, FromStartToCloseEveryStepAndEveryRequestInShape) {
    // Held by pointer so that the client can be destroyed inside the test, before the check of its
    // data folder. After the reset m must not be used, so values needed for the wire checks are
    // copied into locals before that.
    auto member = std::make_unique<Member>(proxy.baseUrl());
    Member& m = *member;
    // The bibliography step needs an entry other than 'N/A' to find its button enabled, and the
    // search step reads the page with index 3 and looks through the pages after the first.
    const std::string bookA = freshBook("b.mla_style != 'N/A' AND b.halaman_total >= 12");
    const std::string isbnA = one("SELECT isbn FROM books WHERE id = '" + bookA + "'");
    // The ISBN must belong to one book, as the road later reaches book A by searching for it.
    ASSERT_EQ(db("SELECT id FROM books WHERE isbn = '" + isbnA + "'").size(), 1u);

    // Start: the login page.
    ASSERT_TRUE(m.startAndShowLogin());
    const std::filesystem::path dataFolder = m.dataFolder();
    ASSERT_TRUE(std::filesystem::exists(dataFolder));
    // Set before the first book is opened, so no loan of the road runs under other limits.
    m.reader().setReadingLimits(kReading);

    // Log in through the form.
    ASSERT_TRUE(m.shows(View::Chromium1, "login.html", "$('#login_form').length"));
    // The script fills both fields and returns the submit button in the same evaluation, so
    // clickFirst presses it with the form already filled.
    ASSERT_TRUE(m.clickFirst(View::Chromium1, "(function () { $('#email').val(" +
                                                  literal(DemoEmail) + "); $('#kata_sandi').val(" +
                                                  literal(DemoPassword) +
                                                  "); return document.querySelector('#login_form "
                                                  "button[type=submit]'); })()"));
    ASSERT_TRUE(m.shows(View::Chromium1, "index.html", "$('#myBooks .section-item').length"));
    EXPECT_TRUE(m.main().header().PanelHeader->isVisible());
    // A copy of the login's answer. The header checks at the end compare with it, long after the
    // member has logged out and the client is gone.
    const UserIdentity user = m.service().user().get();
    const std::string uuid = m.service().UUID();
    EXPECT_FALSE(user.Token.empty());

    // Home: "Selebihnya" adds the next sections.
    const int firstSections =
        m.value(View::Chromium1, "$('#myBooks .section-item').length").toInt();
    ASSERT_GT(firstSections, 0);
    ASSERT_TRUE(m.clickOn(View::Chromium1, "#loadMore"));
    // Not a fresh page: the sections are added to the page already marked as seen, so asking for a
    // fresh one would wait in vain. The count must rise above the one taken before the click.
    ASSERT_TRUE(m.shows(
        View::Chromium1, "index.html",
        QStringLiteral("$('#myBooks .section-item').length > %1").arg(firstSections), false));

    // A section: "Lihat Semua", then back home by the breadcrumb.
    const QString sectionTitle =
        m.value(View::Chromium1, "$('#myBooks h2.title-section').first().text()").toString();
    // clickOn takes the first match, so the link belongs to the first section, whose title was
    // read just above and is compared with the breadcrumb below.
    ASSERT_TRUE(m.clickOn(View::Chromium1, ".link-see-all"));
    ASSERT_TRUE(
        m.shows(View::Chromium2, "index_detail.html", "$('[onclick*=detailFromSection]').length"));
    EXPECT_EQ(m.value(View::Chromium2, "$('.breadcrumb-item.active').text()").toString(),
              sectionTitle);
    ASSERT_TRUE(m.clickLabelled(View::Chromium2, ".breadcrumb-item a", "Home"));
    // Waiting for the front view is enough here, since the next click waits for the page and its
    // element itself.
    ASSERT_TRUE(waitUntil([&] { return m.main().frontView() == View::Chromium1; }));

    // A category: the "Kategori" tab, then the first category's books.
    ASSERT_TRUE(m.clickLabelled(View::Chromium1, ".category-list li", "Kategori"));
    ASSERT_TRUE(m.shows(View::Chromium4, "category.html", "$('#categoryContainer h3 a').length"));
    const QString category =
        m.value(View::Chromium4, "$('#categoryContainer h3 a').first().text()").toString();
    // Again the first match, the same link whose text was just read as the category.
    ASSERT_TRUE(m.clickOn(View::Chromium4, "#categoryContainer h3 a"));
    ASSERT_TRUE(
        m.shows(View::Chromium5, "category_detail.html",
                "$('.breadcrumb-item.active').text() === " + literal(category.toStdString())));
    ASSERT_TRUE(m.clickLabelled(View::Chromium5, ".breadcrumb-item a", "Home"));
    ASSERT_TRUE(waitUntil([&] { return m.main().frontView() == View::Chromium1; }));

    // A chart: "Banyak Dibaca".
    ASSERT_TRUE(m.clickLabelled(View::Chromium1, ".category-list li", "Banyak Dibaca"));
    ASSERT_TRUE(m.shows(View::Chromium6, "topChart.html", "$('.list-chart-row').length"));

    // Search by field from the chart's header: the ISBN finds book A; its detail page.
    ASSERT_TRUE(m.search(View::Chromium6, isbnA, "ISBN"));
    ASSERT_TRUE(m.shows(View::Chromium7, "search_result.html",
                        QString::fromStdString("$('[onclick*=\"" + bookA + "\"]').length")));
    ASSERT_TRUE(m.clickHandler(View::Chromium7, "app.detailFromSearch('" + bookA + "')"));
    // The book's id must stand in quotes in the button's handler, so a detail page of another book
    // in this view is not accepted.
    ASSERT_TRUE(m.shows(View::Chromium3, "detail.html",
                        QString::fromStdString("$('.btn-baca').attr('onclick').indexOf(\"'" +
                                               bookA + "'\") >= 0")));

    // Borrow 1, from the detail page: "BACA".
    ASSERT_TRUE(m.clickOn(View::Chromium3, ".btn-baca"));
    ASSERT_TRUE(waitUntil([&] { return m.reader().OpenBookCount() == 1; }, kPatience));
    EXPECT_EQ(m.tabIndexOf(bookA), 0);
    EXPECT_FALSE(m.main().isBrowserPanelInFront());
    const TDetailBook detailA = m.reader().OpenBooks().at(bookA);
    // The page box counts from 1 while pageIndex() counts from 0: a first loan opens at index 0
    // and shows "1/" and the number of pages.
    EXPECT_EQ(m.pageBox(), "1/" + std::to_string(detailA.halaman_total));

    // Borrow 2, from a chart row: back to the catalogue, home by the breadcrumb, the chart.
    m.clickButton(m.main().header().btnLibrary);
    ASSERT_TRUE(m.main().isBrowserPanelInFront());
    // A fresh page is asked for, although this view showed the same book before. The mark set
    // before the borrowing must be gone, so the wait ends only after the detail page has been
    // loaded again.
    ASSERT_TRUE(m.shows(View::Chromium3, "detail.html", "$('.breadcrumb-item a').length"));
    ASSERT_TRUE(m.clickLabelled(View::Chromium3, ".breadcrumb-item a", "Home"));
    ASSERT_TRUE(waitUntil([&] { return m.main().frontView() == View::Chromium1; }));
    ASSERT_TRUE(m.clickLabelled(View::Chromium1, ".category-list li", "Banyak Dibaca"));
    ASSERT_TRUE(m.shows(View::Chromium6, "topChart.html", "$('.list-chart-row').length"));
    // The first row of a book on the shelf; a book read before asks to resume, and the member
    // goes on where he stopped.
    std::string bookB;
    // Walks the rows in chart order and leaves out book A, which is already open. The stock is
    // read from the database at this point, after book A was borrowed.
    for (const std::string& id :
         m.handlerIds(View::Chromium6, ".list-chart-row button", "bacaSection")) {
        if (id != bookA &&
            !db("SELECT id FROM books WHERE stok >= 1 AND id = '" + id + "'").empty()) {
            bookB = id;
            break;
        }
    }
    ASSERT_FALSE(bookB.empty()) << "no chart row of a book on the shelf";
    // The most recent return decides where the book resumes. With no returned loan, or one
    // returned at index 0, it opens at the first page and no question is expected, so an answer is
    // scripted only for another page.
    const auto lastPage = db("SELECT page_index FROM loans WHERE book_id = '" + bookB +
                             "' AND return_order IS NOT NULL ORDER BY return_order DESC LIMIT 1");
    const int resumeB = lastPage.empty() ? 0 : std::stoi(lastPage[0][0]);
    if (resumeB != 0) {
        m.dialogs.scriptConfirmation(true);
    }
    ASSERT_TRUE(m.clickHandler(View::Chromium6, "app.bacaSection('" + bookB + "')"));
    ASSERT_TRUE(waitUntil([&] { return m.reader().OpenBookCount() == 2; }, kPatience));
    EXPECT_EQ(m.tabIndexOf(bookB), 1);
    EXPECT_EQ(m.viewOf(bookB).pageIndex(), resumeB);
    // Borrowing from a chart row leaves the chart as the front view, which the next step relies on
    // when it goes back to the catalogue.
    EXPECT_EQ(m.main().frontView(), View::Chromium6);
    m.dialogs.clear();

    // Borrow 3, from a sentence hit: "Kalimat" from the chart's header.
    const std::string bookC =
        freshBook("b.id NOT IN ('" + bookA + "','" + bookB + "') AND b.halaman_total >= 8");
    // An index from 0, so this is the fifth page and the page box shows "5/". The minimum of 8
    // pages asked for above makes sure that it exists.
    constexpr int kHitPage = 4;
    const std::optional<std::string> phrase = rarePhrase(bookC, kHitPage);
    ASSERT_TRUE(phrase.has_value());
    m.clickButton(m.main().header().btnLibrary);
    // The chart was marked as seen on the last visit and is still the page in this view, so no
    // fresh load is required.
    ASSERT_TRUE(m.shows(View::Chromium6, "topChart.html", "$('.list-chart-row').length", false));
    ASSERT_TRUE(m.search(View::Chromium6, *phrase, "Kalimat"));
    // The handler's text with both arguments in quotes. The wait below demands an element whose
    // handler equals it exactly, so the hit must lie on the chosen page of book C and not just
    // somewhere in the book.
    const std::string hit = "app.bacaKalimat('" + bookC + "','" + std::to_string(kHitPage) + "')";
    ASSERT_TRUE(m.shows(View::Chromium7, "search_kalimat_result.html",
                        "$('.more mark').length && Array.from(document.querySelectorAll("
                        "'[onclick]')).some(function (e) { return e.getAttribute('onclick') === " +
                            literal(hit) + "; })"));
    ASSERT_TRUE(m.clickHandler(View::Chromium7, hit));
    ASSERT_TRUE(waitUntil([&] { return m.reader().OpenBookCount() == 3; }, kPatience));
    EXPECT_EQ(m.tabIndexOf(bookC), 2);
    EXPECT_EQ(m.viewOf(bookC).pageIndex(), kHitPage);
    // Opening from a sentence hit also puts the phrase into the reader's search box. The tab step
    // further down checks that it stays with this tab.
    EXPECT_EQ(m.toolbar().edSearch->text().toStdString(), *phrase);
    EXPECT_EQ(m.main().pageControl()->currentIndex(), 2);
    // The streamed text is evaluated only when the expectation fails, that is when there is a
    // first text, so front() is not called on an empty list.
    EXPECT_TRUE(m.dialogs.texts().empty()) << m.dialogs.texts().front();

    // Read book A: its tab, the page arrows and the keys of the page.
    m.clickTab(0);
    ASSERT_EQ(m.main().pageControl()->currentIndex(), 0);
    PdfView& viewA = m.viewOf(bookA);
    const std::string total = "/" + std::to_string(detailA.halaman_total);
    // From index 0 two steps forward give index 2, shown as "3/"; one back gives "2/". Page Down
    // then leads to index 2 again and Home to index 0.
    m.clickButton(m.toolbar().btnNext);
    m.clickButton(m.toolbar().btnNext);
    EXPECT_EQ(viewA.pageIndex(), 2);
    EXPECT_EQ(m.pageBox(), "3" + total);
    m.clickButton(m.toolbar().btnPrevious);
    EXPECT_EQ(m.pageBox(), "2" + total);
    viewA.setFocus();
    QTest::keyClick(&viewA, Qt::Key_PageDown);
    EXPECT_EQ(viewA.pageIndex(), 2);
    QTest::keyClick(&viewA, Qt::Key_Home);
    EXPECT_EQ(viewA.pageIndex(), 0);
    EXPECT_EQ(m.pageBox(), "1" + total);

    // Zoom: 200 % by the zoom box's keys.
    QComboBox* const zoom = m.toolbar().cmbZoom;
    // Entry 2 of the box is 100 % and entry 3 is 200 %. The scale read here is therefore the one
    // for 100 %, and one step down must double it.
    ASSERT_EQ(zoom->currentIndex(), 2);
    const double actualSize = viewA.scale();
    zoom->setFocus();
    QTest::keyClick(zoom, Qt::Key_Down);
    EXPECT_EQ(zoom->currentIndex(), 3);
    EXPECT_EQ(viewA.zoomPercent(), 200);
    EXPECT_DOUBLE_EQ(viewA.scale(), 2 * actualSize);

    // Tabs: each keeps its page and zoom.
    m.clickTab(2);
    // Book C was not touched while book A was paged and zoomed, so it still shows the hit page and
    // the 100 % entry.
    EXPECT_EQ(m.pageBox(), std::to_string(kHitPage + 1) + "/" +
                               std::to_string(m.reader().OpenBooks().at(bookC).halaman_total));
    EXPECT_EQ(zoom->currentIndex(), 2);
    EXPECT_EQ(m.toolbar().edSearch->text().toStdString(), *phrase);
    m.clickTab(0);
    EXPECT_EQ(m.pageBox(), "1" + total);
    EXPECT_EQ(zoom->currentIndex(), 3);
    // The search box belongs to the tab as well: book C keeps its phrase and book A, not searched
    // so far, shows none.
    EXPECT_TRUE(m.toolbar().edSearch->text().isEmpty());
    // Back to 100 % for the annotations.
    QTest::keyClick(zoom, Qt::Key_Up);
    EXPECT_EQ(viewA.zoomPercent(), 100);

    // Search in the book: a word of a later page, typed and Enter.
    QString word;
    int found = -1;
    {
        // Takes words of at least six characters from the page with index 3 as candidates, and
        // stops at the first one with a clear landing page.
        const QRegularExpression pattern(QStringLiteral("\\b\\w{6,}\\b"));
        for (auto it = pattern.globalMatch(viewA.pageText(3)); it.hasNext() && found < 0;) {
            const QString candidate = it.next().captured();
            // The book stands at index 0, so the expected hit is the first page from index 1 on
            // that has the word. The candidate comes from index 3, so the loop settles there at
            // the latest and found is 1, 2 or 3.
            for (int page = 1; page < viewA.pageCount(); ++page) {
                const QString text = viewA.pageText(page);
                const bool contains = text.contains(candidate, Qt::CaseInsensitive);
                const bool whole = text.contains(QRegularExpression(
                    "\\b" + candidate + "\\b", QRegularExpression::CaseInsensitiveOption));
                // With the candidate "sistem", a page that has only "sistematis" contains the text
                // but not the whole word. Whether the search should stop there is unclear, so the
                // candidate is dropped. A page with neither passes this test and the loop goes on.
                if (contains != whole) {
                    break;  // a part of a longer word: ambiguous, try another
                }
                if (whole) {
                    word = candidate;
                    found = page;
                    break;
                }
            }
        }
    }
    ASSERT_GT(found, 0);
    QTest::keyClicks(m.toolbar().edSearch, word);
    QTest::keyClick(m.toolbar().edSearch, Qt::Key_Return);
    ASSERT_TRUE(m.searchSettled());
    EXPECT_EQ(viewA.pageIndex(), found);
    EXPECT_FALSE(viewA.highlightRects().isEmpty());
    // The page the search landed on. The annotations are made here, the citation names it, and the
    // loan must be returned and resumed at it.
    const int pageA = viewA.pageIndex();

    // Highlight a word, frame a rectangle, draw a stroke, place a note.
    TReaderSettings& settingsA = m.reader().TabSettings().at("TabSheet1");
    // Counts the entries at the moment of the call. Checking it after each gesture shows that the
    // gesture added exactly one.
    const auto entries = [&] { return settingsA.AnnotationObject["data"].size(); };
    const std::optional<QRect> highlighted = testing::visibleWord(viewA);
    ASSERT_TRUE(highlighted.has_value());
    m.clickButton(m.toolbar().btnAnnotHighlight);
    testing::dragAcross(viewA, *highlighted);
    ASSERT_EQ(entries(), 1u);
    viewA.clearSelection();
    m.clickButton(m.toolbar().btnAnnotRect);
    // The drag runs backwards: both coordinates shrink, from (150, 420) to (70, 360). It must
    // still give one rectangle.
    testing::drag(viewA, testing::onPage(viewA, 150, 420), testing::onPage(viewA, 70, 360));
    ASSERT_EQ(entries(), 2u);
    m.clickButton(m.toolbar().btnAnnotPen);
    // The stroke is sent as single events so that it bends: press, two moves in different
    // directions, and the release at the last point. All of it must become one entry.
    QTest::mousePress(&viewA, Qt::LeftButton, Qt::NoModifier, testing::onPage(viewA, 200, 380));
    QTest::mouseMove(&viewA, testing::onPage(viewA, 230, 390));
    QTest::mouseMove(&viewA, testing::onPage(viewA, 260, 370));
    QTest::mouseRelease(&viewA, Qt::LeftButton, Qt::NoModifier, testing::onPage(viewA, 260, 370));
    ASSERT_EQ(entries(), 3u);
    auto* const sticky = m.window<TFormSticky>();
    ASSERT_NE(sticky, nullptr);
    m.clickButton(m.toolbar().btnAnnotText);
    testing::click(viewA, testing::onPage(viewA, 300, 440));
    // The click on the page brings up the note window, and the entry is added only when the note
    // is saved. The count therefore rises to four after the save button and not here.
    ASSERT_TRUE(waitUntil([&] { return sticky->isVisible(); }));
    QTest::keyClicks(sticky->RichEdit1, QStringLiteral("Catatan di halaman ini"));
    m.clickButton(sticky->btnSaveNotes);
    EXPECT_FALSE(sticky->isVisible());
    ASSERT_EQ(entries(), 4u);
    std::vector<std::string> types;
    for (const Json& entry : settingsA.AnnotationObject["data"]) {
        types.push_back(entry.value("type", ""));
    }
    // The entries keep the order in which they were made, so the types must read highlight,
    // rectangle, stroke, note.
    EXPECT_EQ(types,
              (std::vector<std::string>{kHighlightType, kRectangleType, kInkType, kNotesType}));
    // A copy, taken while the tab is open. It is compared later with what the service stored and
    // with what the book shows when it is borrowed again.
    const Json annotations = settingsA.AnnotationObject;

    // Copy a word with its citation: "Pilih Teks", a drag, Ctrl+C.
    m.clickButton(m.toolbar().btnTextSelect);
    const std::optional<QRect> copied = testing::visibleWord(viewA);
    ASSERT_TRUE(copied.has_value());
    testing::dragAcross(viewA, *copied);
    // The selection is read before the copying, and the expected passage is cut from the page's
    // text by its start and length. The clipboard must hold the citation block built from that
    // passage.
    const TextSelection selection = viewA.selection();
    ASSERT_GT(selection.length, 0);
    const QString passage = viewA.pageText(pageA, selection.start, selection.length);
    viewA.setFocus();
    QTest::keyClick(&viewA, Qt::Key_C, Qt::ControlModifier);
    // The label is built from the page number counted from 1, hence the added one, together with
    // the book's own halaman_romawi.
    const std::string label = pageLabel(pageA + 1, detailA.halaman_romawi);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              citationBlock(detailA, label, passage).toStdString());
    // Copied for the same reason as the annotations: the service must end up with the same
    // document when the book goes back.
    const Json copiedTexts = settingsA.TextCopyObject;
    EXPECT_EQ(copiedTexts["data"].size(), 1u);
    m.clickButton(m.toolbar().btnTextSelect);

    // Save a bibliography entry from "Info Buku".
    auto* const info = m.window<TFormInfoBuku>();
    ASSERT_NE(info, nullptr);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("daftar-pustaka.html"));
    // Stands in for the save dialog and returns the path at once, so no dialog waits for a user
    // and the file lands in the temporary folder.
    info->setSaveDialogRunner([&](QFileDialog&) -> std::optional<QString> { return file; });
    m.clickButton(m.toolbar().btnInfo);
    ASSERT_TRUE(info->isVisible());
    // Enabled because book A was chosen with an entry other than 'N/A'.
    ASSERT_TRUE(info->btnMLA->isEnabled());
    m.clickButton(info->btnMLA);
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The file is HTML: the browser shows the entry's own text ("&" is written as "&amp;").
    const QByteArray savedBytes = saved.readAll();
    // The file was opened without text mode, so the bytes are as written and the "\r\n" at the end
    // can be checked. The entry itself is compared after parsing, because the markup and its
    // escapes differ from the plain text.
    EXPECT_TRUE(savedBytes.endsWith("\r\n"));
    EXPECT_EQ(
        QTextDocumentFragment::fromHtml(QString::fromUtf8(savedBytes)).toPlainText().trimmed(),
        QString::fromStdString(detailA.mla_style));
    // Comparing the whole list also shows that nothing else was opened up to this point of the
    // road.
    EXPECT_EQ(m.opened, std::vector<QUrl>{QUrl::fromLocalFile(file)});
    m.clickButton(info->btnClose);
    EXPECT_FALSE(info->isVisible());

    // Return book B by hand, on its second page.
    m.dialogs.clear();
    m.clickTab(1);
    m.clickButton(m.toolbar().btnNext);
    const int pageB = m.viewOf(bookB).pageIndex();
    // One page after the resumed one, which supposes that the book was not resumed at its last
    // page.
    EXPECT_EQ(pageB, resumeB + 1);
    // Read before the return, because the book then leaves the open books and its loan id with it.
    const std::string loanB = m.reader().OpenBooks().at(bookB).id_baca;
    m.returnActiveByHand();
    EXPECT_EQ(m.reader().OpenBookCount(), 2);
    // The tab is hidden and not removed, so book A stays at index 0 and book C at index 2. The
    // clicks below count on these indexes.
    EXPECT_FALSE(m.main().pageControl()->isTabVisible(1));
    EXPECT_EQ(m.dialogs.texts(), std::vector<std::string>{Reader::kReturnQuestion});
    // The stored document is the sign that the return has gone through. The loan's row is read
    // right after it without another wait, so the check relies on the copied texts being stored
    // after the return itself.
    ASSERT_TRUE(waitUntil([&] { return stored(loanB, "copied_texts").has_value(); }, kPatience));
    EXPECT_EQ(one("SELECT page_index FROM loans WHERE returned_at IS NOT NULL AND id = " + loanB),
              std::to_string(pageB));

    // Book A left alone goes back at the idle limit, while the member keeps reading book C.
    const std::string loanA = m.reader().OpenBooks().at(bookA).id_baca;
    m.clickTab(2);
    PdfView& viewC = m.viewOf(bookC);
    bool left = false;
    // Moves the pointer 20 pixels to the left and to the right of the middle in turn. The position
    // differs on each call, so each one is a real movement over book C.
    const auto readC = [&] {
        left = !left;
        QTest::mouseMove(&viewC, viewC.rect().center() + QPoint(left ? -20 : 20, 0));
    };
    // Book C gets a movement before the short limits apply, so it does not start the idle step
    // with time already run up.
    readC();
    m.reader().setReadingLimits(kIdleSoon);
    m.dialogs.clear();
    ASSERT_TRUE(waitUntil(
        [&] {
            // Each poll also moves the pointer over book C, so only book A is left idle. The wait
            // ends when book A has no tab any more.
            readC();
            return m.tabIndexOf(bookA) < 0;
        },
        kPatience));
    // Put back at once; under the short limits book C could go back too while the next steps work
    // in the catalogue.
    m.reader().setReadingLimits(kReading);
    EXPECT_EQ(m.tabIndexOf(bookC), 2);
    // One text only: book A was returned with its notice, and book C drew neither a notice nor a
    // question.
    EXPECT_EQ(m.dialogs.texts(), std::vector<std::string>{Reader::kAutoReturnText});
    ASSERT_TRUE(waitUntil([&] { return stored(loanA, "copied_texts").has_value(); }, kPatience));
    // Zooming, switching tabs and annotating left the book on the page the search had found, so
    // that is the page the loan must carry.
    EXPECT_EQ(one("SELECT page_index FROM loans WHERE id = " + loanA), std::to_string(pageA));
    EXPECT_EQ(stored(loanA, "annotations"), annotations);
    EXPECT_EQ(stored(loanA, "copied_texts"), copiedTexts);

    // Borrow book A again: it opens where it was left, with every annotation in its place.
    m.dialogs.clear();
    m.clickButton(m.main().header().btnLibrary);
    ASSERT_TRUE(
        m.shows(View::Chromium7, "search_kalimat_result.html", "$('#keyword').length", false));
    ASSERT_TRUE(m.search(View::Chromium7, isbnA, "ISBN"));
    ASSERT_TRUE(m.shows(View::Chromium7, "search_result.html",
                        QString::fromStdString("$('[onclick*=\"" + bookA + "\"]').length")));
    ASSERT_TRUE(m.clickHandler(View::Chromium7, "app.detailFromSearch('" + bookA + "')"));
    ASSERT_TRUE(m.shows(View::Chromium3, "detail.html",
                        QString::fromStdString("$('.btn-baca').attr('onclick').indexOf(\"'" +
                                               bookA + "'\") >= 0")));
    m.dialogs.scriptConfirmation(true);
    ASSERT_TRUE(m.clickOn(View::Chromium3, ".btn-baca"));
    ASSERT_TRUE(waitUntil([&] { return m.reader().OpenBookCount() == 2; }, kPatience));
    // This time there is an earlier loan, returned at a page other than the first, so the resume
    // question must come, and it must be the only text.
    EXPECT_EQ(m.dialogs.texts(), std::vector<std::string>{Reader::kResumeQuestion});
    // Book A takes the first place again, so its settings are found under the same key as before.
    EXPECT_EQ(m.tabIndexOf(bookA), 0);
    PdfView& againA = m.viewOf(bookA);
    EXPECT_EQ(againA.pageIndex(), pageA);
    EXPECT_EQ(m.pageBox(), std::to_string(pageA + 1) + total);
    TReaderSettings& againSettings = m.reader().TabSettings().at("TabSheet1");
    EXPECT_EQ(againSettings.AnnotationObject, annotations);
    // They are drawn ("Tampilkan Anotasi" keeps the state the member left it in): hiding them
    // changes the page, showing them again brings back the same picture.
    if (!m.toolbar().AnnotView->isChecked()) {
        m.toolbar().AnnotView->click();
    }
    EXPECT_TRUE(againSettings.CurrentAnnotViewState);
    // Grabbing before the page is rendered could give a picture that changes for another reason
    // than the annotations, and the comparisons below would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return againA.isPageRendered(pageA); }, kPatience));
    const QImage shown = againA.grab().toImage();
    m.toolbar().AnnotView->click();
    EXPECT_FALSE(againSettings.CurrentAnnotViewState);
    EXPECT_NE(againA.grab().toImage(), shown);
    m.toolbar().AnnotView->click();
    // An exact comparison of the pictures. It holds because between the grabs only the annotation
    // switch changes, not the page, zoom or selection.
    EXPECT_EQ(againA.grab().toImage(), shown);

    // Return everything by hand.
    while (m.reader().OpenBookCount() > 0) {
        // The button works on the active tab, so the book's tab is picked first. A return takes
        // the book out of the open books before the click ends, so begin() names another book in
        // the next round and the loop comes to an end.
        m.clickTab(m.tabIndexOf(m.reader().OpenBooks().begin()->first));
        m.returnActiveByHand();
    }
    // The client's tabs are gone at once, but the service learns of the returns later. Logging out
    // before it has closed the loans would mix the two steps.
    ASSERT_TRUE(waitUntil([&] { return openLoans() == 0; }, kPatience));

    // Log out from the account menu of the home page.
    m.clickButton(m.main().header().btnLibrary);
    // The last borrowing started from the detail page, so that view is still in front when the
    // catalogue comes back.
    ASSERT_EQ(m.main().frontView(), View::Chromium3);
    ASSERT_TRUE(m.clickLabelled(View::Chromium3, ".breadcrumb-item a", "Home"));
    ASSERT_TRUE(waitUntil([&] { return m.main().frontView() == View::Chromium1; }));
    // Cleared before the click so that the texts checked below hold the logout question alone and
    // none of the questions from the returns.
    m.dialogs.clear();
    m.dialogs.scriptConfirmation(true);
    ASSERT_TRUE(m.clickLabelled(View::Chromium1, "a.list-item", "Keluar"));
    ASSERT_TRUE(m.shows(View::Chromium1, "login.html", "$('#login_form').length"));
    EXPECT_FALSE(m.main().header().PanelHeader->isVisible());
    EXPECT_EQ(m.dialogs.texts(), std::vector<std::string>{TFormMain::kLogoutQuestion});
    // The pictures the pages asked for have arrived or failed; nothing is left in flight.
    ASSERT_TRUE(m.idle());

    // Close: the data folder goes with the client.
    ASSERT_TRUE(m.main().close());
    // The folder is checked after the client object is destroyed and not merely after its window
    // is closed.
    member.reset();
    EXPECT_FALSE(std::filesystem::exists(dataFolder));

    // The wire: every request matches one endpoint's shape.
    const std::string client = "517";
    // The expected header values. The last four come from this client and its login, so a request
    // with the token or user id of another login does not match.
    const testing::HeaderValues values{client, uuid, user.Token, user.UserId, user.UserLevel};
    using testing::BodyKind;
    using testing::HeaderSet;
    // A row gives the method, the path, whether the path is just the beginning of the target, the
    // kind of body, the form fields in order and the set of headers. A field with std::nullopt
    // must be there but has no fixed value. Some rows, such as "forgotPassword" and "picture", are
    // not demanded by the list further down; they describe requests that may occur without being
    // required.
    const std::map<std::string, testing::Shape> table = {
        {"checkAppVersion",
         {"POST",
          "/api/wl/checkAppVersion",
          false,
          BodyKind::Form,
          {{"kode", "FLR10575b1"}, {"os", "WIN"}, {"versi", "4"}},
          HeaderSet::None}},
        {"mitra", {"GET", "/api/wl/mitra", false, BodyKind::None, {}, HeaderSet::Three}},
        {"executeLogin",
         {"POST",
          "/api/wl/executeLogin",
          false,
          BodyKind::Form,
          {{"user", DemoEmail}, {"pass", DemoPassword}, {"uuid", std::nullopt}},
          HeaderSet::Login}},
        {"listBanner", {"GET", "/api/wl/listBanner", false, BodyKind::None, {}, HeaderSet::Six}},
        {"menu", {"GET", "/api/wl/menu", false, BodyKind::None, {}, HeaderSet::Six}},
        {"listHomepage",
         {"POST",
          "/api/wl/listHomepage",
          false,
          BodyKind::Form,
          {{"page", std::nullopt}, {"limit", "10"}},
          HeaderSet::Six}},
        {"listHomepageDetail",
         {"POST",
          "/api/wl/listHomepageDetail",
          false,
          BodyKind::Form,
          {{"id_homepage", std::nullopt}, {"page", "1"}},
          HeaderSet::Six}},
        {"listContentCategory",
         {"POST",
          "/api/wl/listContentCategory",
          false,
          BodyKind::Form,
          {{"id_dept", std::nullopt}, {"id_kategori", std::nullopt}},
          HeaderSet::Six}},
        {"listContentSubCategory",
         {"POST",
          "/api/wl/listContentSubCategory",
          false,
          BodyKind::Form,
          {{"id_dept", std::nullopt}, {"id_sub_kategori", std::nullopt}},
          HeaderSet::Six}},
        {"listTopRead",
         {"POST", "/api/wl/listTopRead", false, BodyKind::Form, {{"page", "1"}}, HeaderSet::Six}},
        {"listLastRead",
         {"POST", "/api/wl/listLastRead", false, BodyKind::Form, {{"page", "1"}}, HeaderSet::Six}},
        {"listLastView",
         {"POST", "/api/wl/listLastView", false, BodyKind::Form, {{"page", "1"}}, HeaderSet::Six}},
        {"detailKonten",
         {"POST",
          "/api/wl/detailKonten",
          false,
          BodyKind::Form,
          {{"id_konten", std::nullopt}},
          HeaderSet::Six}},
        {"searching",
         {"POST",
          "/api/wl/searching",
          false,
          BodyKind::Form,
          {{"page", "1"}, {"keyword", isbnA}, {"field", "ISBN"}},
          HeaderSet::Six}},
        {"searchingKalimat",
         {"POST",
          "/api/wl/searchingKalimat",
          false,
          BodyKind::Form,
          {{"page", "1"}, {"keyword", *phrase}},
          HeaderSet::Six}},
        {"requestBaca",
         {"POST",
          "/api/wl/requestBaca",
          false,
          BodyKind::Form,
          {{"id_konten", std::nullopt}},
          HeaderSet::Six}},
        {"bookReturn",
         {"POST",
          "/api/wl/bookReturn",
          false,
          BodyKind::Form,
          {{"id_konten", std::nullopt}, {"id_baca", std::nullopt}, {"page_index", std::nullopt}},
          HeaderSet::Six}},
        {"saveAnotasi", {"POST", "/api/wl/saveAnotasi", false, BodyKind::Json, {}, HeaderSet::Six}},
        {"copyText", {"POST", "/api/wl/copyText", false, BodyKind::Json, {}, HeaderSet::Six}},
        {"forgotPassword",
         {"POST",
          "/api/wl/forgotPassword",
          false,
          BodyKind::Form,
          {{"username", std::nullopt}},
          HeaderSet::Three}},
        {"updateReadStatus",
         {"POST",
          "/api/wl/updateReadStatus",
          false,
          BodyKind::Form,
          {{"id_baca", std::nullopt}, {"status", std::nullopt}},
          HeaderSet::Six}},
        {"executeLogout",
         {"POST",
          "/api/wl/executeLogout",
          false,
          BodyKind::Form,
          {{"id_user", user.UserId}},
          HeaderSet::Six}},
        {"book file", {"GET", "/pc/flr/", true, BodyKind::None, {}, HeaderSet::None}},
        {"saved annotations",
         {"GET", "/api/wl/fileAnotasi/", true, BodyKind::None, {}, HeaderSet::Six}},
        // The pictures the pages show, fetched by the browser engine.
        {"picture", {"GET", "/prod/img/", true, BodyKind::None, {}, HeaderSet::None}},
    };

    std::string rest;
    for (const std::string& stream : proxy.streams()) {
        // Splits a connection's bytes into whole requests and leaves what does not complete one in
        // rest. Anything left means that a request was not sent to its end.
        testing::splitRequests(stream, &rest);
        EXPECT_TRUE(rest.empty()) << "a request cut short: " << rest.substr(0, 200);
    }
    const std::vector<testing::RawRequest> requests = proxy.requests();
    ASSERT_FALSE(requests.empty());
    std::map<std::string, int> seen;
    for (const testing::RawRequest& request : requests) {
        const std::vector<std::string> rows = testing::rowsOf(table, request);
        // No row means a request the table does not know, and two rows mean that the table is
        // ambiguous. As this pass stops at the first such request, the next one can use front()
        // without checking again.
        ASSERT_EQ(rows.size(), 1u) << "no single row for " << request.requestLine;
        ++seen[rows[0]];
    }
    for (const testing::RawRequest& request : requests) {
        const std::string row = testing::rowsOf(table, request).front();
        testing::expectShape(table.at(row), request, values);
        if (row == "executeLogin") {
            // The table cannot fix this value, so it is compared here. The field is the third of
            // the login form, after "user" and "pass".
            EXPECT_EQ(testing::formFields(request.body).at(2).second, uuid);
        }
    }
    // Every step of the road reached the service.
    for (const char* row : {"checkAppVersion",
                            "mitra",
                            "executeLogin",
                            "listBanner",
                            "menu",
                            "listHomepage",
                            "listHomepageDetail",
                            "listContentCategory",
                            "listTopRead",
                            "detailKonten",
                            "searching",
                            "searchingKalimat",
                            "requestBaca",
                            "bookReturn",
                            "saveAnotasi",
                            "copyText",
                            "updateReadStatus",
                            "executeLogout",
                            "book file",
                            "saved annotations"}) {
        // Indexing the map adds a missing row with a count of 0, so a step that never reached the
        // service fails here under its name.
        EXPECT_GT(seen[row], 0) << row;
    }
    // Book A went back after a report that it was idle.
    std::vector<std::string> heardOfA;
    for (const testing::RawRequest& request : requests) {
        const auto fields = testing::formFields(request.body);
        // The target is tested first, because a request without form fields would make at(0)
        // throw. The loan id is the first field of a status report but the second of a return,
        // after "id_konten". Only the first loan of book A is followed, as its second one has
        // another id.
        if (request.target() == "/api/wl/updateReadStatus" && fields.at(0).second == loanA) {
            heardOfA.push_back("status " + fields.at(1).second);
        } else if (request.target() == "/api/wl/bookReturn" && fields.at(1).second == loanA) {
            heardOfA.push_back("return");
        }
    }
    // Makes sure that stepping back two entries from the end is allowed. Earlier reports on this
    // loan may come before them; only the last two are fixed.
    ASSERT_GE(heardOfA.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(heardOfA.end() - 2, heardOfA.end()),
              (std::vector<std::string>{"status 0", "return"}));
    // Three returns by hand, one at the idle limit: each sent its page and both documents.
    EXPECT_EQ(seen["bookReturn"], 4);
    EXPECT_EQ(seen["saveAnotasi"], 4);
    EXPECT_EQ(seen["copyText"], 4);
    // Four loans in all: books A, B and C, and then book A once more.
    EXPECT_EQ(seen["requestBaca"], 4);
    EXPECT_EQ(seen["executeLogout"], 1);
}

}  // namespace
}  // namespace library
