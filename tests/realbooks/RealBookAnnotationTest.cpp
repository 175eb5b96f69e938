// The annotation tools on real books: a highlight over a word, a rectangle, an ink stroke and a
// note made at 100 % and again at 200 % land in the annotation document at the same page
// coordinates, and the highlight covers the word's text.
#include <gtest/gtest.h>

#include <QTest>
#include <QTextEdit>
#include <cmath>
#include <string>

#include "reader/bookdata/AnnotationDocument.h"
#include "reader/bookdata/ReaderSettings.h"
#include "reader/pageview/PdfView.h"
#include "reader/viewtools/AnnotationTools.h"
#include "reader/windows/FormNotes.h"
#include "reader/windows/FormSticky.h"
#include "tests/reader/AnnotationToolsFixture.h"
#include "tests/realbooks/RealBooks.h"

namespace library::testing {
namespace {

// A device pixel at 100 % is three quarters of a point; rounding to it moves a point by half that.
constexpr double kTolerance = 1.0;

PageRect pointOf(const Json& entry) {
    const Json& point = entry.at("point");
    return {point.at("left").get<double>(), point.at("top").get<double>(),
            point.at("right").get<double>(), point.at("bottom").get<double>()};
}

QPointF xyOf(const Json& point) {
    return {point.at("x").get<double>(), point.at("y").get<double>()};
}

bool near(QPointF a, QPointF b) {
    return std::abs(a.x() - b.x()) <= kTolerance && std::abs(a.y() - b.y()) <= kTolerance;
}

std::string show(QPointF point) {
    return "(" + std::to_string(point.x()) + ", " + std::to_string(point.y()) + ")";
}

// One open book in a tab with the tools connected, as the annotation tools' own tests hold it.
class RealBookAnnotationTest : public ::testing::TestWithParam<RealBook>, public AnnotatedTab {
protected:
    void SetUp() override {
        QByteArray bytes;
        ASSERT_TRUE(readBook(GetParam(), bytes));
        openTab(bytes, "903", "b-903");
    }
    void TearDown() override { closeTab(); }

    QPoint device(QPointF page) const { return view->pageToDevice(page); }

    // Makes one entry of each type on the first page at the zoom, around the first-page word;
    // returns the document's entries.
    Json annotateAt(int zoom, const WordOnPage& word, const PageRect& around) {
        settings->AnnotationObject = newReaderDocument("b-903");
        view->setScaleMode(PdfView::ScaleMode::Zoom, zoom);
        view->setPageIndex(0);
        reveal(*view, around);

        clickToolButton(ToolButton::Highlight);
        const WordEnds ends = wordEnds(*view, word);
        drag(ends.first, ends.last);

        clickToolButton(ToolButton::Rectangle);
        drag(device({around.left, around.top}), device({around.right, around.bottom}));

        clickToolButton(ToolButton::Pen);
        const QPointF middle((around.left + around.right) / 2, (around.top + around.bottom) / 2);
        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, device({around.left, around.top}));
        QTest::mouseMove(view, device(middle));
        QTest::mouseMove(view, device({around.right, around.bottom}));
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier,
                            device({around.right, around.bottom}));

        clickToolButton(ToolButton::Note);
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, device(middle));
        sticky->RichEdit1->setPlainText(QStringLiteral("catatan"));
        sticky->btnSaveNotesClick();
        return settings->AnnotationObject.at("data");
    }
};

TEST_P(RealBookAnnotationTest, EachTypeLandsAtTheSamePageCoordinatesAt100And200Percent) {
    view->setScaleMode(PdfView::ScaleMode::Zoom, 100);
    WordOnPage word;
    ASSERT_TRUE(findWord(*view, GetParam().firstWord, word));
    ASSERT_FALSE(word.rects.isEmpty());
    const PageRect text = unite(word.rects);
    // The rectangle and the stroke go from 10 points above left of the word to below right.
    const PageRect around{text.left - 10, text.top + 10, text.right + 10, text.bottom - 10};

    const Json atActualSize = annotateAt(100, word, around);
    const Json atDouble = annotateAt(200, word, around);
    EXPECT_TRUE(boxes.texts.empty());
    for (const Json* entries : {&atActualSize, &atDouble}) {
        ASSERT_EQ(entries->size(), 4u) << entries->dump();
        EXPECT_EQ((*entries)[0].at("type"), kHighlightType);
        EXPECT_EQ((*entries)[1].at("type"), kRectangleType);
        EXPECT_EQ((*entries)[2].at("type"), kInkType);
        EXPECT_EQ((*entries)[3].at("type"), kNotesType);
        for (const Json& entry : *entries) {
            EXPECT_EQ(entry.at("page"), 0);
        }
    }

    // The highlight: the word's line rectangles, whatever the zoom.
    const auto highlighted = [](const Json& highlight) {
        QVector<PageRect> rects;
        for (const Json& rect : highlight.at("point_data")) {
            rects.append({rect.at("left").get<double>(), rect.at("top").get<double>(),
                          rect.at("right").get<double>(), rect.at("bottom").get<double>()});
        }
        return rects;
    };
    const QVector<PageRect> marked = highlighted(atActualSize[0]);
    const QVector<PageRect> markedAtDouble = highlighted(atDouble[0]);
    ASSERT_EQ(marked.size(), word.rects.size());
    ASSERT_EQ(markedAtDouble.size(), word.rects.size());
    for (qsizetype i = 0; i < marked.size(); ++i) {
        EXPECT_TRUE(library::testing::near(unite({marked[i]}), unite({word.rects[i]}), kTolerance))
            << ::testing::PrintToString(marked[i]) << " for the word's "
            << ::testing::PrintToString(word.rects[i]);
        EXPECT_TRUE(library::testing::near(marked[i], markedAtDouble[i], kTolerance))
            << ::testing::PrintToString(marked[i]) << " at 200 % "
            << ::testing::PrintToString(markedAtDouble[i]);
    }

    // The rectangle: its corners where the drag went, whichever way round they are stored.
    for (const Json* entries : {&atActualSize, &atDouble}) {
        const PageRect box = pointOf((*entries)[1]);
        EXPECT_TRUE(library::testing::near(unite({box}), unite({around}), kTolerance))
            << ::testing::PrintToString(box);
    }

    // The stroke: its start, then each move.
    for (const Json* entries : {&atActualSize, &atDouble}) {
        const Json& ink = (*entries)[2];
        const QPointF start = xyOf(ink.at("point"));
        EXPECT_TRUE(near(start, {around.left, around.top})) << show(start);
        ASSERT_EQ(ink.at("draw_data").size(), 2u);
        const QPointF end = xyOf(ink.at("draw_data")[1]);
        EXPECT_TRUE(near(end, {around.right, around.bottom})) << show(end);
    }

    // The note: its box's corner where it was placed (the box is the icon's size in pixels).
    const QPointF middle((around.left + around.right) / 2, (around.top + around.bottom) / 2);
    for (const Json* entries : {&atActualSize, &atDouble}) {
        const PageRect box = pointOf((*entries)[3]);
        EXPECT_TRUE(near({box.left, box.top}, middle)) << show({box.left, box.top});
    }
}

INSTANTIATE_TEST_SUITE_P(Real, RealBookAnnotationTest, ::testing::ValuesIn(readableBooks()),
                         testNameOf);

}  // namespace
}  // namespace library::testing
