/*
 * Works out how a page measured in points sits in a viewport of pixels, and converts positions
 * between device pixels (y down), the page's own points (y up) and the library's points (y down).
 * layoutPage settles scale, content size and scroll bars together; pageOrigin turns that layout
 * and a scroll offset into the page's top-left corner. The PageMapping conversions meet in one
 * intermediate form, the upright box with y down, so the rotation formulas stay in turn and
 * unturn. Results depend only on the arguments and the mapping's fields.
 */
#include "reader/bookdata/PageGeometry.h"

#include <algorithm>
#include <cmath>

namespace library {

namespace {

// Pixels per point. The fit modes divide by the page's sides, so the caller must have ruled out an
// empty page; zoomPercent counts only for Zoom.
double scaleFor(QSizeF page, QSize viewport, PdfScaleMode mode, int zoomPercent) {
    switch (mode) {
        case PdfScaleMode::FitPage:
            return std::min(viewport.width() / page.width(), viewport.height() / page.height());
        case PdfScaleMode::FitWidth:
            return viewport.width() / page.width();
        case PdfScaleMode::Zoom:
            break;
    }
    return zoomPercent / 100.0 * kPixelsPerPointAtActualSize;
}

// At least 1, so that a tiny page at a small scale does not round away to nothing.
int pixels(double value) {
    return std::max(1, static_cast<int>(std::lround(value)));
}

}  // namespace

PageLayout layoutPage(QSizeF pageSize, QSize area, int barExtent, PdfScaleMode mode,
                      int zoomPercent) {
    PageLayout layout;
    // Without this the fit modes would divide by zero. Scale and content keep their defaults.
    if (pageSize.isEmpty() || area.isEmpty()) {
        layout.viewport = area.expandedTo(QSize(0, 0));
        return layout;
    }
    // A bar once needed stays: taking it away again could make it needed again, and the layout
    // would never settle.
    for (int round = 0; round < 3; ++round) {
        // Another round follows only when a bar was added, and there are two bars, so three rounds
        // are enough. FitWidth, area 800x600, bar 20, page 400x500: scale 2 makes the content 1000
        // high, so the vertical bar goes on; the next round has width 780, scale 1.95, content
        // 780x975, and stops.
        layout.viewport =
            QSize(std::max(1, area.width() - (layout.verticalBar ? barExtent : 0)),
                  std::max(1, area.height() - (layout.horizontalBar ? barExtent : 0)));
        layout.scale = scaleFor(pageSize, layout.viewport, mode, zoomPercent);
        layout.content = QSize(pixels(pageSize.width() * layout.scale),
                               pixels(pageSize.height() * layout.scale));
        const bool needVertical = layout.content.height() > layout.viewport.height();
        const bool needHorizontal = layout.content.width() > layout.viewport.width();
        if ((needVertical && !layout.verticalBar) || (needHorizontal && !layout.horizontalBar)) {
            layout.verticalBar = layout.verticalBar || needVertical;
            layout.horizontalBar = layout.horizontalBar || needHorizontal;
            continue;
        }
        break;
    }
    return layout;
}

// Content smaller than the viewport is centred and its scroll offset ignored: 500 in 800 starts at
// 150. Otherwise the offset pulls it back: scrolled by 40, it starts at -40.
QPoint pageOrigin(const PageLayout& layout, QPoint scroll) {
    const auto along = [](int content, int viewport, int offset) {
        return content < viewport ? (viewport - content) / 2 : -offset;
    };
    return {along(layout.content.width(), layout.viewport.width(), scroll.x()),
            along(layout.content.height(), layout.viewport.height(), scroll.y())};
}

namespace {

// Rotation is matched exactly: a value such as -90 counts as upright, here and in turn and unturn.
bool turnedSideways(const PageMapping& map) {
    return map.rotation == 90 || map.rotation == 270;
}

// The box's sides as stored, before the rotation.
double uprightWidth(const PageMapping& map) {
    return turnedSideways(map) ? map.pageHeight : map.pageWidth;
}

double uprightHeight(const PageMapping& map) {
    return turnedSideways(map) ? map.pageWidth : map.pageHeight;
}

// Points from the displayed page's top-left corner to points from the upright box's top-left
// corner (both y down), and back. Turned 90 degrees clockwise, the box's left edge is the
// displayed top.
QPointF unturn(const PageMapping& map, QPointF shown) {
    // A box 200 wide and 300 high turned by 90 is shown 300 by 200; the shown corner (0, 0) comes
    // back as (0, 300), the upright bottom-left.
    switch (map.rotation) {
        case 90:
            return {shown.y(), uprightHeight(map) - shown.x()};
        case 180:
            return {uprightWidth(map) - shown.x(), uprightHeight(map) - shown.y()};
        case 270:
            return {uprightWidth(map) - shown.y(), shown.x()};
        default:
            return shown;
    }
}

QPointF turn(const PageMapping& map, QPointF upright) {
    switch (map.rotation) {
        case 90:
            return {uprightHeight(map) - upright.y(), upright.x()};
        case 180:
            return {uprightWidth(map) - upright.x(), uprightHeight(map) - upright.y()};
        case 270:
            return {upright.y(), uprightWidth(map) - upright.x()};
        default:
            return upright;
    }
}

// Undoes the steps of toDevice in reverse: device origin, scale, then rotation. The scale must not
// be zero.
QPointF uprightOf(const PageMapping& map, QPointF device) {
    return unturn(map, {(device.x() - map.origin.x()) / map.scale,
                        (device.y() - map.origin.y()) / map.scale});
}

}  // namespace

QPointF PageMapping::toPage(QPointF device) const {
    const QPointF upright = uprightOf(*this, device);
    // The page's y is counted up, so it is taken down from the box's top edge: box at y 0, height
    // 300, upright y 100 gives 200.
    return {boxOrigin.x() + upright.x(), (boxOrigin.y() + uprightHeight(*this)) - upright.y()};
}

QPointF PageMapping::toDevice(QPointF page) const {
    const QPointF shown =
        turn(*this, {page.x() - boxOrigin.x(), (boxOrigin.y() + uprightHeight(*this)) - page.y()});
    return {origin.x() + shown.x() * scale, origin.y() + shown.y() * scale};
}

PageRect PageMapping::toPageRect(const QRect& device) const {
    const QPointF topLeft = toPage(QPointF(device.x(), device.y()));
    // x + width is the true far edge; QRect::right() would be one less.
    const QPointF bottomRight =
        toPage(QPointF(device.x() + device.width(), device.y() + device.height()));
    return {topLeft.x(), topLeft.y(), bottomRight.x(), bottomRight.y()};
}

QRect PageMapping::toDeviceRect(const PageRect& page) const {
    // Rounding the corners and not the size lets rectangles that share an edge in points share it
    // in pixels. On a turned page width or height can come out negative; toDeviceBox sorts the
    // corners instead.
    const QPoint topLeft = toDevice(QPointF(page.left, page.top)).toPoint();
    const QPoint bottomRight = toDevice(QPointF(page.right, page.bottom)).toPoint();
    return {topLeft.x(), topLeft.y(), bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y()};
}

QRect PageMapping::toDeviceBox(const PageRect& page) const {
    const QPoint first = toDevice(QPointF(page.left, page.top)).toPoint();
    const QPoint second = toDevice(QPointF(page.right, page.bottom)).toPoint();
    return deviceRect(std::min(first.x(), second.x()), std::min(first.y(), second.y()),
                      std::max(first.x(), second.x()), std::max(first.y(), second.y()));
}

QPointF PageMapping::toLibrary(QPointF device) const {
    // The library's y is the displayed height less the user y; said as an offset from the upright
    // y, so that an upright page with its box at (0, 0) maps exactly as the library counts.
    const QPointF upright = uprightOf(*this, device);
    // An upright page with its box at y 20 gets -20, whatever its height.
    const double shift = pageHeight - (boxOrigin.y() + uprightHeight(*this));
    return {boxOrigin.x() + upright.x(), upright.y() + shift};
}

PageRect libraryToPage(const QRectF& library, double pageHeight) {
    return {library.left(), pageHeight - library.top(), library.right(),
            pageHeight - library.bottom()};
}

}  // namespace library
