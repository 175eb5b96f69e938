#pragma once

#include <QByteArray>
#include <QColor>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QVector>
#include <QWidget>
#include <functional>
#include <memory>

#include "reader/bookdata/PageGeometry.h"

class QPainter;

namespace library {

// (start, length) on the displayed page; 0 and 0 when nothing is selected. Start is the lower
// end; the range covers the characters start .. start + length - 1 of the page text.
struct TextSelection {
    int start = 0;
    int length = 0;
    friend bool operator==(const TextSelection&, const TextSelection&) = default;
};

// One book's PDF view: one page at a time, rendered ahead, scrolled within the page. It knows
// nothing of the reader's rules: it shows, maps coordinates, selects and marks text, and reports
// the member's pointer and keys. It never touches the clipboard.
//
// Device coordinates are the widget's own (logical pixels); the scroll bars sit at the right and
// bottom edges, so the client area starts at (0, 0). Page coordinates are the PDF user space of
// the page as the file stores it, before its /Rotate, with its visible box where the file puts
// it: a word keeps its page coordinates whichever way the page is turned. Device rectangles
// follow PageMapping: x, y, x + width and y + height map to the left, top, right and bottom of
// the page rectangle (deviceRect() builds one from its edges); on a turned page those are other
// edges than on screen.
//
// Keys: Page Down / Page Up turn to the next / previous page, Home / End to the first / last;
// the arrow keys scroll within the page like the wheel.
class PdfView : public QWidget {
    Q_OBJECT
public:
    using ScaleMode = PdfScaleMode;

    explicit PdfView(QWidget* parent = nullptr);
    ~PdfView() override;

    // Opens the document from the bytes (no password); page 0 is shown, from its top, without a
    // pageChanged. False when the bytes are not a PDF the library can open (the view then shows
    // nothing).
    bool load(QByteArray bytes);
    // Closes the document; the view then shows nothing. Named apart from QWidget::close(), which
    // hides the widget.
    void closeDocument();

    int pageCount() const;
    int pageIndex() const;
    // Clamped to 0..count-1; clears the selection. When the page changed: shows it from its top,
    // clears the marks and emits pageChanged.
    void setPageIndex(int index);

    void setScaleMode(ScaleMode mode, int zoomPercent = 100);
    ScaleMode scaleMode() const;
    int zoomPercent() const;
    // Device pixels per point of the displayed page (logical pixels).
    double scale() const;

    void setAllowUserTextSelection(bool allow);
    bool allowUserTextSelection() const;
    void setAutoPageChange(bool on);
    bool autoPageChange() const;

    // The device rectangle (widget coordinates) the displayed page is drawn in; it moves with the
    // scroll position and is centred where the page is smaller than the client area.
    QRect pageRect() const;
    QPointF deviceToPage(QPoint device) const;
    QPoint pageToDevice(QPointF page) const;
    PageRect deviceToPage(const QRect& device) const;
    QRect pageToDevice(const PageRect& page) const;
    // The mapping of the displayed page at this moment, for mapping many points at once.
    PageMapping pageMapping() const;

    TextSelection selection() const;
    void clearSelection();
    // Selects a character range of the displayed page, as a drag would (clamped to the page).
    void selectText(int start, int length);
    // One rectangle per line covering the characters of the displayed page, in reading order, in
    // page coordinates with top > bottom and left < right.
    QVector<PageRect> textRects(int start, int length) const;
    // Of any page by index; lines of the text are joined by CR LF, and indices are those of
    // selection() and textRects(). Empty for an index out of range.
    int charCount(int page) const;
    QString pageText(int page) const;
    QString pageText(int page, int start, int length) const;
    // Text of the displayed page from the character nearest the rectangle's top-left corner to
    // the one nearest its bottom-right corner; empty when either corner is far from text.
    QString textInRect(const QRect& device) const;

    // Marks every case-insensitive whole-word occurrence on the displayed page, replacing the
    // marks there were. Turning the page clears the marks.
    void highlightText(const QString& text);
    void clearHighlight();
    // Line rectangles of the current marks, in page coordinates.
    QVector<PageRect> highlightRects() const;
    // Scrolls the least that brings the page rectangle into the client area (its top-left part
    // when it is larger than the area).
    void scrollToShow(const PageRect& rect);

    // The translucent fills of the selection and of the marks.
    static QColor selectionColour();
    static QColor markColour();

    // Called in every paint after the page, the selection and the marks, with a painter on the
    // widget (device coordinates).
    void setPaintHook(std::function<void(QPainter&)> hook);
    // Repaints at once.
    void repaintNow();

    // True when the page's image at the current size is at hand, so that turning to it paints at
    // once (the neighbours of the page on show are rendered ahead after each paint).
    bool isPageRendered(int page) const;

    // The bytes the document was loaded from (a worker may open its own document over them).
    const QByteArray& documentBytes() const;

    // True once the document's first page has been painted.
    bool hasPainted() const;

signals:
    void pageChanged(int index);
    // Once a document is loaded: its first page is on screen (raised after that paint).
    void firstPainted();
    // Raised after the view's own selection handling; x and y in widget coordinates; held is the
    // buttons down after the event (a release no longer holds its button).
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, Qt::MouseButtons held,
                   int x, int y);
    void mouseMove(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, Qt::MouseButtons held,
                   int x, int y);
    void mouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, Qt::MouseButtons held,
                 int x, int y);
    // Left press and release within the platform's drag distance; raised after mouseUp. The
    // release of a double click raises no click.
    void clicked();
    // Raised on the second press of a left double click, before its mouseDown.
    void doubleClicked();
    // Every key released (auto-repeat left out), whatever the view did with the key. Qt key codes:
    // a letter's is its capital's character code (Ctrl+C releases Qt::Key_C, 67).
    void keyUp(int key, Qt::KeyboardModifiers modifiers);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace library
