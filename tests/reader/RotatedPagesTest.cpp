// Pages turned by their /Rotate and cut by their boxes, made from a PDF of ours by qpdf (the
// command turns pages, its library moves boxes): the boxes read from the file, then the view's
// marks, selection and text, and the annotation tools on such pages offscreen. What shows on
// screen lands on the words as rendered, and what is stored is the same user space whichever way
// the page is turned or cut.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// qpdf's headers warn unless told which of their old smart pointer they may leave out: all of it.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "reader/pageview/AnnotationPainter.h"
#include "reader/bookdata/PageBoxes.h"
#include "tests/reader/AnnotationToolsFixture.h"

namespace library::testing {
namespace {

// The fixture's first page: 420 x 595 points, its box at the origin.
const QRectF kFirstPage(0, 0, 420, 595);

QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read " + path.toStdString());
    }
    return file.readAll();
}

// The first page turned clockwise by the qpdf command, as a member's other tools would.
QByteArray turnedByQpdf(const QByteArray& pdf, int degrees) {
    const QTemporaryDir folder;
    const QString in = folder.filePath(QStringLiteral("in.pdf"));
    const QString out = folder.filePath(QStringLiteral("out.pdf"));
    QFile written(in);
    if (!written.open(QIODevice::WriteOnly) || written.write(pdf) != pdf.size()) {
        throw std::runtime_error("cannot write " + in.toStdString());
    }
    written.close();
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {in, QStringLiteral("--rotate=+%1:1").arg(degrees), out});
    if (!qpdf.waitForFinished(-1) || qpdf.exitStatus() != QProcess::NormalExit ||
        qpdf.exitCode() != 0) {
        throw std::runtime_error("qpdf failed: " + qpdf.readAllStandardError().toStdString());
    }
    return readAll(out);
}

// The first page's dictionary changed through the qpdf library, the file written anew.
QByteArray editedByQpdf(const QByteArray& pdf, const std::function<void(QPDFObjectHandle)>& edit) {
    QPDF file;
    file.processMemoryFile("fixture", pdf.constData(), static_cast<size_t>(pdf.size()));
    edit(QPDFPageDocumentHelper(file).getAllPages().front().getObjectHandle());
    QPDFWriter writer(file);
    writer.setOutputMemory();
    writer.write();
    const std::shared_ptr<Buffer> out = writer.getBufferSharedPointer();
    return {reinterpret_cast<const char*>(out->getBuffer()),
            static_cast<qsizetype>(out->getSize())};
}

QPDFObjectHandle box(double llx, double lly, double urx, double ury) {
    return QPDFObjectHandle::newFromRectangle({llx, lly, urx, ury});
}

struct Variant {
    std::string name;
    QByteArray bytes;
    PageBox first;           // how the renderer shows the first page
    int othersRotation = 0;  // and the turn of the others
};

const std::vector<Variant>& variants() {
    static const std::vector<Variant> made = [] {
        const QByteArray upright = bookFixture().bytes();
        const QByteArray cropped = editedByQpdf(upright, [](QPDFObjectHandle page) {
            page.replaceKey("/CropBox", box(40, 60, 380, 560));
        });
        const QRectF croppedBox(40, 60, 340, 500);
        return std::vector<Variant>{
            {"upright", upright, {0, kFirstPage}},
            {"turned 90", turnedByQpdf(upright, 90), {90, kFirstPage}},
            {"turned 180", turnedByQpdf(upright, 180), {180, kFirstPage}},
            {"turned 270", turnedByQpdf(upright, 270), {270, kFirstPage}},
            {"cropped", cropped, {0, croppedBox}},
            {"media box off the origin",
             editedByQpdf(upright,
                          [](QPDFObjectHandle page) {
                              page.replaceKey("/MediaBox", box(-30, -40, 390, 555));
                          }),
             {0, QRectF(-30, -40, 420, 595)}},
            {"cropped and turned 90", turnedByQpdf(cropped, 90), {90, croppedBox}},
            // -90 on the page tree's root, for every page; the crop box reaches past the media
            // box, which cuts it.
            {"turned -90 by the page tree, cropped past the media box",
             editedByQpdf(upright,
                          [](QPDFObjectHandle page) {
                              page.getKey("/Parent").replaceKey("/Rotate",
                                                                QPDFObjectHandle::newInteger(-90));
                              page.replaceKey("/CropBox", box(0, 50, 500, 700));
                          }),
             {270, QRectF(0, 50, 420, 545)},
             270},
        };
    }();
    return made;
}

TEST(PageBoxesTest, ReadsEachPagesTurnAndVisibleBox) {
    for (const Variant& variant : variants()) {
        SCOPED_TRACE(variant.name);
        const PageBoxes boxes(variant.bytes);
        ASSERT_EQ(boxes.pageCount(), 4);
        EXPECT_EQ(boxes.page(0), variant.first);
        EXPECT_EQ(boxes.page(1), (PageBox{variant.othersRotation, QRectF(0, 0, 600, 400)}));
        EXPECT_EQ(boxes.page(4), PageBox{});
        EXPECT_EQ(boxes.page(-1), PageBox{});
    }

    struct Case {
        const char* name;
        std::function<void(QPDFObjectHandle)> edit;
        PageBox read;
    };
    const Case cases[] = {
        {"more than a turn",
         [](QPDFObjectHandle page) {
             page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(450));
         },
         {90, kFirstPage}},
        {"three quarters back",
         [](QPDFObjectHandle page) {
             page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(-270));
         },
         {90, kFirstPage}},
        {"a real number",
         [](QPDFObjectHandle page) {
             page.replaceKey("/Rotate", QPDFObjectHandle::newReal(180.0, 1));
         },
         {180, kFirstPage}},
        {"not a number",
         [](QPDFObjectHandle page) {
             page.replaceKey("/Rotate", QPDFObjectHandle::newName("/Left"));
         },
         {0, kFirstPage}},
        {"corners the other way round",
         [](QPDFObjectHandle page) { page.replaceKey("/CropBox", box(380, 560, 40, 60)); },
         {0, QRectF(40, 60, 340, 500)}},
        {"a crop box outside the media box",
         [](QPDFObjectHandle page) { page.replaceKey("/CropBox", box(500, 600, 700, 800)); },
         {0, QRectF()}},
        {"a media box that is no rectangle",
         [](QPDFObjectHandle page) {
             page.replaceKey("/MediaBox", QPDFObjectHandle::parse("[0 0 /Wide 595]"));
         },
         {0, QRectF()}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PageBoxes(editedByQpdf(bookFixture().bytes(), c.edit)).page(0), c.read) << c.name;
    }

    // What cannot be read gives nothing, and never throws.
    EXPECT_EQ(PageBoxes(QByteArray("%PDF-1.4 not really")).pageCount(), 0);
    EXPECT_EQ(PageBoxes(QByteArray()).pageCount(), 0);
    const QByteArray& whole = bookFixture().bytes();
    for (const qsizetype cut : {whole.size() / 3, whole.size() / 2, whole.size() - 40}) {
        EXPECT_NO_THROW(PageBoxes{whole.left(cut)}) << cut;
    }
}

// The grabbed view's pixels of a rectangle in widget coordinates.
QRect pixelsOf(const QRect& logical, const QImage& image) {
    const double ratio = image.devicePixelRatio();
    return {(QPointF(logical.topLeft()) * ratio).toPoint(),
            (QSizeF(logical.size()) * ratio).toSize()};
}

// The pixels two grabs differ in, as one rectangle.
QRect changedPixels(const QImage& one, const QImage& other) {
    QRect changed;
    for (int y = 0; y < one.height(); ++y) {
        for (int x = 0; x < one.width(); ++x) {
            if (one.pixel(x, y) != other.pixel(x, y)) {
                changed |= QRect(x, y, 1, 1);
            }
        }
    }
    return changed;
}

// The ink of a part of a grab: how much there is, and its centre from the part's top-left corner
// in pixels.
struct Ink {
    double amount = 0;
    QPointF centre;
};

Ink inkOf(const QImage& part) {
    Ink ink;
    QPointF weighted;
    for (int y = 0; y < part.height(); ++y) {
        for (int x = 0; x < part.width(); ++x) {
            const double dark = 255 - qGray(part.pixel(x, y));
            ink.amount += dark;
            weighted += dark * QPointF(x + 0.5, y + 0.5);
        }
    }
    ink.centre = ink.amount > 0 ? weighted / ink.amount : QPointF();
    return ink;
}

class RotatedPagesTest : public AnnotationToolsTest {
protected:
    // At 75 % a point is a pixel, and the page, whichever way it is turned, fits in the view.
    void show(const Variant& variant) {
        ASSERT_TRUE(view->load(variant.bytes));
        view->setScaleMode(PdfView::ScaleMode::Zoom, 75);
        ASSERT_TRUE(view->rect().contains(view->pageRect()));
        settings->AnnotationObject = newReaderDocument("b-1");
    }

    TextSelection rangeOf(const QString& word) const {
        const int at = static_cast<int>(view->pageText(0).indexOf(word));
        EXPECT_GE(at, 0) << word.toStdString();
        return {at, static_cast<int>(word.size())};
    }

    PageRect textRect(const QString& word) const {
        const TextSelection range = rangeOf(word);
        const QVector<PageRect> rects = view->textRects(range.start, range.length);
        EXPECT_EQ(rects.size(), 1) << word.toStdString();
        return rects.value(0);
    }

    QPoint device(QPointF page) const { return view->pageToDevice(page); }

    // How far a stored coordinate may lie from its mark: the pointer's half pixel, in points.
    double tolerance() const { return 0.5 / view->scale() + 1e-9; }

    void expectNear(QPointF stored, QPointF expected, const char* what) const {
        EXPECT_NEAR(stored.x(), expected.x(), tolerance()) << what;
        EXPECT_NEAR(stored.y(), expected.y(), tolerance()) << what;
    }
};

void expectSame(const PageRect& one, const PageRect& other, double within, const char* what) {
    EXPECT_NEAR(one.left, other.left, within) << what;
    EXPECT_NEAR(one.top, other.top, within) << what;
    EXPECT_NEAR(one.right, other.right, within) << what;
    EXPECT_NEAR(one.bottom, other.bottom, within) << what;
}

// The words the view is tried on read the same either way: the library reads the text of a page
// turned upside down from its displayed top left, backwards.
const QString kWord = QStringLiteral("ada");

// The library reports the text in user space whatever the turn; the mark is painted over the
// ink the page shows for its word, turned as the page is.
TEST_F(RotatedPagesTest, AMarkLiesOnItsWordsInkAndIsPaintedThere) {
    std::optional<PageRect> uprightMark;
    Ink uprightInk;
    for (const Variant& variant : variants()) {
        SCOPED_TRACE(variant.name);
        show(variant);
        const QImage plain = frame();
        view->highlightText(kWord);
        const QVector<PageRect> marks = view->highlightRects();
        ASSERT_EQ(marks.size(), 1);
        const QRect shown = view->pageMapping().toDeviceBox(marks.front());
        // Under the mark, turned upright again: the ink of the word on the upright page.
        const Ink ink = inkOf(plain.copy(pixelsOf(shown, plain))
                                  .transformed(QTransform().rotate(-variant.first.rotation)));
        if (!uprightMark) {
            // A word's ink is dark and fills a good part of its box.
            ASSERT_GT(ink.amount, 0.15 * 255 * shown.width() * shown.height());
            uprightMark = marks.front();
            uprightInk = ink;
        }
        expectSame(marks.front(), *uprightMark, 1e-6, "the mark in user space");
        EXPECT_NEAR(ink.amount / uprightInk.amount, 1.0, 0.2);
        const double ratio = plain.devicePixelRatio();
        EXPECT_NEAR(ink.centre.x(), uprightInk.centre.x(), 1.5 * ratio);
        EXPECT_NEAR(ink.centre.y(), uprightInk.centre.y(), 1.5 * ratio);
        // The fill covers the mark's box and nothing else.
        EXPECT_EQ(changedPixels(plain, frame()), pixelsOf(shown, plain));
    }
}

TEST_F(RotatedPagesTest, ADragAlongAWordSelectsItAndItsRectangleReadsIt) {
    for (const Variant& variant : variants()) {
        SCOPED_TRACE(variant.name);
        show(variant);
        view->setAllowUserTextSelection(true);
        const PageRect word = textRect(kWord);
        const double middle = (word.top + word.bottom) / 2;
        drag(device({word.left + 1.5, middle}), device({word.right - 1.5, middle}));
        EXPECT_EQ(view->selection(), rangeOf(kWord));

        EXPECT_EQ(view->textInRect(view->pageToDevice(word)), kWord);
        EXPECT_EQ(view->textInRect(view->pageMapping().toDeviceBox(word)), kWord);
    }
}

// The same marks made on every variant are stored at the same user-space places, and drawn
// where they were made.
TEST_F(RotatedPagesTest,
       HighlightRectangleAndInkKeepTheirUserSpacePlaceWhicheverWayThePageIsTurned) {
    const QPointF from(100, 350);
    const QPointF to(200, 280);
    const std::vector<QPointF> stroke{{60, 345}, {90, 355}, {120, 295}, {80, 275}};
    std::vector<PageRect> uprightHighlight;
    for (const Variant& variant : variants()) {
        SCOPED_TRACE(variant.name);
        show(variant);
        const QImage plain = pageFrame();

        // A highlight over one word: its line box as the library reports it.
        clickToolButton(ToolButton::Highlight);
        const PageRect word = textRect(kWord);
        const double middle = (word.top + word.bottom) / 2;
        drag(device({word.left + 1.5, middle}), device({word.right - 1.5, middle}));
        ASSERT_EQ(data().size(), 1u);
        const PageRect line = rectOf(data()[0]["point_data"][0]);
        if (uprightHighlight.empty()) {
            uprightHighlight.push_back(line);
        }
        expectSame(line, uprightHighlight.front(), 1e-6, "the highlighted line");
        const QRect lineOnScreen = view->pageMapping().toDeviceBox(line);
        EXPECT_EQ(data()[0]["draw_data"][0],
                  (Json{{"left", lineOnScreen.left()},
                        {"top", lineOnScreen.top()},
                        {"right", lineOnScreen.left() + lineOnScreen.width()},
                        {"bottom", lineOnScreen.top() + lineOnScreen.height()}}));
        EXPECT_EQ(view->pageMapping().toDeviceBox(rectOf(data()[0]["point"])), lineOnScreen);
        // The box around the highlight is the same way round as on an upright page.
        const PageRect around = rectOf(data()[0]["point"]);
        EXPECT_GT(around.top, around.bottom);
        EXPECT_LT(around.left, around.right);
        view->clearSelection();
        EXPECT_EQ(changedPixels(plain, frame()), pixelsOf(lineOnScreen, plain));
        settings->AnnotationObject = newReaderDocument("b-1");

        // A rectangle keeps its corners in the order it was dragged.
        clickToolButton(ToolButton::Rectangle);
        drag(device(from), device(to));
        ASSERT_EQ(data().size(), 1u);
        const PageRect dragged = rectOf(data()[0]["point"]);
        expectNear({dragged.left, dragged.top}, from, "where the drag started");
        expectNear({dragged.right, dragged.bottom}, to, "where it ended");
        // Its frame runs a pixel either side of its edges.
        const QPoint first = device(from);
        const QPoint second = device(to);
        const QRect outline =
            deviceRect(std::min(first.x(), second.x()) - 1, std::min(first.y(), second.y()) - 1,
                       std::max(first.x(), second.x()) + 1, std::max(first.y(), second.y()) + 1);
        EXPECT_EQ(changedPixels(plain, frame()), pixelsOf(outline, plain));
        settings->AnnotationObject = newReaderDocument("b-1");

        // An ink stroke: each point where the pointer was, its box around those after the start.
        clickToolButton(ToolButton::Pen);
        press(device(stroke.front()));
        for (std::size_t i = 1; i < stroke.size(); ++i) {
            moveTo(device(stroke[i]));
        }
        release(device(stroke.back()));
        ASSERT_EQ(data().size(), 1u);
        Json& ink = data()[0];
        expectNear(readInkStart(ink), stroke.front(), "the start");
        const QVector<QPointF> points = readDrawData(ink);
        ASSERT_EQ(points.size(), static_cast<qsizetype>(stroke.size() - 1));
        for (qsizetype i = 0; i < points.size(); ++i) {
            expectNear(points[i], stroke[i + 1], "a point of the stroke");
        }
        const PageRect bounds = rectOf(ink["point"]);
        EXPECT_NEAR(std::min(bounds.left, bounds.right), 80, tolerance());
        EXPECT_NEAR(std::max(bounds.left, bounds.right), 120, tolerance());
        EXPECT_NEAR(std::min(bounds.top, bounds.bottom), 275, tolerance());
        EXPECT_NEAR(std::max(bounds.top, bounds.bottom), 355, tolerance());
        // Drawn through the points: the pen's colour halfway along the second line.
        const QPoint halfway = (device(stroke[1]) + device(stroke[2])) / 2;
        EXPECT_EQ(colorAt(frame(), halfway), QColor(Qt::blue));
        settings->AnnotationObject = newReaderDocument("b-1");
    }
}

// A note covers the 50 x 50 device pixels from where it was placed, however that box lies in
// user space; its icon shows there and a click inside the box selects it.
TEST_F(RotatedPagesTest, ANoteShowsAndIsHitWhereItWasPlacedWhicheverWayThePageIsTurned) {
    const QPointF placedOnPage(250, 335);
    for (const Variant& variant : variants()) {
        SCOPED_TRACE(variant.name);
        show(variant);
        clickToolButton(ToolButton::Note);
        const QPoint placed = device(placedOnPage);
        click(placed);
        ASSERT_TRUE(tools->StickyTarget());
        const PageRect box = tools->StickyTarget()->box;
        expectNear({box.left, box.top}, placedOnPage, "where it was placed");
        EXPECT_EQ(view->pageMapping().toDeviceBox(box), QRect(placed, QSize(50, 50)));
        sticky->RichEdit1->setPlainText(QStringLiteral("catatan"));
        sticky->btnSaveNotesClick();
        ASSERT_EQ(data().size(), 1u);
        EXPECT_EQ(rectOf(data()[0]["point"]), box);

        EXPECT_EQ(colorAt(frame(), placed + QPoint(24, 7)), noteIcon().pixelColor(24, 7));
        // Beyond the icon, inside the box.
        click(placed + QPoint(49, 49));
        EXPECT_EQ(tools->DragRect(),
                  (DeviceBox{placed.x(), placed.y(), placed.x() + 50, placed.y() + 50}));
    }
}

}  // namespace
}  // namespace library::testing
