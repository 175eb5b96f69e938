// Every hit of a word listed from the page texts of books written by QPdfWriter, as the reader
// processes read them: the page, the occurrence and the line around the word, batches while the
// texts come in, a stop mid-book, a page no reader could read; and the list widget that shows
// them.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QLabel>
#include <QListView>
#include <QPdfDocument>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "reader/bookdata/PageTexts.h"
#include "reader/bookdata/SearchHits.h"
#include "reader/bookdata/WholeWords.h"
#include "reader/windows/SearchHitsView.h"
#include "tests/reader/FaultyTextReader.h"
#include "tests/support/EventLoop.h"
#include "tests/support/pdf/GeneratedPdf.h"

namespace library::testing {
namespace {

// A single QChar at each cut end: that is why the long-line test allows kHitContextChars + 2
// characters and strips the marks with mid(1, size - 2).
const QChar kEllipsis(u'\u2026');

// The word as it stands in the hit's context.
QString wordIn(const SearchHit& hit) {
    // wordStart counts from the start of the context, not of the page text, and a leading ellipsis
    // counts too: the long-line test cuts "gajah" out of a context that begins with one.
    return hit.context.mid(hit.wordStart, hit.wordLength);
}

// Page and occurrence are printed as stored, from 0, so "page 2" in a failure message is the row
// the view shows as "hal. 3".
std::string describe(const SearchHit& hit) {
    return "page " + std::to_string(hit.page) + " #" + std::to_string(hit.occurrence) + " \"" +
           hit.context.toStdString() + "\" word at " + std::to_string(hit.wordStart) + "+" +
           std::to_string(hit.wordLength);
}

// What a list delivered, gathered as it came.
struct Delivered {
    // The lambdas keep `this`, so the object must stay at its address while the list can still
    // emit. listToTheEnd may return it by value because the list has ended by then.
    explicit Delivered(SearchHitList& list) {
        QObject::connect(&list, &SearchHitList::hitsFound, &list,
                         [this](const QVector<SearchHit>& batch, int scanned, int pages) {
                             // Each batch, even one without hits, adds one entry to scannedAtBatch
                             // and one to batchTimes, so the same index in both means the same
                             // batch.
                             hits.append(batch);
                             scannedAtBatch.push_back(scanned);
                             pageCount = pages;
                             batchTimes.push_back(clock.elapsed());
                         });
        QObject::connect(&list, &SearchHitList::finished, &list, [this](int count, int unread) {
            finished = count;
            unreadPages = unread;
        });
        QObject::connect(&list, &SearchHitList::failed, &list,
                         [this](const QString& reason) { failure = reason; });
        // Batch times count from here, after the connections. The interval test uses only their
        // differences, so the exact start doesn't matter.
        clock.start();
    }
    // Either end counts: a wait on `finished` alone would run into its timeout whenever the list
    // fails.
    bool ended() const { return finished.has_value() || failure.has_value(); }

    QVector<SearchHit> hits;
    std::vector<int> scannedAtBatch;
    std::vector<qint64> batchTimes;
    // Stays -1 until a batch arrives, which no real page count can be; unreadPages likewise tells
    // "no end yet" from "ended with no page unread".
    int pageCount = -1;
    // An optional, because 0 is a valid result: a word without hits finishes with 0, while an
    // empty value means the list has not finished.
    std::optional<int> finished;
    int unreadPages = -1;
    std::optional<QString> failure;
    QElapsedTimer clock;
};

// Texts in the reader's order, one process over the bytes, as the reader keeps them.
std::shared_ptr<PageTexts> textsOf(const QByteArray& bytes, int pages) {
    // New page texts on each call, so pages one test reads or holds back don't show up in another,
    // though the books' bytes are shared. The page count is the caller's word and has to fit the
    // bytes.
    return std::make_shared<PageTexts>(bytes, pages);
}

// The texts of the pages as the library gives them, read here.
QStringList libraryTexts(QByteArray bytes) {
    // The document reads from the buffer while pages are asked for, so the buffer is declared
    // first and destroyed last. The bytes are taken by value because QBuffer needs an array it may
    // write to.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    QStringList texts;
    // A document that did not load has no pages and gives an empty list; callers that index the
    // result by page check its size or rely on a book generated here.
    for (int page = 0; page < document.pageCount(); ++page) {
        texts.append(document.getAllText(page).text());
    }
    return texts;
}

// One case a page; each case's word is on its page only.
struct ContextCase {
    const char* name;
    QVector<QString> lines;  // drawn one under the other
    QString word;
    // Each hit's occurrence-ordered context and the word as it stands there; empty: no hit.
    QVector<std::pair<QString, QString>> expected;
};

// "gajah" stands once, 95 characters into a line of 242, so there is text to cut on both sides. No
// other page of the context book may contain it, as the test expects exactly one hit.
const QString kLongLine = QStringLiteral(
    "Pada zaman dahulu kala di sebuah negeri yang jauh hiduplah seorang raja yang bijaksana "
    "bersama gajah kesayangannya yang besar sekali dan tinggal di istana putih di atas bukit "
    "hijau yang selalu ramai dikunjungi orang dari segala penjuru negeri");

// A case's index is its page number in contextBook(), and the tests take the long line's page from
// the number of cases. A new case can be added anywhere as long as its word occurs on no other
// page.
const std::vector<ContextCase>& contextCases() {
    static const std::vector<ContextCase> cases = {
        {"AtLineStart",
         {QStringLiteral("kucing duduk di atas tikar yang lebar dan hangat")},
         QStringLiteral("kucing"),
         {{QStringLiteral("kucing duduk di atas tikar yang lebar dan hangat"),
           QStringLiteral("kucing")}}},
        {"AtLineEnd",
         {QStringLiteral("di atas tikar yang lebar itu tidur seekor harimau")},
         QStringLiteral("harimau"),
         {{QStringLiteral("di atas tikar yang lebar itu tidur seekor harimau"),
           QStringLiteral("harimau")}}},
        {"TwiceOnOneLine",
         {QStringLiteral("burung makan dan burung tidur di dahan pohon mangga")},
         QStringLiteral("burung"),
         {{QStringLiteral("burung makan dan burung tidur di dahan pohon mangga"),
           QStringLiteral("burung")},
          {QStringLiteral("burung makan dan burung tidur di dahan pohon mangga"),
           QStringLiteral("burung")}}},
        {"InsideLongerWordsOnly",
         {QStringLiteral("ikannya berenang di kolam bersama para pengikan tali")},
         QStringLiteral("ikan"),
         {}},
        {"IgnoringCase",
         {QStringLiteral("Di kebun itu ada KUDA putih yang berlari sangat kencang")},
         QStringLiteral("kuda"),
         {{QStringLiteral("Di kebun itu ada KUDA putih yang berlari sangat kencang"),
           QStringLiteral("KUDA")}}},
        {"Unicode",
         {QStringLiteral("Sekolah itu bernama \u00c9cole Pertama di tepi kota lama")},
         QStringLiteral("\u00e9cole"),
         {{QStringLiteral("Sekolah itu bernama \u00c9cole Pertama di tepi kota lama"),
           QStringLiteral("\u00c9cole")}}},
        {"ShortLineWithItsNeighbours",
         {QStringLiteral("Pada suatu pagi yang cerah"), QStringLiteral("Rusa"),
          QStringLiteral("berlari ke pasar")},
         QStringLiteral("rusa"),
         {{QStringLiteral("Pada suatu pagi yang cerah Rusa berlari ke pasar"),
           QStringLiteral("Rusa")}}},
    };
    return cases;
}

// The cases' pages and, last, the long line (wide page) with "gajah" in its middle.
const FixturePdf& contextBook() {
    static const FixturePdf book([] {
        QVector<FixturePage> pages;
        for (const ContextCase& item : contextCases()) {
            FixturePage page{{480, 300}, {}};
            // Lines start at y = 60 and lie 20 apart: the three lines of the "Rusa" case are drawn
            // at 60, 80 and 100, close enough to be read as neighbours.
            for (int line = 0; line < item.lines.size(); ++line) {
                page.lines.append({QPointF(30, 60 + 20 * line), item.lines[line]});
            }
            pages.append(page);
        }
        // Has to stay the last page: the tests count the pages as the cases plus one and look for
        // this hit on page `pages - 1`. The width keeps the whole sentence on one line.
        pages.append({{2000, 300}, {{{30, 60}, kLongLine}}});
        return pages;
    }());
    return book;
}

// Runs a list to its end and hands back what it delivered.
Delivered listToTheEnd(std::shared_ptr<const PageTexts> texts, const QString& word) {
    // Constructing the list is enough to start it. The collector is connected right after, before
    // the event loop runs again, so that it gets every signal.
    SearchHitList list(std::move(texts), word);
    Delivered delivered(list);
    // EXPECT rather than ASSERT, which can't be used in a function that returns a value. After a
    // timeout the failure is recorded and the caller gets whatever has arrived.
    EXPECT_TRUE(waitUntil([&] { return delivered.ended(); }, std::chrono::seconds(60)))
        << word.toStdString();
    // Holds after a failure too: the test with unreadable bytes comes through here, and its list
    // must count as finished, with no hits on either side of the next comparison.
    EXPECT_TRUE(list.isFinished());
    EXPECT_EQ(list.hitCount(), delivered.hits.size());
    return delivered;
}

TEST(SearchHitList, EachHitWithItsPageOccurrenceAndTheLineAroundTheWord) {
    // One more than the cases, for the long line's page: seven cases make eight pages, numbered 0
    // to 7.
    const int pages = static_cast<int>(contextCases().size()) + 1;
    const auto texts = textsOf(contextBook().bytes(), pages);
    for (int page = 0; page < static_cast<int>(contextCases().size()); ++page) {
        const ContextCase& item = contextCases()[static_cast<std::size_t>(page)];
        SCOPED_TRACE(item.name);
        const Delivered delivered = listToTheEnd(texts, item.word);
        // These two are ASSERTs because the loop below indexes item.expected by the hits'
        // positions, which would run past its end if there were more hits than expected.
        ASSERT_EQ(delivered.finished, std::optional<int>(static_cast<int>(item.expected.size())));
        ASSERT_EQ(delivered.hits.size(), item.expected.size());
        for (int i = 0; i < delivered.hits.size(); ++i) {
            const SearchHit& hit = delivered.hits[i];
            SCOPED_TRACE(describe(hit));
            EXPECT_EQ(hit.page, page);
            // The index in the list equals the occurrence only because all the hits of a case are
            // on one page; occurrences start again at 0 on the next page.
            EXPECT_EQ(hit.occurrence, i);
            EXPECT_EQ(hit.context.toStdString(), item.expected[i].first.toStdString());
            EXPECT_EQ(wordIn(hit).toStdString(), item.expected[i].second.toStdString());
        }
        // Two hits on one line: each points at its own occurrence.
        if (delivered.hits.size() == 2) {
            // Both contexts are the same text, so only wordStart tells the hits apart: for "burung
            // makan dan burung ..." it is 0 for the first and 17 for the second.
            EXPECT_LT(delivered.hits[0].wordStart, delivered.hits[1].wordStart);
        }
    }
}

TEST(SearchHitList, ALongLineIsCutAroundTheWordBetweenWordsAndMarkedAtBothEnds) {
    const int pages = static_cast<int>(contextCases().size()) + 1;
    const auto texts = textsOf(contextBook().bytes(), pages);
    const Delivered delivered = listToTheEnd(texts, QStringLiteral("gajah"));
    ASSERT_EQ(delivered.hits.size(), 1);
    const SearchHit& hit = delivered.hits.front();
    SCOPED_TRACE(describe(hit));
    EXPECT_EQ(hit.page, pages - 1);
    EXPECT_EQ(wordIn(hit), QStringLiteral("gajah"));
    ASSERT_TRUE(hit.context.startsWith(kEllipsis));
    ASSERT_TRUE(hit.context.endsWith(kEllipsis));
    // The limit applies to the text between the marks; the two ellipses come on top. The lower
    // bound below catches a cut that leaves too little around the word.
    EXPECT_LE(hit.context.size(), kHitContextChars + 2);
    EXPECT_GE(hit.context.size(), kHitContextChars / 2);
    // Whole words of the line between the marks, the word near the middle.
    const QString inner = hit.context.mid(1, hit.context.size() - 2);
    // The added spaces prove that the cuts fall between words: a context starting at "ersama
    // gajah" would have a "b" before it in the line, not a space, and would not be found.
    EXPECT_TRUE(kLongLine.contains(QLatin1Char(' ') + inner + QLatin1Char(' ')));
    const int middle = static_cast<int>(hit.context.size()) / 2;
    // Compares the middle of the word with the middle of the context. Under 15 characters of
    // difference leaves room for moving a cut to the nearest gap between words.
    EXPECT_LT(std::abs(hit.wordStart + hit.wordLength / 2 - middle), 15);
}

// Body text: every hit of a common word, page after page, as findWholeWords finds them.
TEST(SearchHitList, TheHitsOfACommonWordAreEveryWholeWordOfEveryPageInPageOrder) {
    constexpr int kPages = 12;
    const QByteArray bytes = bodyTextBook({.pages = kPages});
    const auto texts = textsOf(bytes, kPages);
    // Upper case on purpose: the hits below must read "buku", as the page has it, so the search
    // has to ignore case and hand back the page's own spelling.
    const QString word = QStringLiteral("BUKU");
    const Delivered delivered = listToTheEnd(texts, word);
    const QStringList reference = libraryTexts(bytes);
    ASSERT_EQ(reference.size(), kPages);

    // The expected list is built from texts read in this process, independently of the reader
    // process. Occurrences restart on each page: two hits on page 0 and one on page 1 give (0,0),
    // (0,1), (1,0).
    QVector<std::pair<int, int>> expected;  // page, occurrence
    for (int page = 0; page < kPages; ++page) {
        const auto found = findWholeWords(reference[page], word);
        for (int occurrence = 0; occurrence < found.size(); ++occurrence) {
            expected.append({page, occurrence});
        }
    }
    // More hits than pages means at least one page has two or more. Otherwise every occurrence
    // could be 0 and the order within a page would go untested.
    ASSERT_GT(expected.size(), kPages);  // a common word: several a page
    EXPECT_EQ(delivered.finished, std::optional<int>(static_cast<int>(expected.size())));
    ASSERT_EQ(delivered.hits.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const SearchHit& hit = delivered.hits[i];
        SCOPED_TRACE(describe(hit));
        EXPECT_EQ(std::make_pair(hit.page, hit.occurrence), expected[i]);
        EXPECT_EQ(wordIn(hit), QStringLiteral("buku"));
        // Line breaks and runs of spaces in the page text must come out as single spaces, since
        // the context is shown as one row.
        EXPECT_FALSE(hit.context.contains(QLatin1String("  ")));
        EXPECT_FALSE(hit.context.contains(QLatin1Char('\r')) || hit.context.contains('\n'));
    }
    EXPECT_EQ(delivered.scannedAtBatch.back(), kPages);
    EXPECT_EQ(delivered.pageCount, kPages);
}

// One round of posted events has to be enough, with no waiting for pages. The collector connects
// after construction and still sees the end, so the list can't signal it from its constructor.
TEST(SearchHitList, AnEmptyOrBlankWordListsNothingAndFinishesAtOnce) {
    const auto texts = textsOf(contextBook().bytes(), static_cast<int>(contextCases().size()) + 1);
    for (const QString& word : {QString(), QStringLiteral("   ")}) {
        SearchHitList list(texts, word);
        Delivered delivered(list);
        runPostedEvents();
        EXPECT_EQ(delivered.finished, std::optional<int>(0)) << '"' << word.toStdString() << '"';
        EXPECT_TRUE(delivered.hits.isEmpty());
        EXPECT_TRUE(delivered.scannedAtBatch.empty());
    }
}

TEST(SearchHitList, ABookWhoseTextsCannotBeReadFailsWithTheReason) {
    // The 3 is only what the caller claims; nothing in these bytes confirms it. The list must end
    // with `failed` alone, since a `finished` with 0 would look like a book without the word.
    const auto texts = textsOf(QByteArray("not a PDF at all"), 3);
    const Delivered delivered = listToTheEnd(texts, QStringLiteral("kucing"));
    EXPECT_EQ(delivered.failure,
              std::optional<QString>(QStringLiteral("Teks buku tidak dapat dibaca")));
    EXPECT_FALSE(delivered.finished.has_value());
}

// The test reads some pages itself, as a reader process would, so it decides what is read
// when: pages it holds stay unread.
class HeldPages {
public:
    // Made at once after the texts: the readers start with them.
    HeldPages(PageTexts& texts, QStringList reference)
        : texts_(texts), reference_(std::move(reference)) {
        // Claims every page still free until takePageToRead() returns a negative number. Pages the
        // readers took before this are not held and come in on their own, so the first held page
        // differs from run to run.
        for (int page = texts_.takePageToRead(); page >= 0; page = texts_.takePageToRead()) {
            held_.push_back(page);
        }
    }
    // Hands back what was claimed but never stored, so that it doesn't stay reserved for a reader
    // that will not deliver it. Stored pages have left held_ by then.
    ~HeldPages() {
        for (const int page : held_) {
            texts_.giveBack(page);
        }
    }
    // True if the readers had already taken every page. The tests assert against it, because then
    // nothing would stop the list mid-book.
    bool empty() const { return held_.empty(); }
    // The first page still held: where a list stops.
    int first() const { return held_.empty() ? texts_.pageCount() : held_.front(); }
    // Stores the held pages below `end`.
    void readBelow(int end) {
        // With pages 4 to 59 held, an `end` of 30 stores 4 to 29 and keeps 30 to 59, so first()
        // becomes 30. Order is preserved, which first() needs, as it takes the front for the
        // lowest page.
        std::vector<int> kept;
        for (const int page : held_) {
            if (page < end) {
                texts_.store(page, reference_[page]);
            } else {
                kept.push_back(page);
            }
        }
        held_ = kept;
    }

private:
    // Only a reference: the page texts must outlive this object, whose destructor still calls
    // them. The tests get this by declaring the texts first.
    PageTexts& texts_;
    QStringList reference_;
    std::vector<int> held_;
};

// Long enough that some pages are still free when HeldPages claims them; with only a few, the
// readers might have them all by then.
constexpr int kLongBookPages = 60;

const QByteArray& longBook() {
    static const QByteArray bytes = bodyTextBook({.pages = kLongBookPages});
    return bytes;
}

const QStringList& longBookTexts() {
    // Read once and kept, as going through the whole book in this process takes time that the
    // tests with held pages can't spend after their readers have started.
    static const QStringList texts = libraryTexts(longBook());
    return texts;
}

TEST(SearchHitList, TheListFillsInBatchesAsThePagesAreReadAndNeverReadsAPageItself) {
    // Must come before textsOf(): the first call reads the whole book, and readers started earlier
    // could use that time to take the pages this test wants to hold.
    const QStringList& reference = longBookTexts();
    const auto texts = textsOf(longBook(), kLongBookPages);
    HeldPages held(*texts, reference);
    ASSERT_FALSE(held.empty());

    SearchHitList list(texts, QStringLiteral("dan"));
    Delivered delivered(list);
    // Releases the first half only. The list then stops at page 30, or later if the readers had
    // already taken pages beyond it.
    held.readBelow(kLongBookPages / 2);
    const int stop = held.first();
    ASSERT_LT(stop, kLongBookPages);
    // The number of pages scanned equals the index of the next page to scan: with pages 0 to 29
    // done it is 30, the page still held.
    ASSERT_TRUE(waitUntil([&] { return list.pagesScanned() == stop; }));
    // It waits for the page no reader has handed in, and hurries nothing.
    runPostedEvents();
    EXPECT_FALSE(list.isFinished());
    EXPECT_FALSE(texts->hurried());
    EXPECT_FALSE(texts->ifRead(stop).has_value());
    const auto hitsBeforeTheStop = delivered.hits.size();
    EXPECT_GT(hitsBeforeTheStop, 0);
    for (const SearchHit& hit : delivered.hits) {
        EXPECT_LT(hit.page, stop);
    }

    held.readBelow(kLongBookPages);
    ASSERT_TRUE(waitUntil([&] { return delivered.ended(); }));
    EXPECT_EQ(delivered.finished, std::optional<int>(static_cast<int>(delivered.hits.size())));
    // Strictly more, so the pages released after the stop must have brought hits of their own.
    EXPECT_GT(delivered.hits.size(), hitsBeforeTheStop);
    EXPECT_GE(delivered.scannedAtBatch.size(), 2u);
    // The first batch was sent before the held pages came in, so the list did not save its hits
    // for the end. The order check below allows equal counts, only never a smaller one.
    EXPECT_LE(delivered.scannedAtBatch.front(), stop);
    EXPECT_EQ(delivered.scannedAtBatch.back(), kLongBookPages);
    EXPECT_TRUE(std::is_sorted(delivered.scannedAtBatch.begin(), delivered.scannedAtBatch.end()));
}

TEST(SearchHitList, BatchesComeNoOftenerThanTheirInterval) {
    // Every page read before the list starts: a flood if each page were delivered on its own.
    const auto texts = textsOf(longBook(), kLongBookPages);
    // Waits for each page in turn, so the list finds all sixty texts ready and only its own
    // interval can slow the batches.
    for (int page = 0; page < kLongBookPages; ++page) {
        ASSERT_TRUE(texts->waitFor(page, nullptr).has_value());
    }
    const Delivered delivered = listToTheEnd(texts, QStringLiteral("yang"));
    ASSERT_TRUE(delivered.finished.has_value());
    ASSERT_FALSE(delivered.batchTimes.empty());
    // All but the last, which the end brings at once.
    const auto interval = SearchHitList::kBatchEvery.count();
    // Skips the gap before the last batch: of four batches, only the gaps 0-1 and 1-2 are checked.
    // With fewer than three batches nothing is checked here, and the count below is what remains.
    for (std::size_t i = 1; i + 1 < delivered.batchTimes.size(); ++i) {
        EXPECT_GE(delivered.batchTimes[i] - delivered.batchTimes[i - 1], interval * 9 / 10) << i;
    }
    EXPECT_LT(delivered.batchTimes.size(), static_cast<std::size_t>(kLongBookPages));
}

TEST(SearchHitList, DestroyedWhileWaitingForAPageItReturnsAndLeavesNothingQueued) {
    const QStringList& reference = longBookTexts();
    const auto texts = textsOf(longBook(), kLongBookPages);
    HeldPages held(*texts, reference);
    ASSERT_FALSE(held.empty());
    // Pages up to the first held one read, so the list is mid-book when it waits.
    held.readBelow(held.first() + 1);
    const int stop = held.first();
    ASSERT_LT(stop, kLongBookPages);
    {
        // The inner block destroys the list while the texts and the held pages still exist, so no
        // page can arrive to end the wait for it.
        SearchHitList list(texts, QStringLiteral("itu"));
        ASSERT_TRUE(waitUntil([&] { return list.pagesScanned() == stop; }));
        EXPECT_FALSE(list.isFinished());
        // Leaves while its worker waits for the page held back: a wait that ignored the stop
        // would hang here.
    }
    // Still unread after the list is gone, so its worker left because of the stop and not because
    // the page came in.
    EXPECT_FALSE(texts->ifRead(stop).has_value());
}

// The view ---------------------------------------------------------------------------------

SearchHit hitAt(int page, int occurrence, const QString& context, const QString& word) {
    // The word must occur in the context exactly as written, capitals included; otherwise indexOf
    // gives -1 and the hit has no valid word position.
    const auto at = static_cast<int>(context.indexOf(word));
    return {page, occurrence, context, at, static_cast<int>(word.size())};
}

class SearchHitsViewTest : public ::testing::Test {
protected:
    // The click test needs real row positions, which exist only once the view is laid out and on
    // screen. If the window is never exposed, the ASSERT keeps the test body from running.
    void SetUp() override {
        view.resize(320, 400);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    QListView& list() { return *view.list(); }
    // Looked up anew on each use, because start() and append() change the rows and a stored index
    // could go stale.
    QModelIndex row(int number) { return list().model()->index(number, 0); }

    SearchHitsView view;
};

TEST_F(SearchHitsViewTest, RowsAndCountFollowTheBatchesAndTheEnd) {
    EXPECT_EQ(view.accessibleName(), QStringLiteral("Hasil Pencarian"));
    EXPECT_EQ(list().accessibleName(), QStringLiteral("Hasil Pencarian"));
    view.start(QStringLiteral("kucing"));
    EXPECT_EQ(view.countText(), QStringLiteral("Mencari\u2026"));
    view.append({hitAt(2, 0, QStringLiteral("seekor kucing tidur"), QStringLiteral("kucing")),
                 hitAt(2, 1, QStringLiteral("kucing lagi"), QStringLiteral("kucing"))},
                3, 10);
    EXPECT_EQ(view.hitCount(), 2);
    EXPECT_EQ(view.countText(), QStringLiteral("2 hasil (halaman 3/10 dibaca)"));
    // A batch without hits adds no row and only moves the progress on, as happens when pages were
    // scanned but lack the word.
    view.append({}, 7, 10);
    view.append({hitAt(8, 0, QStringLiteral("Kucing itu"), QStringLiteral("Kucing"))}, 10, 10);
    EXPECT_EQ(view.countText(), QStringLiteral("3 hasil (halaman 10/10 dibaca)"));
    view.finish(3);
    EXPECT_EQ(view.countText(), QStringLiteral("3 hasil"));
    ASSERT_EQ(view.hitCount(), 3);
    EXPECT_EQ(view.hit(2).page, 8);
    // Pages are stored from 0 and shown from 1, so page 2 reads "hal. 3". The space after the
    // number keeps "hal. 30" from matching.
    EXPECT_TRUE(row(0).data().toString().startsWith(QStringLiteral("hal. 3 ")));
    EXPECT_TRUE(row(2).data().toString().startsWith(QStringLiteral("hal. 9 ")));

    view.start(QStringLiteral("anjing"));
    EXPECT_EQ(view.hitCount(), 0);
    EXPECT_EQ(list().model()->rowCount(), 0);
    // With no hits, the text names the word given to start(), so the view has to remember it until
    // the end.
    view.finish(0);
    EXPECT_EQ(view.countText(), QStringLiteral("Tidak ada hasil untuk \u00abanjing\u00bb"));

    view.append({hitAt(0, 0, QStringLiteral("anjing"), QStringLiteral("anjing"))}, 1, 1);
    view.clear();
    EXPECT_EQ(view.hitCount(), 0);
    EXPECT_TRUE(view.countText().isEmpty());
    // isHidden() tells whether the label itself was hidden, whereas isVisible() would also depend
    // on its parents.
    EXPECT_TRUE(view.findChild<QLabel*>(QStringLiteral("lblSearchHitCount"))->isHidden());

    view.start(QStringLiteral("x"));
    view.fail(QStringLiteral("Teks buku tidak dapat dibaca"));
    EXPECT_EQ(view.countText(), QStringLiteral("Teks buku tidak dapat dibaca"));
}

TEST_F(SearchHitsViewTest, AClickOrEnterOnARowChoosesItsPageAndOccurrence) {
    view.start(QStringLiteral("kucing"));
    QVector<SearchHit> batch;
    for (int i = 0; i < 30; ++i) {
        // Three hits a page: row 4 is page 4 / 3 = 1, occurrence 4 % 3 = 1, and row 8 is page 2,
        // occurrence 2, the values checked below.
        batch.append(
            hitAt(i / 3, i % 3, QStringLiteral("ada kucing di sini"), QStringLiteral("kucing")));
    }
    view.append(batch, 10, 10);
    QSignalSpy chosen(&view, &SearchHitsView::hitChosen);
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, list().visualRect(row(4)).center());
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toInt(), 1);
    EXPECT_EQ(chosen.at(0).at(1).toInt(), 1);

    list().setFocus();
    // Moving the current row must not choose it: the count goes from 1 to 2 over this line and the
    // key press together, so only Return may emit.
    list().setCurrentIndex(row(8));
    QTest::keyClick(&list(), Qt::Key_Return);
    ASSERT_EQ(chosen.size(), 2);
    EXPECT_EQ(chosen.at(1).at(0).toInt(), 2);
    EXPECT_EQ(chosen.at(1).at(1).toInt(), 2);

    // A click below the last row chooses nothing.
    view.start(QStringLiteral("kucing"));
    // A single row leaves the lower part of the list empty; with all thirty, the click near the
    // bottom edge could land on a row.
    view.append(batch.mid(0, 1), 1, 10);
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {},
                      list().viewport()->rect().bottomLeft() + QPoint(10, -10));
    EXPECT_EQ(chosen.size(), 2);
}

// A page on which every reader ended is given up on: the list counts it apart, and the view
// never says there is no hit while a page could not be read.
TEST_F(SearchHitsViewTest, APageNoReaderCouldReadIsCountedApartNotAsOneWithoutTheWord) {
    const FixturePdf book = faultyBook(QStringLiteral("mati"));
    const auto texts = std::make_shared<PageTexts>(book.bytes(), kFaultyBookPages, faultyReader());
    struct Case {
        const char* word;
        int hits;
        const char* count;
    };
    // The first word is on a page that can be read, the second on none, and both lists report the
    // same unread page. The second list shares the texts, so it meets a page already given up.
    for (const Case& c : {Case{"kucing", 1, "1 hasil (1 halaman tidak dapat dibaca)"},
                          Case{"harimau", 0, "0 hasil (1 halaman tidak dapat dibaca)"}}) {
        SCOPED_TRACE(c.word);
        SearchHitList hits(texts, QString::fromLatin1(c.word));
        const Delivered delivered(hits);
        // start() comes before the connections and clears the previous case's rows; no events run
        // in between, so the view misses no batch.
        view.start(hits.word());
        QObject::connect(&hits, &SearchHitList::hitsFound, &view, &SearchHitsView::append);
        QObject::connect(&hits, &SearchHitList::finished, &view, &SearchHitsView::finish);
        ASSERT_TRUE(waitUntil([&] { return hits.isFinished(); }, std::chrono::seconds(60)));
        EXPECT_EQ(delivered.finished, std::optional<int>(c.hits));
        EXPECT_EQ(delivered.unreadPages, 1);
        EXPECT_EQ(hits.unreadPages(), 1);
        EXPECT_EQ(view.countText().toStdString(), c.count);
    }
    EXPECT_TRUE(texts->unread(kFaultyPage));
}

// A real list feeding the view, as the panel wires them.
TEST_F(SearchHitsViewTest, AListFeedingTheViewShowsEveryHit) {
    const auto texts = textsOf(longBook(), kLongBookPages);
    SearchHitList hits(texts, QStringLiteral("desa"));
    view.start(hits.word());
    QObject::connect(&hits, &SearchHitList::hitsFound, &view, &SearchHitsView::append);
    QObject::connect(&hits, &SearchHitList::finished, &view, &SearchHitsView::finish);
    ASSERT_TRUE(waitUntil([&] { return hits.isFinished(); }, std::chrono::seconds(60)));
    // More hits than pages, so the view had to gather them over many pages; the bare "%1 hasil"
    // below also shows that no page was left unread.
    EXPECT_GT(view.hitCount(), kLongBookPages);
    EXPECT_EQ(view.hitCount(), hits.hitCount());
    EXPECT_EQ(view.countText(), QStringLiteral("%1 hasil").arg(hits.hitCount()));
}

}  // namespace
}  // namespace library::testing
