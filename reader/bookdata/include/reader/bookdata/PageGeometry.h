#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>

namespace library {

// A rectangle on a page in PDF user space: points, y upwards, so Top > Bottom for a rectangle
// drawn the usual way round on an upright page.
struct PageRect {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    friend bool operator==(const PageRect&, const PageRect&) = default;
};

// The device rectangle with these edges, in the convention PageMapping uses: right and bottom are
// the far edges (x + width, y + height), as in a Windows RECT.
inline QRect deviceRect(int left, int top, int right, int bottom) {
    return {left, top, right - left, bottom - top};
}

enum class PdfScaleMode { FitPage, FitWidth, Zoom };

// Logical pixels per point at 100 %: the page at its actual size on a 96 dpi screen.
inline constexpr double kPixelsPerPointAtActualSize = 96.0 / 72.0;

// How one page is laid out in a view of a given size: the scale, the page's drawn size and the
// viewport left beside the scroll bars that the size makes necessary.
struct PageLayout {
    double scale = 1;  // logical pixels per point
    QSize content;     // the page's drawn size
    QSize viewport;    // the client area less the visible scroll bars
    bool verticalBar = false;
    bool horizontalBar = false;
    friend bool operator==(const PageLayout&, const PageLayout&) = default;
};

// Lays a page of pageSize points out in an area of the given size; barExtent is the thickness of
// a scroll bar. Fit width fills the viewport's width exactly, also when that needs a vertical bar.
PageLayout layoutPage(QSizeF pageSize, QSize area, int barExtent, PdfScaleMode mode,
                      int zoomPercent);

// The top-left corner of the drawn page in the viewport: centred where the page is smaller than
// the viewport, moved by the scroll position where it is larger.
QPoint pageOrigin(const PageLayout& layout, QPoint scroll);

// Device <-> page mapping of the displayed page. Device: logical pixels of the view, y down.
// Page: the PDF user space of the page as it is stored, before its rotation (points, y up), with
// the visible box where the file puts it; so coordinates stay those of the file whatever way the
// page is turned on screen. Library: the PDF library's text space, the user space with y flipped
// about the displayed page's height (points, y down), as its text calls take and give them.
struct PageMapping {
    QPoint origin;          // device position of the displayed page's top-left corner
    double scale = 1;       // logical pixels per point
    double pageHeight = 0;  // points, of the page as displayed (turned)
    double pageWidth = 0;   // points, of the page as displayed; needed only when turned
    int rotation = 0;       // degrees the page is turned clockwise on screen: 0, 90, 180 or 270
    QPointF boxOrigin{};    // the visible box's lower-left corner in user space

    QPointF toPage(QPointF device) const;
    QPointF toDevice(QPointF page) const;
    // Device rectangles map corner for corner: (x, y) to (left, top), (x + width, y + height) to
    // (right, bottom). On an upright page that is edge for edge, and a rectangle dragged up or
    // left stays so; on a turned page the page rectangle's edges come in another order (a
    // rectangle drawn the usual way round may have top < bottom or right < left).
    PageRect toPageRect(const QRect& device) const;
    QRect toDeviceRect(const PageRect& page) const;
    // The device rectangle a page rectangle covers, whichever way round its corners are.
    QRect toDeviceBox(const PageRect& page) const;
    // A device point in the PDF library's text space.
    QPointF toLibrary(QPointF device) const;
};

// A rectangle of the PDF library's text space (y down) in user space (y up); pageHeight is the
// displayed page's. The flip is the library's own, whatever the rotation and the box.
PageRect libraryToPage(const QRectF& library, double pageHeight);

}  // namespace library
