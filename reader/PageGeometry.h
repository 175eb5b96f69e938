#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>

namespace library {

// A rectangle on a page in PDF space: points, origin at the lower left, y upwards, so Top > Bottom
// for a rectangle drawn the usual way round.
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
// Page: PDF space (points, origin lower left, y up).
struct PageMapping {
    QPoint origin;          // device position of the page's top-left corner
    double scale = 1;       // logical pixels per point
    double pageHeight = 0;  // points

    QPointF toPage(QPointF device) const;
    QPointF toDevice(QPointF page) const;
    // Device rectangles map edge for edge: x and y to left and top, x + width and y + height to
    // right and bottom. Corners keep their order: a rectangle dragged up or left stays so.
    PageRect toPageRect(const QRect& device) const;
    QRect toDeviceRect(const PageRect& page) const;
    // A device point in the PDF library's page space (points, origin top left, y down).
    QPointF toLibrary(QPointF device) const;
};

// A rectangle of the PDF library's page space (y down) in PDF space (y up).
PageRect libraryToPage(const QRectF& library, double pageHeight);

}  // namespace library
