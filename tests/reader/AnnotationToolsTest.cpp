// The annotation tools on a real PDF view, offscreen, driven by synthetic mouse events: each tool
// making its entry, painting and hit-testing at any zoom, the note and colour windows, and the
// entries and books kept across the questions.
#include <gtest/gtest.h>

#include <QDate>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>
#include <QUrl>
#include <stdexcept>

#include "reader/pageview/AnnotationPainter.h"
#include "reader/windows/FormAnnotSettings.h"
#include "tests/reader/AnnotationToolsFixture.h"

namespace library::testing {
namespace {

// The first page is 420 x 595 points in a view of 700 x 600 pixels; at 100 % a point is 96/72
// pixels. At 75 % a point is one pixel: the page fits and is centred, (700 - 420) / 2 across and
// (600 - 595) / 2 down, whatever is asked of the bars. At 150 % a point is two pixels: the page is
// larger both ways and moves by the scroll position.
TEST_F(AnnotationToolsTest, MappingOfTheViewFollowsTheZoomAndTheScrollPosition) {
    QScrollBar* across = nullptr;
    QScrollBar* down = nullptr;
    for (QScrollBar* const bar : view->findChildren<QScrollBar*>()) {
        (bar->orientation() == Qt::Horizontal ? across : down) = bar;
    }
    ASSERT_NE(across, nullptr);
    ASSERT_NE(down, nullptr);
    struct Case {
        int zoom;
        QPoint scroll;  // asked of the bars
        QPoint origin;  // the page's top-left corner in the view
        double scale;   // pixels a point
    };
    const std::vector<Case> cases = {
        {75, {0, 0}, {140, 2}, 1.0},    {75, {100, 250}, {140, 2}, 1.0},
        {150, {0, 0}, {0, 0}, 2.0},     {150, {100, 250}, {-100, -250}, 2.0},
        {150, {37, 5}, {-37, -5}, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.zoom) + "% scrolled " + std::to_string(c.scroll.x()) + "," +
                     std::to_string(c.scroll.y()));
        view->setScaleMode(PdfView::ScaleMode::Zoom, c.zoom);
        across->setValue(c.scroll.x());
        down->setValue(c.scroll.y());
        view->repaintNow();
        const PageMapping map = mappingOf(*view);
        // Page points (y up) and where they are from the page's top-left corner: (x, 595 - y).
        struct Point {
            QPointF page;
            QPointF fromCorner;  // points right and down from the page's top-left corner
        };
        const Point points[] = {
            {{0, 595}, {0, 0}},
            {{420, 0}, {420, 595}},
            {{33, 500}, {33, 95}},
            {{210, 298}, {210, 297}},
        };
        for (const Point& p : points) {
            const QPointF device = QPointF(c.origin) + p.fromCorner * c.scale;
            EXPECT_EQ(map.toDevice(p.page), device);
            EXPECT_EQ(view->pageToDevice(p.page), device.toPoint());
            EXPECT_EQ(map.toPage(device), p.page);
            EXPECT_EQ(view->deviceToPage(device.toPoint()), p.page);
        }
        EXPECT_EQ(view->pageRect(), QRect(c.origin, QSize(420, 595) * c.scale));
    }
}

TEST_F(AnnotationToolsTest, AHighlightStoresTheSelectedLineBoxesAndItsBoxFollowsTheLineRule) {
    // Where each edge of the stored box lies: at an edge of the first or the last selected line
    // box, or where the drag started or ended.
    enum class Edge { FirstLine, LastLine, DragStart, DragEnd };
    struct Case {
        const char* name;
        QString firstWord;
        QString lastWord;
        int fromBelow;  // how far under the first word's middle the drag starts
        int toBelow;    // how far under the last word's middle the drag ends
        QString selected;
        Edge left, top, right, bottom;
    };
    // The first line ends with "bukunya", further right than "BUKU" on the second line, which
    // starts further left than "bukunya". The words are about 16 pixels high and the lines 40
    // pixels apart, so 14 pixels off a word's middle is beside its line, nearer to it than to the
    // next.
    const std::vector<Case> cases = {
        {"one line, the drag ending under it", "pertama", "dan", 0, 14, "pertama dan",
         Edge::FirstLine, Edge::FirstLine, Edge::FirstLine, Edge::FirstLine},
        {"two lines", "bukunya", "BUKU", 0, 2, "bukunya\r\nada BUKU", Edge::LastLine,
         Edge::FirstLine, Edge::FirstLine, Edge::LastLine},
        {"two lines, the drag starting over them", "bukunya", "BUKU", -14, 2, "bukunya\r\nada BUKU",
         Edge::LastLine, Edge::DragStart, Edge::FirstLine, Edge::LastLine},
        {"two lines, the drag ending under them", "bukunya", "BUKU", 0, 14, "bukunya\r\nada BUKU",
         Edge::LastLine, Edge::FirstLine, Edge::FirstLine, Edge::DragEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings->AnnotationObject = newReaderDocument("b-1");
        clicks.clear();
        clickToolButton(ToolButton::Highlight);
        const QRect first = wordRect(c.firstWord);
        const QRect last = wordRect(c.lastWord);
        const QPoint from(first.left() + 2, first.center().y() + c.fromBelow);
        const QPoint to(last.left() + last.width() - 2, last.center().y() + c.toBelow);
        drag(from, to);

        const TextSelection selection = view->selection();
        EXPECT_EQ(view->pageText(0, selection.start, selection.length), c.selected);
        const QVector<PageRect> lines = view->textRects(selection.start, selection.length);
        ASSERT_FALSE(lines.isEmpty());
        ASSERT_EQ(data().size(), 1u);
        const Json& entry = data()[0];
        EXPECT_EQ(keysOf(entry), (std::vector<std::string>{"page", "type", "color", "draw_data",
                                                           "point_data", "point"}));
        EXPECT_EQ(entry["page"], 0);
        EXPECT_EQ(entry["type"], "HIGHLIGHT");
        EXPECT_EQ(entry["color"], 65535);
        ASSERT_EQ(entry["point_data"].size(), static_cast<std::size_t>(lines.size()));
        ASSERT_EQ(entry["draw_data"].size(), static_cast<std::size_t>(lines.size()));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(rectOf(entry["point_data"][i]), lines[i]);
            const QRect device = view->pageToDevice(lines[i]);
            EXPECT_EQ(entry["draw_data"][i], (Json{{"left", device.left()},
                                                   {"top", device.top()},
                                                   {"right", device.left() + device.width()},
                                                   {"bottom", device.top() + device.height()}}));
        }
        const QRect firstLine = view->pageToDevice(lines.front());
        const QRect lastLine = view->pageToDevice(lines.back());
        const auto line = [&](Edge edge) { return edge == Edge::FirstLine ? firstLine : lastLine; };
        const auto across = [&](Edge edge, bool farEdge) {
            if (edge == Edge::DragStart || edge == Edge::DragEnd) {
                return (edge == Edge::DragStart ? from : to).x();
            }
            return line(edge).left() + (farEdge ? line(edge).width() : 0);
        };
        const auto down = [&](Edge edge, bool farEdge) {
            if (edge == Edge::DragStart || edge == Edge::DragEnd) {
                return (edge == Edge::DragStart ? from : to).y();
            }
            return line(edge).top() + (farEdge ? line(edge).height() : 0);
        };
        EXPECT_EQ(rectOf(entry["point"]), pageBox(across(c.left, false), down(c.top, false),
                                                  across(c.right, true), down(c.bottom, true)));
        // The first line box starts at the first word as it was drawn, within its line.
        const PageRect drawnFirst = bookFixture().wordBox(0, 0, c.firstWord);
        EXPECT_NEAR(lines.front().left, drawnFirst.left, 1.5);
        EXPECT_LE(lines.front().top, drawnFirst.top + 1.5);
        EXPECT_GE(lines.front().bottom, drawnFirst.bottom - 1.5);
        // The tool turned itself off.
        EXPECT_FALSE(settings->Tools.highlight);
        EXPECT_EQ(clicks, (std::vector<ToolButton>{ToolButton::Highlight, ToolButton::Highlight}));
        EXPECT_FALSE(view->allowUserTextSelection());
    }
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(AnnotationToolsTest, AHighlightIsFilledAtItsFirstOpacityUntilTheNextPressThenAtItsOwn) {
    clickToolButton(ToolButton::Highlight);
    const QRect word = wordRect("Sebuah");
    drag({word.left() + 2, word.center().y()}, {word.left() + word.width() - 2, word.center().y()});
    ASSERT_EQ(data().size(), 1u);
    view->clearSelection();
    const QImage plain = pageFrame();
    // A pixel of the box the page leaves white.
    const QRect box = view->pageToDevice(rectOf(data()[0]["point_data"][0]));
    std::optional<QPoint> white;
    for (int y = box.top() + 1; y < box.bottom() && !white; ++y) {
        for (int x = box.left() + 1; x < box.right() && !white; ++x) {
            if (colorAt(plain, {x, y}) == QColor(Qt::white)) {
                white = QPoint(x, y);
            }
        }
    }
    ASSERT_TRUE(white);
    // Yellow over white: blue is what the fill lets through.
    const auto blueAt = [&](const QImage& image) { return colorAt(image, *white).blue(); };
    EXPECT_NEAR(blueAt(frame()), 255 - kHighlightMadeOpacity, 1);
    EXPECT_EQ(colorAt(frame(), *white).red(), 255);
    // A press anywhere (here beside the page) ends the first showing.
    const QRect page = view->pageRect();
    press({page.left() - 10, page.top() + 10});
    release({page.left() - 10, page.top() + 10});
    EXPECT_NEAR(blueAt(frame()), 255 - kHighlightOpacity, 1);
}

TEST_F(AnnotationToolsTest, AHighlightWithoutSelectedTextKeepsItsDragBoxDrawsNothingAndIsHit) {
    clickToolButton(ToolButton::Highlight);
    const QPoint from = onPage(150, 300);
    const QPoint to = from + QPoint(60, 40);
    drag(from, to);
    ASSERT_EQ(data().size(), 1u);
    EXPECT_EQ(keysOf(data()[0]), (std::vector<std::string>{"page", "type", "color", "point"}));
    EXPECT_EQ(rectOf(data()[0]["point"]), pageBox(from.x(), from.y(), to.x(), to.y()));
    EXPECT_FALSE(settings->Tools.highlight);

    // Drawn: nothing, but the reading added its empty rectangles.
    const QImage plain = pageFrame();
    EXPECT_EQ(frame(), plain);
    EXPECT_EQ(data()[0]["point_data"], Json::array());

    // A click inside selects it: the box's corners as stored, shown as a focus rectangle.
    click(from + QPoint(30, 20));
    EXPECT_EQ(tools->DragRect(), (DeviceBox{from.x(), from.y(), to.x(), to.y()}));
    EXPECT_NE(frame(), plain);
    // Until the next press.
    hover({5, 5});
    click({5, 5});
    EXPECT_EQ(frame(), plain);
}

TEST_F(AnnotationToolsTest, RectanglesDraggedEitherWayKeepTheirCornersAndAreSelectedAndDeleted) {
    struct Case {
        const char* name;
        QPoint from;
        QPoint to;
    };
    const QPoint upperLeft = onPage(100, 250);
    const QPoint lowerRight = onPage(200, 330);
    const std::vector<Case> cases = {{"towards the lower right", upperLeft, lowerRight},
                                     {"towards the upper left", lowerRight, upperLeft}};
    const QImage plain = pageFrame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clickToolButton(ToolButton::Rectangle);
        const QPoint middle = (c.from + c.to) / 2;
        press(c.from);
        moveTo(middle);
        // The rubber band shows while the member drags.
        EXPECT_TRUE(tools->DragActive());
        EXPECT_EQ(tools->DragRect(), (DeviceBox{c.from.x(), c.from.y(), middle.x(), middle.y()}));
        EXPECT_NE(frame(), plain);
        moveTo(c.to);
        release(c.to);
        EXPECT_FALSE(tools->DragActive());
        EXPECT_FALSE(settings->Tools.rectangle);
        ASSERT_EQ(data().size(), 1u);
        EXPECT_EQ(
            data()[0].dump(),
            rectangleEntry(0, 255, pageBox(c.from.x(), c.from.y(), c.to.x(), c.to.y())).dump());
        // Drawn in red along its left edge.
        const QImage drawn = frame();
        EXPECT_TRUE(colorAt(drawn, {upperLeft.x(), middle.y()}) == QColor(Qt::red) ||
                    colorAt(drawn, {upperLeft.x() - 1, middle.y()}) == QColor(Qt::red));

        // Selected by a click, whichever way it was dragged.
        click((upperLeft + lowerRight) / 2);
        EXPECT_EQ(tools->DragRect(), (DeviceBox{c.from.x(), c.from.y(), c.to.x(), c.to.y()}));

        // Deleted in delete mode by a double click, after the question; Cancel keeps it.
        clickToolButton(ToolButton::Delete);
        boxes.script(false);
        doubleClick((upperLeft + lowerRight) / 2);
        EXPECT_EQ(data().size(), 1u);
        boxes.script(true);
        doubleClick((upperLeft + lowerRight) / 2);
        EXPECT_TRUE(data().empty());
        ASSERT_EQ(boxes.questions.size(), 2u);
        EXPECT_EQ(boxes.questions[1],
                  std::make_pair(ConfirmButtons::OkCancel, std::string("Hapus Anotasi?")));
        EXPECT_EQ(frame(), plain);
        clickToolButton(ToolButton::Delete);
        boxes.questions.clear();
    }
}

TEST_F(AnnotationToolsTest, APenStrokeRecordsEachMoveAndItsBoxAndAStrokeWithoutMovementAddsNone) {
    const QImage plain = pageFrame();
    clickToolButton(ToolButton::Pen);
    const std::vector<QPoint> path = {onPage(60, 250), onPage(90, 240), onPage(120, 300),
                                      onPage(80, 320)};
    press(path[0]);
    ASSERT_TRUE(tools->CurrentInk());
    for (std::size_t i = 1; i < path.size(); ++i) {
        moveTo(path[i]);
    }
    // The stroke in progress shows in the pen colour.
    const QPoint halfway = (path[1] + path[2]) / 2;
    const auto blueNear = [](const QImage& image, QPoint at) {
        for (int dy = -2; dy <= 2; ++dy) {
            for (int dx = -2; dx <= 2; ++dx) {
                if (colorAt(image, at + QPoint(dx, dy)) == QColor(Qt::blue)) {
                    return true;
                }
            }
        }
        return false;
    };
    EXPECT_TRUE(blueNear(frame(), halfway));
    release(path.back());

    ASSERT_EQ(data().size(), 1u);
    const Json& ink = data()[0];
    EXPECT_EQ(keysOf(ink),
              (std::vector<std::string>{"page", "type", "color", "point", "draw_data"}));
    EXPECT_EQ(ink["color"], 16711680);
    EXPECT_EQ(keysOf(ink["point"]),
              (std::vector<std::string>{"x", "y", "left", "top", "right", "bottom"}));
    const QPointF start = view->deviceToPage(path[0]);
    EXPECT_EQ(ink["point"]["x"], start.x());
    EXPECT_EQ(ink["point"]["y"], start.y());
    ASSERT_EQ(ink["draw_data"].size(), path.size() - 1);
    for (std::size_t i = 1; i < path.size(); ++i) {
        const QPointF point = view->deviceToPage(path[i]);
        EXPECT_EQ(ink["draw_data"][i - 1], (Json{{"x", point.x()}, {"y", point.y()}}));
    }
    // The box bounds the recorded points.
    const PageRect box =
        pageBox(onPage(80, 0).x(), onPage(0, 240).y(), onPage(120, 0).x(), onPage(0, 320).y());
    EXPECT_EQ(rectOf(ink["point"]), box);
    EXPECT_FALSE(settings->Tools.pen);
    EXPECT_FALSE(tools->CurrentInk());
    EXPECT_TRUE(blueNear(frame(), halfway));

    // No movement: nothing to draw and nothing added; the tool is off all the same.
    clickToolButton(ToolButton::Pen);
    click(onPage(300, 400));
    EXPECT_EQ(data().size(), 1u);
    EXPECT_FALSE(settings->Tools.pen);
    settings->AnnotationObject = newReaderDocument("b-1");
    EXPECT_EQ(frame(), plain);
}

TEST_F(AnnotationToolsTest, ANoteIsPlacedSavedWhereItWasPlacedViewedAndDeletedFromTheViewer) {
    clickToolButton(ToolButton::Note);
    const QPoint placed = onPage(250, 260);
    click(placed);
    EXPECT_FALSE(settings->Tools.note);
    EXPECT_TRUE(sticky->isVisible());
    EXPECT_TRUE(sticky->RichEdit1->toPlainText().isEmpty());
    const PageRect box = pageBox(placed.x(), placed.y(), placed.x() + 50, placed.y() + 50);
    ASSERT_TRUE(tools->StickyTarget());
    EXPECT_EQ(*tools->StickyTarget(), (AnnotationTools::NoteTarget{"loan-1", 0, box}));

    // The member writes, picks a font, clicks elsewhere and turns the page before saving.
    sticky->RichEdit1->setPlainText(QStringLiteral("baris satu\nbaris dua"));
    QFont chosen(QStringLiteral("Noto Serif"));
    chosen.setPointSize(14);
    sticky->setFontChooser([&](const NoteFont& current) -> std::optional<NoteFont> {
        EXPECT_EQ(current.font.pointSize(), 10);
        return NoteFont{chosen, QColor(0, 128, 0)};
    });
    sticky->btnSettingsClick();
    click(onPage(50, 400));
    view->setPageIndex(1);
    sticky->btnSaveNotesClick();
    EXPECT_FALSE(sticky->isVisible());

    ASSERT_EQ(data().size(), 1u);
    const NoteContent written{
        "Noto Serif",
        14,
        32768,
        QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat).toStdString(),
        "baris satu\r\nbaris dua",
        ""};
    EXPECT_EQ(data()[0].dump(), noteEntry(0, written, box).dump());

    // Back on its page: the icon at the box's top-left corner; a double click opens it, also
    // in delete mode, without a question.
    view->setPageIndex(0);
    const QImage drawn = frame();
    EXPECT_EQ(colorAt(drawn, placed + QPoint(24, 7)), noteIcon().pixelColor(24, 7));
    clickToolButton(ToolButton::Delete);
    doubleClick(placed + QPoint(25, 25));
    EXPECT_TRUE(boxes.questions.empty());
    EXPECT_TRUE(notes->isVisible());
    EXPECT_EQ(notes->RichEdit1->toPlainText(), QStringLiteral("baris satu\nbaris dua"));
    EXPECT_EQ(notes->Label1->text().toStdString(), written.date);
    EXPECT_EQ(notes->RichEdit1->font().family(), QStringLiteral("Noto Serif"));
    EXPECT_EQ(notes->RichEdit1->font().pointSize(), 14);
    EXPECT_EQ(notes->RichEdit1->palette().color(QPalette::Text), QColor(0, 128, 0));
    EXPECT_EQ(tools->ShownNote(), (AnnotationTools::EntryRef{"loan-1", 0}));

    // Cancel keeps the note and the viewer; OK deletes it and closes.
    boxes.script(false);
    notes->Button2Click();
    EXPECT_EQ(data().size(), 1u);
    EXPECT_TRUE(notes->isVisible());
    boxes.script(true);
    notes->Button2Click();
    EXPECT_TRUE(data().empty());
    EXPECT_FALSE(notes->isVisible());
    EXPECT_EQ(boxes.questions.back(),
              std::make_pair(ConfirmButtons::OkCancel, std::string("Hapus Catatan Ini?")));
    EXPECT_FALSE(tools->ShownNote());
    EXPECT_EQ(frame(), pageFrame());
}

TEST_F(AnnotationToolsTest, TheNoteWindowsFontDialogAndAFailedSave) {
    sticky->startNote();
    sticky->setFontChooser([](const NoteFont&) { return std::nullopt; });
    const QFont before = sticky->RichEdit1->font();
    sticky->btnSettingsClick();
    EXPECT_EQ(sticky->RichEdit1->font(), before);
    EXPECT_EQ(sticky->RichEdit1->palette().color(QPalette::Base),
              colorFromValue(TFormSticky::kEditorColor));
    EXPECT_EQ(sticky->windowTitle(), QStringLiteral("My Notes"));

    sticky->setNoteSaver([](const NoteContent&) { throw std::runtime_error("disk penuh"); });
    sticky->btnSaveNotesClick();
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"Adding Sticky Notes Error : disk penuh"}));
    EXPECT_TRUE(sticky->isVisible());
    sticky->close();
}

// A note's date and text come from a document the service hands back: markup in them shows as
// the characters it is, and never makes the viewer load a picture of this machine.
TEST_F(AnnotationToolsTest, TheViewerShowsTheNotesDateAndTextLiterallyNotAsMarkup) {
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QImage red(120, 90, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString picture = folder.filePath(QStringLiteral("merah.png"));
    ASSERT_TRUE(red.save(picture));
    const QString image =
        QStringLiteral("<img src=\"%1\">").arg(QUrl::fromLocalFile(picture).toString());
    struct Case {
        const char* name;
        QString date;
        QString text;
    };
    const std::vector<Case> cases = {
        {"a local picture", image, image},
        {"bold", QStringLiteral("<b>1/1/26</b>"), QStringLiteral("<b>tebal</b>")},
        {"an entity", QStringLiteral("1 &lt; 2 &amp;"), QStringLiteral("&lt;p&gt;")},
    };
    const auto redPixels = [](const QImage& shown) {
        int count = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                count += shown.pixelColor(x, y) == QColor(Qt::red) ? 1 : 0;
            }
        }
        return count;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        notes->showNote({"Noto Sans", 10, 0, c.date.toStdString(), c.text.toStdString(), ""});
        ASSERT_TRUE(QTest::qWaitForWindowExposed(notes.get()));
        // As wide as the characters themselves, tags and all, and no taller than a line.
        const QFontMetrics metrics(notes->Label1->font());
        EXPECT_GE(notes->Label1->sizeHint().width(), metrics.horizontalAdvance(c.date));
        EXPECT_LT(notes->Label1->sizeHint().height(), red.height());
        EXPECT_EQ(notes->RichEdit1->toPlainText(), c.text);
        EXPECT_EQ(redPixels(notes->grab().toImage().convertToFormat(QImage::Format_RGB32)), 0);
    }
    // The viewer only shows the note: typing there changes nothing that could be lost.
    QTest::keyClicks(notes->RichEdit1, QStringLiteral("tambahan"));
    EXPECT_EQ(notes->RichEdit1->toPlainText(), cases.back().text);
    notes->Button1Click();
    EXPECT_FALSE(notes->isVisible());
}

TEST_F(AnnotationToolsTest, TheViewerDeletesItsOwnNoteAfterOtherEntriesWereDeleted) {
    const QPoint a = onPage(40, 250);
    const QPoint b = onPage(150, 250);
    const QPoint c = onPage(260, 250);
    const QPoint d = onPage(40, 350);
    const auto boxAt = [&](QPoint at) { return pageBox(at.x(), at.y(), at.x() + 50, at.y() + 50); };
    AnnotationDocument entries(settings->AnnotationObject);
    entries.append(rectangleEntry(0, 255, boxAt(a)));
    entries.append(noteEntry(0, {"Noto Sans", 10, 0, "1/1/26", "A", ""}, boxAt(b)));
    entries.append(rectangleEntry(0, 255, boxAt(c)));
    entries.append(noteEntry(0, {"Noto Sans", 10, 0, "1/1/26", "B", ""}, boxAt(d)));
    const Json noteA = data()[1];

    doubleClick(d + QPoint(25, 25));
    EXPECT_EQ(notes->RichEdit1->toPlainText(), QStringLiteral("B"));
    EXPECT_EQ(tools->ShownNote(), (AnnotationTools::EntryRef{"loan-1", 3}));

    clickToolButton(ToolButton::Delete);
    boxes.script(true);
    doubleClick(a + QPoint(25, 25));
    boxes.script(true);
    doubleClick(c + QPoint(25, 25));
    EXPECT_EQ(data().size(), 2u);
    EXPECT_EQ(tools->ShownNote(), (AnnotationTools::EntryRef{"loan-1", 1}));

    boxes.script(true);
    notes->Button2Click();
    EXPECT_EQ(data(), Json::array({noteA}));
}

// A document from the service with its numbers as text, and a note whose box is empty: drawn on
// their own page in their colour, and the note opened from its icon.
TEST_F(AnnotationToolsTest, EntriesWithNumbersAsTextAreDrawnOnTheirPageAndANoteOpensByItsIcon) {
    const auto asText = [](double value) { return QString::number(value, 'g', 17).toStdString(); };
    const auto boxAsText = [&](const PageRect& box) {
        return Json{{"left", asText(box.left)},
                    {"top", asText(box.top)},
                    {"right", asText(box.right)},
                    {"bottom", asText(box.bottom)}};
    };
    view->setPageIndex(1);
    const QImage plain = pageFrame();
    const QPoint a = onPage(100, 250);
    const QPoint b = onPage(200, 330);
    const QPoint noteAt = onPage(250, 400);
    Json rectangle = rectangleEntry(0, 0, {});
    rectangle["page"] = "1";
    rectangle["color"] = "255";
    rectangle["point"] = boxAsText(pageBox(a.x(), a.y(), b.x(), b.y()));
    const Json noteBox = boxAsText(pageBox(noteAt.x(), noteAt.y(), noteAt.x(), noteAt.y()));
    Json note = noteEntry(0, {"Noto Sans", 10, 0, "1/1/26", "dari layanan", ""}, {});
    note["page"] = "1";
    note["size"] = "12";
    note["point"] = noteBox;
    AnnotationDocument(settings->AnnotationObject).append(rectangle);
    AnnotationDocument(settings->AnnotationObject).append(note);

    const QImage drawn = frame();
    const int middle = (a.y() + b.y()) / 2;
    EXPECT_TRUE(colorAt(drawn, {a.x(), middle}) == QColor(Qt::red) ||
                colorAt(drawn, {a.x() - 1, middle}) == QColor(Qt::red));
    EXPECT_EQ(colorAt(drawn, noteAt + QPoint(24, 7)), noteIcon().pixelColor(24, 7));
    view->setPageIndex(0);
    EXPECT_EQ(frame(), pageFrame());

    view->setPageIndex(1);
    doubleClick(noteAt + QPoint(10, 10));
    EXPECT_TRUE(notes->isVisible());
    EXPECT_EQ(notes->RichEdit1->toPlainText(), QStringLiteral("dari layanan"));
    EXPECT_EQ(notes->RichEdit1->font().pointSize(), 12);
    EXPECT_EQ(tools->ShownNote(), (AnnotationTools::EntryRef{"loan-1", 1}));
    // The texts went back as they came.
    EXPECT_EQ(data()[0]["page"], "1");
    EXPECT_EQ(data()[1]["point"], noteBox);
    EXPECT_NE(drawn, plain);
}

TEST_F(AnnotationToolsTest, NothingIsDeletedWhenTheBookOrTheEntryWentWhileTheQuestionWasOpen) {
    const QPoint a = onPage(40, 250);
    const QPoint b = onPage(150, 250);
    const QPoint c = onPage(260, 250);
    const auto boxAt = [&](QPoint at) { return pageBox(at.x(), at.y(), at.x() + 50, at.y() + 50); };
    AnnotationDocument entries(settings->AnnotationObject);
    entries.append(noteEntry(0, {"Noto Sans", 10, 0, "1/1/26", "A", ""}, boxAt(a)));
    entries.append(rectangleEntry(0, 255, boxAt(b)));
    entries.append(rectangleEntry(0, 16711680, boxAt(c)));
    const Json made = settings->AnnotationObject;
    clickToolButton(ToolButton::Delete);

    // The book goes back while "Hapus Anotasi?" waits: the returned document keeps the entry.
    std::optional<TReaderSettings> returned;
    boxes.script(true, [&] { returned = std::exchange(settings, std::nullopt); });
    doubleClick(b + QPoint(25, 25));
    ASSERT_TRUE(returned);
    EXPECT_EQ(returned->AnnotationObject, made);
    settings = std::move(returned);

    // The note before it is deleted from the viewer meanwhile: the rectangle asked about goes,
    // and no other entry.
    doubleClick(a + QPoint(25, 25));
    ASSERT_TRUE(notes->isVisible());
    boxes.script(true, [&] { tools->deleteShownNote(); });
    doubleClick(b + QPoint(25, 25));
    EXPECT_EQ(data(), Json::array({made["data"][2]}));

    // The viewer's question, while its book is returned and the tab reused by the next loan.
    settings->AnnotationObject = made;
    doubleClick(a + QPoint(25, 25));
    boxes.script(true, [&] {
        settings->IdBaca = "loan-2";
        settings->AnnotationObject = newReaderDocument("b-2");
        settings->AnnotationObject["data"].push_back(made["data"][1]);
    });
    notes->Button2Click();
    EXPECT_EQ(data(), Json::array({made["data"][1]}));
    EXPECT_FALSE(notes->isVisible());
    EXPECT_TRUE(boxes.answers.empty());
}

TEST_F(AnnotationToolsTest, ANoteMeantForAReturnedBookOnlyClosesItsWindow) {
    clickToolButton(ToolButton::Note);
    click(onPage(250, 260));
    ASSERT_TRUE(sticky->isVisible());
    // The book goes back; the next book opens in the same tab and view.
    settings.emplace();
    settings->IdBaca = "loan-2";
    settings->AnnotationObject = newReaderDocument("b-2");
    sticky->RichEdit1->setPlainText(QStringLiteral("untuk buku pertama"));
    sticky->btnSaveNotesClick();
    EXPECT_FALSE(sticky->isVisible());
    EXPECT_EQ(settings->AnnotationObject, newReaderDocument("b-2"));
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(AnnotationToolsTest, AReleaseBesideThePageMakesNothingAndTheDragStaysOpen) {
    const QRect page = view->pageRect();
    ASSERT_GT(page.left(), 20);
    clickToolButton(ToolButton::Rectangle);
    const QPoint from = onPage(100, 250);
    const QPoint beside(page.left() - 15, from.y() + 40);
    press(from);
    moveTo(from + QPoint(20, 20));
    moveTo(beside);
    release(beside);
    EXPECT_TRUE(data().empty());
    EXPECT_TRUE(tools->DragActive());
    EXPECT_TRUE(settings->Tools.rectangle);
    // Beside the page the pointer moved on without the drag.
    EXPECT_EQ(tools->LastPointer(), beside);

    // The next release on the page ends the drag, from where the pointer last was beside it.
    const QPoint end = onPage(150, 300);
    release(end);
    ASSERT_EQ(data().size(), 1u);
    EXPECT_EQ(rectOf(data()[0]["point"]), pageBox(beside.x(), beside.y(), end.x(), end.y()));
    EXPECT_FALSE(tools->DragActive());
    EXPECT_FALSE(settings->Tools.rectangle);
}

TEST_F(AnnotationToolsTest, AnEntryMadeAtOneZoomIsDrawnAndHitAtTheSamePlaceOfThePageAtAnother) {
    clickToolButton(ToolButton::Rectangle);
    const QPoint from = onPage(30, 30);
    const QPoint to = onPage(90, 70);
    drag(from, to);
    ASSERT_EQ(data().size(), 1u);
    const PageRect made = rectOf(data()[0]["point"]);

    view->setScaleMode(PdfView::ScaleMode::Zoom, 200);
    view->repaintNow();
    const QRect shown = view->pageToDevice(made).normalized();
    EXPECT_NEAR(shown.width(), 2 * (to.x() - from.x()), 2);
    const QImage drawn = frame();
    const int middle = shown.center().y();
    EXPECT_TRUE(colorAt(drawn, {shown.left(), middle}) == QColor(Qt::red) ||
                colorAt(drawn, {shown.left() - 1, middle}) == QColor(Qt::red));
    // Where it was at 100 % there is nothing now.
    const QPoint before = (from + to) / 2;
    ASSERT_FALSE(shown.contains(before));
    clickToolButton(ToolButton::Delete);
    doubleClick(before);
    EXPECT_TRUE(boxes.questions.empty());
    boxes.script(true);
    doubleClick(shown.center());
    EXPECT_TRUE(data().empty());
}

TEST_F(AnnotationToolsTest, HiddenAnnotationsAreNotDrawnNorHitButToolsStillAddTheirEntries) {
    const QImage plain = pageFrame();
    const QPoint a = onPage(100, 250);
    const QPoint b = onPage(200, 330);
    AnnotationDocument(settings->AnnotationObject)
        .append(rectangleEntry(0, 255, pageBox(a.x(), a.y(), b.x(), b.y())));
    // An entry of another page is drawn only there.
    AnnotationDocument(settings->AnnotationObject)
        .append(rectangleEntry(1, 255, pageBox(a.x(), a.y() + 100, b.x(), b.y() + 100)));
    const QImage shown = frame();
    EXPECT_NE(shown, plain);

    // Delete mode shows the annotations: hidden after it.
    clickToolButton(ToolButton::Delete);
    settings->CurrentAnnotViewState = false;
    EXPECT_EQ(frame(), plain);
    doubleClick((a + b) / 2);
    EXPECT_TRUE(boxes.questions.empty());
    // A click leaves the box of its own press, not the entry's.
    const QPoint inside = (a + b) / 2;
    click(inside);
    EXPECT_EQ(tools->DragRect(), (DeviceBox{inside.x(), inside.y(), inside.x(), inside.y()}));
    clickToolButton(ToolButton::Delete);

    // The tool turned on shows the annotations; unticking them afterwards still lets it work.
    clickToolButton(ToolButton::Rectangle);
    EXPECT_TRUE(settings->CurrentAnnotViewState);
    settings->CurrentAnnotViewState = false;
    const QPoint c = onPage(250, 400);
    drag(c, c + QPoint(40, 40));
    EXPECT_EQ(data().size(), 3u);
    EXPECT_EQ(frame(), plain);
    settings->CurrentAnnotViewState = true;
    const QImage both = frame();
    EXPECT_NE(both, shown);
    // Only the displayed page's entries: removing page 1's changes nothing on page 0.
    data().erase(1);
    EXPECT_EQ(frame(), both);
}

TEST_F(AnnotationToolsTest, MovingThePointerResetsTheIdleTimeAndMovesTheLastPointerWithoutADrag) {
    settings->IdleTime = 7;
    hover({40, 50});
    EXPECT_EQ(settings->IdleTime, 0);
    EXPECT_EQ(tools->LastPointer(), QPoint(40, 50));
    EXPECT_FALSE(tools->DragActive());
}

TEST_F(AnnotationToolsTest, TheColourWindowTakesRectangleAndPenAtOnceAndTheHighlighterOnSave) {
    TFormAnnotSettings window(boxes);
    AnnotationColors& colors = tools->colors();
    window.setCurrentColors(&colors);
    using Row = TFormAnnotSettings::Row;
    EXPECT_EQ(window.swatchColor(Row::Highlighter), 7727856);
    EXPECT_EQ(window.swatchColor(Row::Rectangle), 255);
    EXPECT_EQ(window.swatchColor(Row::PenInk), 255);

    std::vector<QColor> offered;
    std::optional<QColor> answer;
    window.setColorChooser([&](const QColor& current) {
        offered.push_back(current);
        return answer;
    });
    window.show();
    answer = QColor(0, 200, 0);
    window.btnColorClick(Row::Rectangle);
    EXPECT_EQ(colors.RectangleColor, colorValue(QColor(0, 200, 0)));
    answer = QColor(10, 20, 30);
    window.btnColorClick(Row::PenInk);
    EXPECT_EQ(colors.PenColor, colorValue(QColor(10, 20, 30)));
    answer = QColor(0, 255, 255);
    window.btnColorClick(Row::Highlighter);
    EXPECT_EQ(window.swatchColor(Row::Highlighter), colorValue(QColor(0, 255, 255)));
    EXPECT_EQ(colors.HighlighterColor, 65535);
    answer = std::nullopt;
    window.btnColorClick(Row::Rectangle);
    EXPECT_EQ(window.swatchColor(Row::Rectangle), colorValue(QColor(0, 200, 0)));
    // The dialog opens at each row's current colour.
    EXPECT_EQ(offered, (std::vector<QColor>{QColor(Qt::red), QColor(Qt::blue), QColor(Qt::yellow),
                                            QColor(0, 200, 0)}));
    EXPECT_EQ(window.shapeRectangle->palette().color(QPalette::Window), QColor(0, 200, 0));

    // New annotations take the current colours; entries made keep theirs.
    clickToolButton(ToolButton::Rectangle);
    drag(onPage(30, 30), onPage(60, 60));
    EXPECT_EQ(data()[0]["color"], colorValue(QColor(0, 200, 0)));

    // Closing takes nothing; "Simpan" takes the swatches.
    window.btnClose->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(colors.HighlighterColor, 65535);
    window.show();
    window.btnSimpan->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(colors,
              (AnnotationColors{colorValue(QColor(0, 255, 255)), colorValue(QColor(0, 200, 0)),
                                colorValue(QColor(10, 20, 30))}));
    EXPECT_EQ(data()[0]["color"], colorValue(QColor(0, 200, 0)));

    // A window shown for the first time and saved at once sets its own start colours.
    TFormAnnotSettings fresh(boxes);
    fresh.setCurrentColors(&colors);
    fresh.btnSimpanClick();
    EXPECT_EQ(colors, (AnnotationColors{7727856, 255, 255}));

    fresh.setColorChooser([](const QColor&) -> std::optional<QColor> {
        throw std::runtime_error("tidak ada layar");
    });
    fresh.btnColorClick(Row::PenInk);
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"Error Picking Color : tidak ada layar"}));
}

}  // namespace
}  // namespace library::testing
