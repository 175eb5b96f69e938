// The PDF view on real PDFs written by QPdfWriter, offscreen: pages, scale modes, text positions,
// selection by dragging, keyword marks, auto page change, the pointer and key signals, and the
// paint order.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QPdfDocument>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <memory>

#include "reader/pageview/PdfView.h"
#include "tests/reader/PdfFixture.h"
#include "tests/support/EventLoop.h"

// Readable failures.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace library::testing {
namespace {

// How far the text rectangles may stray from the box a word was drawn in: glyph ink sits inside
// the advance and between ascent and descent, give or take the side bearings.
constexpr double kToleranceInPoints = 1.5;

// Each test starts with its own shown view of 640 x 480 pixels, on page 0 of the book at 100
// percent. There the page is 560 x 793 pixels, so it scrolls down but not across; several tests
// lean on exactly that.
class PdfViewTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the bodies may take a loaded and
    // exposed view for granted.
    void SetUp() override {
        view = std::make_unique<PdfView>();
        view->resize(640, 480);
        ASSERT_TRUE(view->load(bookFixture().bytes()));
        view->setScaleMode(PdfView::ScaleMode::Zoom, 100);
        view->show();
        // The window has to be up first: a scroll bar inside a hidden view reports itself as not
        // visible, whatever the layout decided.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    // Finds hidden bars as well, since findChildren does not look at visibility. Callers use the
    // result without a null check, so the view must own a bar for each direction even while it
    // shows none.
    QScrollBar* bar(Qt::Orientation orientation) const {
        for (QScrollBar* found : view->findChildren<QScrollBar*>()) {
            if (found->orientation() == orientation) {
                return found;
            }
        }
        return nullptr;
    }

    // The character range of the first occurrence of the word in the displayed page's text.
    TextSelection rangeOf(const QString& word) const {
        // The search is case-sensitive and knows nothing of word limits: on page 0 "pertama" gives
        // {5, 7}, while "buku" would give 17, inside "bukunya". A missing word fails the test but
        // still returns a range starting at -1.
        const int at = static_cast<int>(view->pageText(view->pageIndex()).indexOf(word));
        EXPECT_GE(at, 0) << word.toStdString();
        return {at, static_cast<int>(word.size())};
    }

    // Works only for a word that stands on one line. ASSERT needs a void function, so the count is
    // merely expected and the empty case is answered with an empty rectangle.
    QRect deviceRectOf(const QString& word) const {
        const TextSelection range = rangeOf(word);
        const QVector<PageRect> rects = view->textRects(range.start, range.length);
        EXPECT_EQ(rects.size(), 1) << word.toStdString();
        return rects.isEmpty() ? QRect() : view->pageToDevice(rects.front());
    }

    // The angle is in eighths of a degree: 120 is one notch up, -120 one notch down. sendEvent
    // delivers before it returns, so callers can check the scroll position or page right after.
    void wheel(int angle) {
        const QPointF at(view->width() / 2.0, view->height() / 2.0);
        QWheelEvent event(at, view->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.get(), &event);
    }

    // Points are in widget coordinates. The stop halfway makes the selection pass through an
    // intermediate state, so the last move has to replace it and not just start it.
    void drag(QPoint from, QPoint to) {
        QTest::mousePress(view.get(), Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(view.get(), (from + to) / 2);
        QTest::mouseMove(view.get(), to);
        QTest::mouseRelease(view.get(), Qt::LeftButton, Qt::NoModifier, to);
    }

    // Held by pointer because one test destroys the view and puts a new one in its place halfway
    // through.
    std::unique_ptr<PdfView> view;
};

// Page coordinates grow upwards from the bottom edge, so top is the larger number and the two
// vertical checks run opposite to those for left and right. The tolerance allows straying
// outwards; the last two checks set a minimum size.
void expectWithin(const PageRect& rect, const PageRect& box, const std::string& what) {
    EXPECT_GE(rect.left, box.left - kToleranceInPoints) << what;
    EXPECT_LE(rect.right, box.right + kToleranceInPoints) << what;
    EXPECT_LE(rect.top, box.top + kToleranceInPoints) << what;
    EXPECT_GE(rect.bottom, box.bottom - kToleranceInPoints) << what;
    // And covers the word, not a letter of it.
    EXPECT_GE(rect.right - rect.left, 0.8 * (box.right - box.left)) << what;
    // Height asks for less than width does, because letters without tall strokes leave much of the
    // space between ascent and descent empty.
    EXPECT_GE(rect.top - rect.bottom, 0.4 * (box.top - box.bottom)) << what;
}

TEST_F(PdfViewTest, LoadsTheBytesAndShowsPageZero) {
    EXPECT_EQ(view->pageCount(), 4);
    EXPECT_EQ(view->pageIndex(), 0);
    EXPECT_EQ(view->documentBytes(), bookFixture().bytes());
    // A line break counts as two characters, \r\n, which matters for every offset behind the first
    // line.
    EXPECT_TRUE(view->pageText(0).startsWith(QStringLiteral("Buku pertama dan bukunya\r\nada")));
    // "Halaman " takes characters 0 to 7, so "lebar" is the five from 8 on.
    EXPECT_EQ(view->pageText(1, 8, 5), QStringLiteral("lebar"));
    EXPECT_EQ(view->charCount(3), QStringLiteral("Halaman akhir").size());
    // Page 4 is one past the last index; asking for it yields empty text.
    EXPECT_TRUE(view->pageText(4).isEmpty());

    // A failed load must not leave the earlier book showing: the view ends up with no pages at
    // all.
    EXPECT_FALSE(view->load(QByteArray("%PDF-1.4 not really")));
    EXPECT_EQ(view->pageCount(), 0);
    EXPECT_TRUE(view->pageRect().isEmpty());
    // Painting has to cope with there being no document, here after a failed load and below after
    // a close.
    view->repaintNow();

    // Loading again also proves that the failed attempt left the view usable.
    ASSERT_TRUE(view->load(bookFixture().bytes()));
    view->closeDocument();
    EXPECT_EQ(view->pageCount(), 0);
    EXPECT_TRUE(view->documentBytes().isEmpty());
    view->repaintNow();
}

TEST_F(PdfViewTest, PageIndexClampsClearsTheSelectionAndSignalsOnlyAChange) {
    QSignalSpy changes(view.get(), &PdfView::pageChanged);
    struct Step {
        int set;
        int shown;
        bool signalled;
    };
    // The steps build on each other: each starts on the page the one before left. 99 is held to
    // the last index 3 and -5 to 0, while the repeated 2 and 0 ask for the page already shown.
    const Step steps[] = {{2, 2, true}, {2, 2, false}, {99, 3, true}, {-5, 0, true}, {0, 0, false}};
    for (const Step& step : steps) {
        // Selecting anew in each step shows that the selection goes even when the page stays the
        // same and no signal is sent.
        view->selectText(0, 4);
        ASSERT_EQ(view->selection().length, 4);
        changes.clear();
        view->setPageIndex(step.set);
        EXPECT_EQ(view->pageIndex(), step.shown) << step.set;
        EXPECT_EQ(view->selection(), TextSelection{}) << step.set;
        ASSERT_EQ(changes.size(), step.signalled ? 1 : 0) << step.set;
        if (step.signalled) {
            // The signal carries the page really shown, 3 and not 99.
            EXPECT_EQ(changes.front().front().toInt(), step.shown);
        }
    }
}

TEST_F(PdfViewTest, ScaleModes) {
    const int barExtent =
        view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view.get());
    // Evaluated anew at each use, because a change of mode or page can show or hide the vertical
    // bar, and that bar takes its width from the page.
    const auto viewportWidth = [&] {
        return view->width() - (bar(Qt::Vertical)->isVisible() ? barExtent : 0);
    };
    // Page 0 is 420 x 595 points.
    view->setScaleMode(PdfView::ScaleMode::Zoom, 100);
    // A point is 1/72 inch and 100 percent means 96 pixels per inch, so 420 points become 560
    // pixels and 595 become 793.33, rounded to 793.
    EXPECT_DOUBLE_EQ(view->scale(), 96.0 / 72);
    EXPECT_EQ(view->pageRect().size(), QSize(560, 793));
    EXPECT_TRUE(bar(Qt::Vertical)->isVisible());

    view->setScaleMode(PdfView::ScaleMode::Zoom, 200);
    EXPECT_DOUBLE_EQ(view->scale(), 2 * 96.0 / 72);
    // Sizes are rounded from the points, not doubled from the 100 percent size: 595 x 8/3 is
    // 1586.67, hence 1587 and not 2 x 793 = 1586.
    EXPECT_EQ(view->pageRect().size(), QSize(1120, 1587));
    EXPECT_TRUE(bar(Qt::Horizontal)->isVisible());

    view->setScaleMode(PdfView::ScaleMode::FitWidth);
    EXPECT_EQ(view->pageRect().left(), 0);
    // At this width the portrait page is far taller than the view, so the vertical bar shows and
    // the page gets what is left beside it.
    EXPECT_EQ(view->pageRect().width(), viewportWidth());
    EXPECT_FALSE(bar(Qt::Horizontal)->isVisible());

    view->setScaleMode(PdfView::ScaleMode::FitPage);
    // Height is the limit here: 480 / 595 is about 0.81, which makes the page some 339 pixels wide
    // and leaves room on both sides.
    EXPECT_EQ(view->pageRect().height(), view->height());
    EXPECT_TRUE(view->rect().contains(view->pageRect()));
    EXPECT_FALSE(bar(Qt::Vertical)->isVisible());
    // Centred across.
    EXPECT_LE(std::abs(view->pageRect().center().x() - view->rect().center().x()), 1);

    // The landscape page 1 (600 x 400 points) meets the width first.
    view->setPageIndex(1);
    // At 640 / 600 the page is about 427 pixels high, under the 480 available, so width decides
    // and no bar is needed.
    EXPECT_EQ(view->pageRect().width(), view->width());
    EXPECT_DOUBLE_EQ(view->scale(), 640.0 / 600);
    view->setScaleMode(PdfView::ScaleMode::FitWidth);
    EXPECT_EQ(view->pageRect().width(), viewportWidth());

    // Each view keeps its own scale.
    PdfView other;
    // The second view changes its mode while the first is alive; state shared between views would
    // show up in the first one's mode.
    other.resize(640, 480);
    ASSERT_TRUE(other.load(bookFixture().bytes()));
    other.setScaleMode(PdfView::ScaleMode::Zoom, 200);
    EXPECT_EQ(view->scaleMode(), PdfView::ScaleMode::FitWidth);
    EXPECT_EQ(other.zoomPercent(), 200);
}

TEST_F(PdfViewTest, PageRectAndMappingFollowTheScrollPosition) {
    // At 200 percent the page is 1120 x 1587 pixels and overflows both ways, so both bars have the
    // range for the values set next.
    view->setScaleMode(PdfView::ScaleMode::Zoom, 200);
    bar(Qt::Vertical)->setValue(300);
    bar(Qt::Horizontal)->setValue(100);
    const QRect page = view->pageRect();
    // Scrolling moves the page rectangle up and left by the bar values, which count in pixels.
    EXPECT_EQ(page.topLeft(), QPoint(-100, -300));
    // The device's top left is the page's upper edge, and with y growing upwards that is 595, not
    // 0.
    EXPECT_EQ(view->deviceToPage(page.topLeft()), QPointF(0, 595));
    // Built from the size because QRect::bottomRight() lies one pixel short of the true edge. The
    // half point of leeway covers the rounding of the page size to whole pixels.
    const QPointF farCorner =
        view->deviceToPage(page.topLeft() + QPoint(page.width(), page.height()));
    EXPECT_NEAR(farCorner.x(), 420, 0.5);
    EXPECT_NEAR(farCorner.y(), 0, 0.5);
    const QPointF inside(123.4, 456.7);
    const QPointF back = view->deviceToPage(view->pageToDevice(inside));
    // pageToDevice lands on a whole pixel, so a round trip may lose up to half a pixel.
    // Multiplying by the scale turns the error from points into pixels.
    EXPECT_LE(std::abs(back.x() - inside.x()) * view->scale(), 0.5);
    EXPECT_LE(std::abs(back.y() - inside.y()) * view->scale(), 0.5);
    const QRect device = deviceRect(10, 20, 200, 120);
    // Starting from whole pixels, the round trip must be exact.
    EXPECT_EQ(view->pageToDevice(view->deviceToPage(device)), device);
}

TEST_F(PdfViewTest, TextRectsLieWhereTheWordsWereDrawn) {
    const FixturePdf& pdf = bookFixture();
    struct Case {
        int page;
        int line;
        QString word;
    };
    const Case cases[] = {{0, 0, "pertama"},
                          {0, 2, "\u00e9cole"},
                          {0, 3, "halaman"},
                          {1, 0, "penanda"},
                          {2, 1, "ujung"}};
    for (const Case& c : cases) {
        // The expected box is in points and the same for both zooms, so a rectangle that depended
        // on the scale would fail at one of them.
        for (const int zoom : {100, 200}) {
            view->setPageIndex(c.page);
            view->setScaleMode(PdfView::ScaleMode::Zoom, zoom);
            const TextSelection range = rangeOf(c.word);
            const QVector<PageRect> rects = view->textRects(range.start, range.length);
            ASSERT_EQ(rects.size(), 1) << c.word.toStdString();
            expectWithin(rects.front(), pdf.wordBox(c.page, c.line, c.word), c.word.toStdString());
            // Device and back lands on the same text.
            EXPECT_EQ(view->textInRect(view->pageToDevice(rects.front())), c.word)
                << c.word.toStdString();
        }
    }
}

TEST_F(PdfViewTest, TextRectsOfARangeAreOneRectanglePerLineInReadingOrder) {
    const QString page = view->pageText(0);
    // The range runs from 13 up to 35: "dan bukunya", the two characters of the line break, then
    // "ada BUKU " with its trailing space, 22 characters in all.
    const int from = static_cast<int>(page.indexOf(QStringLiteral("dan")));
    const int to = static_cast<int>(page.indexOf(QStringLiteral("lain")));
    const QVector<PageRect> rects = view->textRects(from, to - from);
    ASSERT_EQ(rects.size(), 2);
    expectWithin(rects[0], bookFixture().wordBox(0, 0, "dan bukunya"), "first line");
    expectWithin(rects[1], bookFixture().wordBox(0, 1, "ada BUKU"), "second line");
    // The first line lies higher on the page, so even its lower edge has the larger y.
    EXPECT_GT(rects[0].bottom, rects[1].top);
    // The reader's copy: each line back to device and its text, joined.
    QStringList lines;
    for (const PageRect& rect : rects) {
        lines << view->textInRect(view->pageToDevice(rect));
    }
    // The break yields no rectangle of its own, and the space after "BUKU" is not part of the text
    // read back.
    EXPECT_EQ(lines, (QStringList{"dan bukunya", "ada BUKU"}));
    EXPECT_TRUE(view->textRects(from, 0).isEmpty());
    EXPECT_EQ(view->textInRect(deviceRect(0, 0, 20, 20)), QString());
}

TEST_F(PdfViewTest, DraggingAcrossAWordSelectsIt) {
    view->setAllowUserTextSelection(true);
    const QRect word = deviceRectOf("pertama");
    const int middle = word.center().y();
    // Two pixels inside each edge, so that the press falls on the first letter and the release on
    // the last.
    drag({word.left() + 2, middle}, {word.left() + word.width() - 2, middle});
    EXPECT_EQ(view->selection(), rangeOf("pertama"));

    // Backwards over two lines: from "BUKU" on the second line up to "dan" on the first.
    const QRect later = deviceRectOf("BUKU");
    const QRect earlier = deviceRectOf("dan");
    drag({later.left() + later.width() - 2, later.center().y()},
         {earlier.left() + 2, earlier.center().y()});
    const TextSelection both = view->selection();
    // A backward drag still yields a range with the lower index as its start and a positive
    // length.
    EXPECT_EQ(both.start, rangeOf("dan").start);
    EXPECT_EQ(view->pageText(0, both.start, both.length),
              QStringLiteral("dan bukunya\r\nada BUKU"));

    // A press far from text selects nothing, and clears what was selected.
    drag({5, 5}, {word.left() + word.width() - 2, middle});
    EXPECT_EQ(view->selection(), TextSelection{});

    // Not allowed: a drag selects nothing.
    view->setAllowUserTextSelection(false);
    drag({word.left() + 2, middle}, {word.left() + word.width() - 2, middle});
    EXPECT_EQ(view->selection(), TextSelection{});

    // The programmatic selection clamps to the page.
    view->selectText(view->charCount(0) - 3, 50);
    EXPECT_EQ(view->selection(), (TextSelection{view->charCount(0) - 3, 3}));
    view->selectText(-4, 0);
    EXPECT_EQ(view->selection(), TextSelection{});
}

TEST_F(PdfViewTest, HighlightMarksExactlyTheWholeWordOccurrences) {
    const QString page = view->pageText(0);
    // "Buku", "BUKU" and "buku" stand as words; "bukunya" holds the letters but is not one.
    view->highlightText(QStringLiteral("buku"));
    QVector<PageRect> expected;
    // The blank and the full stop keep these searches off "bukunya"; only the four letters go into
    // the expected rectangles. They are listed in reading order, and the comparison depends on
    // order.
    for (const qsizetype at :
         {page.indexOf("Buku "), page.indexOf("BUKU"), page.indexOf("buku.")}) {
        expected += view->textRects(static_cast<int>(at), 4);
    }
    EXPECT_EQ(view->highlightRects(), expected);
    const PageRect longer = view->textRects(static_cast<int>(page.indexOf("bukunya")), 7).front();
    for (const PageRect& mark : view->highlightRects()) {
        // A mark is clear of "bukunya" when it lies to one side or wholly below. The last
        // condition is needed for the second line, where "BUKU" may share the same horizontal
        // stretch.
        EXPECT_TRUE(mark.right <= longer.left || mark.left >= longer.right ||
                    mark.top < longer.bottom)
            << "a mark inside \"bukunya\"";
    }

    // Unicode case: the capital finds the small letter.
    view->highlightText(QStringLiteral("\u00c9COLE"));
    // The range is looked up in small letters because rangeOf is case-sensitive. The accented
    // letter is a single character, so the word has length 5.
    EXPECT_EQ(view->highlightRects(), view->textRects(rangeOf("\u00e9cole").start, 5));

    // The beginning of "kota" is not a whole word either.
    view->highlightText(QStringLiteral("kot"));
    EXPECT_TRUE(view->highlightRects().isEmpty());

    view->highlightText(QStringLiteral("buku"));
    view->clearHighlight();
    EXPECT_TRUE(view->highlightRects().isEmpty());

    view->highlightText(QStringLiteral("buku"));
    // Page 1 does not contain the word, so a rectangle here could only be left over from page 0.
    view->setPageIndex(1);
    EXPECT_TRUE(view->highlightRects().isEmpty());
}

TEST_F(PdfViewTest, WheelPastTheBottomTurnsToTheNextPageFromItsTop) {
    view->setAutoPageChange(true);
    QScrollBar* vertical = bar(Qt::Vertical);
    // Without a scroll range the first notch would already be past the bottom, and the loop would
    // prove nothing about scrolling first.
    ASSERT_GT(vertical->maximum(), 0);
    QSignalSpy changes(view.get(), &PdfView::pageChanged);
    int notches = 0;
    // The cap ends the loop if the page never turns; the assertion after it then reports the
    // failure.
    while (view->pageIndex() == 0 && notches < 100) {
        // Read before the notch, since a turn changes both the value and the range of the bar.
        const bool atBottom = vertical->value() == vertical->maximum();
        wheel(-120);
        ++notches;
        // The page turns on the notch after the bottom was reached, not before.
        EXPECT_EQ(view->pageIndex() == 1, atBottom) << notches;
    }
    ASSERT_EQ(view->pageIndex(), 1);
    EXPECT_GT(notches, 2);
    // Page 1 is about 533 pixels high at this zoom and can scroll too, so 0 really means its top
    // and is not the only possible value.
    EXPECT_EQ(vertical->value(), 0);
    ASSERT_EQ(changes.size(), 1);

    // Up at the top: the previous page, shown from its bottom.
    wheel(120);
    EXPECT_EQ(view->pageIndex(), 0);
    // The maximum is read again because page 0 has a different range from the page just left.
    EXPECT_EQ(vertical->value(), vertical->maximum());
    // Up within the page scrolls.
    wheel(120);
    EXPECT_EQ(view->pageIndex(), 0);
    EXPECT_LT(vertical->value(), vertical->maximum());

    // Up on page 0 at the top stays.
    vertical->setValue(0);
    wheel(120);
    EXPECT_EQ(view->pageIndex(), 0);
}

TEST_F(PdfViewTest, WithoutAutoPageChangeTheWheelOnlyScrolls) {
    view->setAutoPageChange(false);
    QScrollBar* vertical = bar(Qt::Vertical);
    // The way to the bottom is only about 313 pixels, so notches keep coming after it was reached,
    // and none of them may turn the page.
    for (int i = 0; i < 40; ++i) {
        wheel(-120);
    }
    EXPECT_EQ(view->pageIndex(), 0);
    EXPECT_EQ(vertical->value(), vertical->maximum());
    // A page that fits has nothing to scroll, and stays too.
    view->setScaleMode(PdfView::ScaleMode::FitPage);
    // With the whole page in view the range is empty and top and bottom coincide; the next notch
    // down turns the page only once the setting is on.
    wheel(-120);
    EXPECT_EQ(view->pageIndex(), 0);
    view->setAutoPageChange(true);
    wheel(-120);
    EXPECT_EQ(view->pageIndex(), 1);
}

TEST_F(PdfViewTest, PushingTheScrollBarPastItsEndTurnsThePage) {
    view->setAutoPageChange(true);
    QScrollBar* vertical = bar(Qt::Vertical);
    // A step that still has room scrolls and must not turn the page.
    vertical->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(view->pageIndex(), 0);
    vertical->setValue(vertical->maximum());
    // At the maximum the bar's value cannot rise, so there is no upward value change to react to;
    // the turn has to follow from the action itself.
    vertical->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(view->pageIndex(), 1);
    EXPECT_EQ(vertical->value(), 0);
    vertical->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(view->pageIndex(), 0);
    // Stepping back shows the previous page from its bottom, as the wheel does.
    EXPECT_EQ(vertical->value(), vertical->maximum());
}

// What each signal saw, with the selection at that moment.
struct Recorder {
    // A pointer entry holds name, button, modifiers, buttons held, position and selection length,
    // with enums as numbers, so a whole sequence can be compared as text.
    QStringList events;
    // The connections name no receiver object and capture this, so they do not end with the
    // recorder. The view must send none of these signals once the recorder is gone.
    explicit Recorder(PdfView& view) {
        // Makes one slot per signal, differing only in the name. The selection is read when the
        // slot runs, which is what reveals whether the view updated it before or after signalling.
        const auto pointer = [this, &view](const char* name) {
            return [this, &view, name](Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                                       Qt::MouseButtons held, int x, int y) {
                events << QStringLiteral("%1 %2 %3 %4 %5,%6 sel=%7")
                              .arg(name)
                              .arg(int(button))
                              .arg(int(modifiers))
                              .arg(int(held))
                              .arg(x)
                              .arg(y)
                              .arg(view.selection().length);
            };
        };
        QObject::connect(&view, &PdfView::mouseDown, pointer("down"));
        QObject::connect(&view, &PdfView::mouseMove, pointer("move"));
        QObject::connect(&view, &PdfView::mouseUp, pointer("up"));
        QObject::connect(&view, &PdfView::clicked, [this] { events << "click"; });
        QObject::connect(&view, &PdfView::doubleClicked, [this] { events << "double"; });
        QObject::connect(&view, &PdfView::keyUp, [this](int key, Qt::KeyboardModifiers modifiers) {
            events << QStringLiteral("key %1 %2").arg(key).arg(int(modifiers));
        });
    }
};

TEST_F(PdfViewTest, PointerSignalsComeAfterTheSelectionWasMade) {
    view->setAllowUserTextSelection(true);
    const QRect word = deviceRectOf("pertama");
    const QPoint from(word.left() + 2, word.center().y());
    const QPoint to(word.left() + word.width() - 2, word.center().y());
    // Four characters are selected beforehand, so sel=0 at the press shows that the old selection
    // was already cleared when the signal came.
    view->selectText(0, 4);
    Recorder recorder(*view);
    QTest::mousePress(view.get(), Qt::LeftButton, Qt::ShiftModifier, from);
    QTest::mouseMove(view.get(), to);
    QTest::mouseRelease(view.get(), Qt::LeftButton, Qt::ShiftModifier, to);
    const auto at = [](QPoint p) { return QStringLiteral("%1,%2").arg(p.x()).arg(p.y()); };
    const int left = int(Qt::LeftButton);
    const int shift = int(Qt::ShiftModifier);
    // On the press the held buttons include the one just pressed, hence %1 twice; on the release
    // they are 0. The move names no button and no modifier, since mouseMove passes none, but
    // reports the left one as held. The 7 is the length of "pertama".
    EXPECT_EQ(
        recorder.events,
        (QStringList{QStringLiteral("down %1 %2 %1 %3 sel=0").arg(left).arg(shift).arg(at(from)),
                     QStringLiteral("move 0 0 %1 %2 sel=7").arg(left).arg(at(to)),
                     QStringLiteral("up %1 %2 0 %3 sel=7").arg(left).arg(shift).arg(at(to))}));
}

TEST_F(PdfViewTest, ClickIsAPressAndReleaseWithinTheDragDistance) {
    Recorder recorder(*view);
    const QPoint at(200, 200);
    // One pixel short of the drag distance, and never negative if the platform sets that distance
    // to 0.
    const int near = std::max(0, QApplication::startDragDistance() - 1);
    QTest::mousePress(view.get(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(view.get(), Qt::LeftButton, Qt::NoModifier, at + QPoint(near, 0));
    ASSERT_EQ(recorder.events.size(), 3);
    EXPECT_TRUE(recorder.events[1].startsWith("up"));
    EXPECT_EQ(recorder.events[2], "click");

    recorder.events.clear();
    QTest::mousePress(view.get(), Qt::LeftButton, Qt::NoModifier, at);
    // The pointer goes too far and comes back, so press and release are at the same spot. It is
    // the movement between them that rules out the click.
    QTest::mouseMove(view.get(), at + QPoint(QApplication::startDragDistance() + 5, 0));
    QTest::mouseRelease(view.get(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_FALSE(recorder.events.contains("click")) << recorder.events.join('\n').toStdString();

    // The right button reports down and up, but no click.
    recorder.events.clear();
    QTest::mouseClick(view.get(), Qt::RightButton, Qt::NoModifier, at);
    ASSERT_EQ(recorder.events.size(), 2);
    EXPECT_TRUE(recorder.events[0].startsWith(QStringLiteral("down %1").arg(int(Qt::RightButton))));

    // A double click as the platform delivers it (press, release, double click, release): the
    // double click comes before the second down, and there is no second click.
    recorder.events.clear();
    QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(view.get(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(view.get(), Qt::LeftButton, Qt::NoModifier, at);
    QStringList kinds;
    for (const QString& event : recorder.events) {
        // Keeps only the first word of each entry, as positions and buttons do not matter for the
        // order.
        kinds << event.section(' ', 0, 0);
    }
    EXPECT_EQ(kinds, (QStringList{"down", "up", "click", "double", "down", "up"}));
}

TEST_F(PdfViewTest, PageKeysTurnPagesAndEveryReleaseIsReported) {
    Recorder recorder(*view);
    QSignalSpy changes(view.get(), &PdfView::pageChanged);
    QTest::keyClick(view.get(), Qt::Key_PageDown);
    EXPECT_EQ(view->pageIndex(), 1);
    QTest::keyClick(view.get(), Qt::Key_End);
    EXPECT_EQ(view->pageIndex(), 3);
    // Page 3 is the last, so this key changes nothing and sends no signal.
    QTest::keyClick(view.get(), Qt::Key_PageDown);
    EXPECT_EQ(view->pageIndex(), 3);
    QTest::keyClick(view.get(), Qt::Key_PageUp);
    EXPECT_EQ(view->pageIndex(), 2);
    QTest::keyClick(view.get(), Qt::Key_Home);
    EXPECT_EQ(view->pageIndex(), 0);
    // Five keys but four changes: 0 to 1, 1 to 3, 3 to 2 and 2 to 0.
    EXPECT_EQ(changes.size(), 4);

    recorder.events.clear();
    QTest::keyClick(view.get(), Qt::Key_C, Qt::ControlModifier);
    // The simulated stroke releases C while Ctrl is still down and then Ctrl itself, which gives
    // two reports; the second no longer carries the modifier. 67 is the code of the C key.
    EXPECT_EQ(recorder.events,
              (QStringList{QStringLiteral("key 67 %1").arg(int(Qt::ControlModifier)),
                           QStringLiteral("key %1 0").arg(int(Qt::Key_Control))}));
    // Ctrl with a page key is not the view's.
    QTest::keyClick(view.get(), Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(view->pageIndex(), 0);
}

TEST_F(PdfViewTest, TheNeighboursAreRenderedAheadOfATurn) {
    // The shown page is rendered within the repaint and can be checked at once. The neighbours
    // come later through the event loop, so those checks have to wait.
    view->repaintNow();
    EXPECT_TRUE(view->isPageRendered(0));
    EXPECT_TRUE(waitUntil([&] { return view->isPageRendered(1); }));
    view->setPageIndex(1);
    view->repaintNow();
    EXPECT_TRUE(waitUntil([&] { return view->isPageRendered(2); }));
    // The page just left is now a neighbour, and its image is kept.
    EXPECT_TRUE(view->isPageRendered(0));
    // Another scale needs other images.
    view->setScaleMode(PdfView::ScaleMode::Zoom, 200);
    // Checked before events run again, so no new image can have arrived: the one made at 100
    // percent does not count at 200.
    EXPECT_FALSE(view->isPageRendered(2));
}

// A hidden book keeps no page images, also when it hides while its neighbours are being rendered;
// shown again, it paints its page as before and renders ahead again.
TEST_F(PdfViewTest, AHiddenViewLetsGoOfItsPageImages) {
    view->repaintNow();
    const QImage before = view->grab().toImage();
    // Where the renders stand when the view hides varies from run to run; repeating gives
    // different moments a chance.
    for (int round = 0; round < 20; ++round) {
        view->repaintNow();
        // The neighbours' renders are asked for, and may be under way while the view hides.
        QCoreApplication::processEvents();
        view->hide();
        // The image is gone as soon as hide() returns, without a turn of the event loop.
        EXPECT_FALSE(view->isPageRendered(0));
        view->show();
        view->repaintNow();
        ASSERT_TRUE(waitUntil([&] { return view->isPageRendered(1); }));
    }
    view->hide();
    view->show();
    view->repaintNow();
    // Compared exactly, without tolerance: the same page at the same scale must come out the same.
    EXPECT_EQ(view->grab().toImage(), before);
    EXPECT_TRUE(waitUntil([&] { return view->isPageRendered(1); }));
}

// Lets QPainter do the mixing on a single pixel, so the expected colour goes through the same kind
// of blending as the view's own painting.
QRgb blended(QRgb below, const QColor& over) {
    QImage pixel(1, 1, QImage::Format_RGB32);
    pixel.fill(below);
    QPainter painter(&pixel);
    painter.fillRect(0, 0, 1, 1, over);
    painter.end();
    return pixel.pixel(0, 0);
}

// The grabbed view in device pixels, with the way from widget coordinates there.
struct Grabbed {
    QImage image;
    qreal ratio = 1;
    // Rounds to the nearest device pixel: at a ratio of 1.5 the point (2, 3) becomes (3, 5).
    QPoint at(QPoint logical) const { return (QPointF(logical) * ratio).toPoint(); }
    // The size is scaled by itself and not taken from two scaled corners, so it does not vary with
    // the position.
    QRect at(const QRect& logical) const {
        return {at(logical.topLeft()), (QSizeF(logical.size()) * ratio).toSize()};
    }
};

TEST_F(PdfViewTest, ClosingOrDestroyingWhilePagesAreRenderedAheadIsSafe) {
    for (int round = 0; round < 20; ++round) {
        view->repaintNow();
        // The queued request for the neighbours goes out; their renders are under way.
        QCoreApplication::processEvents();
        // Even rounds close and reload within the same view, odd rounds destroy the view itself,
        // so both ways of ending meet renders under way.
        if (round % 2 == 0) {
            view->closeDocument();
            EXPECT_EQ(view->pageCount(), 0);
            ASSERT_TRUE(view->load(bookFixture().bytes()));
        } else {
            // The new view is built before the assignment destroys the old one, so for a moment
            // both exist.
            view = std::make_unique<PdfView>();
            view->resize(640, 480);
            ASSERT_TRUE(view->load(bookFixture().bytes()));
            view->show();
        }
    }
    // The view works on after all that.
    view->repaintNow();
    EXPECT_TRUE(waitUntil([&] { return view->isPageRendered(1); }));
    EXPECT_EQ(view->pageText(1, 8, 5), QStringLiteral("lebar"));
}

// Blending rounds differently from one way to another: a channel may be off by one or two.
int largestChannelDifference(const QImage& one, const QImage& other) {
    // Reads the second image at the first one's coordinates, so the sizes must match; the caller
    // asserts that first. Alpha is left out.
    int largest = 0;
    for (int y = 0; y < one.height(); ++y) {
        for (int x = 0; x < one.width(); ++x) {
            const QRgb a = one.pixel(x, y);
            const QRgb b = other.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(a) - qRed(b)),
                                std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
        }
    }
    return largest;
}

Grabbed grab(PdfView& view) {
    const QPixmap pixmap = view.grab();
    // RGB32 makes pixels opaque, so they compare directly with qRgb values. The ratio comes from
    // the pixmap and ties widget coordinates to image pixels.
    return {pixmap.toImage().convertToFormat(QImage::Format_RGB32), pixmap.devicePixelRatio()};
}

TEST_F(PdfViewTest, PaintsTheLibrarysRenderAtTheDevicePixelRatioOnWhite) {
    // At 100 percent page 0 overflows downwards only, while page 1, 800 x 533 pixels, overflows
    // both ways, so the comparison runs with one bar and with two.
    for (const int page : {0, 1}) {
        view->setPageIndex(page);
        const Grabbed shown = grab(*view);
        EXPECT_EQ(shown.ratio, view->devicePixelRatioF());
        // Where the page shows: the client area, less the scroll bars.
        const QRect client(
            0, 0, view->width() - (bar(Qt::Vertical)->isVisible() ? bar(Qt::Vertical)->width() : 0),
            view->height() -
                (bar(Qt::Horizontal)->isVisible() ? bar(Qt::Horizontal)->height() : 0));
        // The grab includes the scroll bars, so the comparison is limited to the part of the page
        // they leave free.
        const QRect pixels = shown.at(view->pageRect().intersected(client));
        // The same page from a document of our own, at the device pixel size.
        QByteArray bytes = bookFixture().bytes();
        // The document reads from the buffer and the buffer from the bytes. Declared in this
        // order, they are destroyed in reverse, each before what it reads from.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QPdfDocument document;
        document.load(&buffer);
        // Rendered at the full page size, including the parts out of view; the visible piece is
        // cut out afterwards. Rendering only that piece would give another scale.
        const QImage rendered = document.render(page, shown.at(view->pageRect()).size());
        QImage paper(rendered.size(), QImage::Format_RGB32);
        paper.fill(Qt::white);
        // The temporary painter ends with this statement, so the image is finished before it is
        // copied from.
        QPainter(&paper).drawImage(0, 0, rendered);
        // Shifts the visible rectangle from view coordinates to coordinates within the page image.
        const QImage expected = paper.copy(
            QRect(pixels.topLeft() - shown.at(view->pageRect()).topLeft(), pixels.size()));
        const QImage actual = shown.image.copy(pixels);
        ASSERT_EQ(actual.size(), expected.size());
        EXPECT_LE(largestChannelDifference(actual, expected), 2) << "page " << page;
    }
}

TEST_F(PdfViewTest, PaintsThePageOnWhiteThenTheSelectionThenTheMarksThenTheHook) {
    const QRect word = deviceRectOf("pertama");
    const Grabbed plain = grab(*view);
    // The page is white paper with dark text; around it, the view's background.
    EXPECT_EQ(plain.image.pixel(plain.at(view->pageRect().topLeft() + QPoint(3, 3))),
              qRgb(255, 255, 255));
    // Three pixels left of the page is still inside the view, because the page of 560 pixels is
    // centred in a wider area.
    EXPECT_NE(plain.image.pixel(plain.at(view->pageRect().topLeft() - QPoint(3, 0))),
              qRgb(255, 255, 255));
    const QRect pixels = plain.at(word);
    QVector<QPoint> paper;
    int darkest = 255;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            darkest = std::min(darkest, qGray(plain.image.pixel(x, y)));
            // Pure white pixels within the word's box are collected because the colours painted
            // over them can be calculated; the edges of letters have mixed shades.
            if (plain.image.pixel(x, y) == qRgb(255, 255, 255)) {
                paper.append({x, y});
            }
        }
    }
    // Proves that the box really holds text and is not just an empty piece of paper.
    EXPECT_LT(darkest, 80);
    // One pixel is for the hook and another for the blend of selection and mark, so they must be
    // different ones.
    ASSERT_GE(paper.size(), 2);

    // Selection and mark over the same word, and the hook over one device pixel of it.
    const QPoint hooked = paper.front();
    // Goes back from a device pixel to widget coordinates: at a ratio of 2, pixel (100, 60)
    // becomes a rectangle at (50, 30) with sides of 0.5.
    const QRectF hookedLogical(QPointF(hooked) / plain.ratio, QSizeF(1, 1) / plain.ratio);
    view->setPaintHook([&](QPainter& painter) { painter.fillRect(hookedLogical, Qt::green); });
    view->selectText(rangeOf("pertama").start, 7);
    view->highlightText(QStringLiteral("pertama"));
    const Grabbed marked = grab(*view);
    // The inner call is painted first: the selection on white, then the mark over the result.
    const QRgb selectionThenMark =
        blended(blended(qRgb(255, 255, 255), PdfView::selectionColour()), PdfView::markColour());
    const QRgb markThenSelection =
        blended(blended(qRgb(255, 255, 255), PdfView::markColour()), PdfView::selectionColour());
    // If both orders gave the same colour, the next check could not tell which was painted first.
    ASSERT_NE(selectionThenMark, markThenSelection);
    EXPECT_EQ(marked.image.pixel(paper.back()), selectionThenMark);
    // Pure green where selection and mark also lie shows that the hook paints last.
    EXPECT_EQ(marked.image.pixel(hooked), QColor(Qt::green).rgb());
}

}  // namespace
}  // namespace library::testing
