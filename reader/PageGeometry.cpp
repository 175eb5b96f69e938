/*
 * Works out how large a page is drawn and where, and converts between view pixels and page points.
 * layoutPage settles the scale, the drawn size and the scroll bars together, and pageOrigin turns
 * that layout and a scroll position into the page's top-left corner. A PageMapping with such an
 * origin and scale then converts points and rectangles. Nothing is remembered between calls, so a
 * changed view size or zoom needs a new layout and mapping.
 */
#include "reader/PageGeometry.h"

#include <algorithm>
#include <cmath>

namespace library {

namespace {

double scaleFor(QSizeF page, QSize viewport, PdfScaleMode mode, int zoomPercent) {
    switch (mode) {
        case PdfScaleMode::FitPage:
            return std::min(viewport.width() / page.width(), viewport.height() / page.height());
        case PdfScaleMode::FitWidth:
            return viewport.width() / page.width();
        case PdfScaleMode::Zoom:
            break;
    }
    // At 150 % this gives 1.5 * 96 / 72 = 2 pixels per point.
    return zoomPercent / 100.0 * kPixelsPerPointAtActualSize;
}

int pixels(double value) {
    return std::max(1, static_cast<int>(std::lround(value)));
}

}  // namespace

PageLayout layoutPage(QSizeF pageSize, QSize area, int barExtent, PdfScaleMode mode,
                      int zoomPercent) {
    PageLayout layout;
    // An empty page size would mean dividing by zero in scaleFor. The layout then keeps scale 1,
    // no bars and a content size that is not valid.
    if (pageSize.isEmpty() || area.isEmpty()) {
        layout.viewport = area.expandedTo(QSize(0, 0));
        return layout;
    }
    // A bar once needed stays: taking it away again could make it needed again, and the layout
    // would never settle.
    for (int round = 0; round < 3; ++round) {
        layout.viewport =
            QSize(std::max(1, area.width() - (layout.verticalBar ? barExtent : 0)),
                  std::max(1, area.height() - (layout.horizontalBar ? barExtent : 0)));
        layout.scale = scaleFor(pageSize, layout.viewport, mode, zoomPercent);
        layout.content = QSize(pixels(pageSize.width() * layout.scale),
                               pixels(pageSize.height() * layout.scale));
        const bool needVertical = layout.content.height() > layout.viewport.height();
        const bool needHorizontal = layout.content.width() > layout.viewport.width();
        // Fit width, page 100 x 160, area 100 x 150, bar 10: the first round draws 160 high and
        // adds the vertical bar, the second draws 90 x 144 and keeps it. At most two rounds can
        // add a bar, so the third always settles.
        if ((needVertical && !layout.verticalBar) || (needHorizontal && !layout.horizontalBar)) {
            layout.verticalBar = layout.verticalBar || needVertical;
            layout.horizontalBar = layout.horizontalBar || needHorizontal;
            continue;
        }
        break;
    }
    return layout;
}

QPoint pageOrigin(const PageLayout& layout, QPoint scroll) {
    const auto along = [](int content, int viewport, int offset) {
        // Content of 300 in a viewport of 500 starts at 100 and ignores the scroll offset; content
        // of 800 scrolled by 120 starts at -120.
        return content < viewport ? (viewport - content) / 2 : -offset;
    };
    return {along(layout.content.width(), layout.viewport.width(), scroll.x()),
            along(layout.content.height(), layout.viewport.height(), scroll.y())};
}

QPointF PageMapping::toPage(QPointF device) const {
    // With pageHeight 800, scale 2 and origin y 10, device y 210 becomes 800 - 200 / 2 = 700, and
    // toDevice turns 700 back into 210.
    return {(device.x() - origin.x()) / scale, pageHeight - (device.y() - origin.y()) / scale};
}

QPointF PageMapping::toDevice(QPointF page) const {
    return {origin.x() + page.x() * scale, origin.y() + (pageHeight - page.y()) * scale};
}

PageRect PageMapping::toPageRect(const QRect& device) const {
    const QPointF topLeft = toPage(QPointF(device.x(), device.y()));
    const QPointF bottomRight =
        toPage(QPointF(device.x() + device.width(), device.y() + device.height()));
    return {topLeft.x(), topLeft.y(), bottomRight.x(), bottomRight.y()};
}

QRect PageMapping::toDeviceRect(const PageRect& page) const {
    // The corners are rounded and the size is taken from their difference, so rectangles that
    // share an edge on the page still share it on screen.
    const QPoint topLeft = toDevice(QPointF(page.left, page.top)).toPoint();
    const QPoint bottomRight = toDevice(QPointF(page.right, page.bottom)).toPoint();
    return {topLeft.x(), topLeft.y(), bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y()};
}

QPointF PageMapping::toLibrary(QPointF device) const {
    return {(device.x() - origin.x()) / scale, (device.y() - origin.y()) / scale};
}

PageRect libraryToPage(const QRectF& library, double pageHeight) {
    return {library.left(), pageHeight - library.top(), library.right(),
            pageHeight - library.bottom()};
}

}  // namespace library
