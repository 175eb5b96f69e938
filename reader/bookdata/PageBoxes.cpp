#include "reader/bookdata/PageBoxes.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "reader/bookdata/PageTreeWalk.h"

namespace library {

namespace {

// A box array as a rectangle with its corners in order; nothing for anything else or an empty
// one (which the renderer ignores too).
std::optional<QRectF> boxOf(QPDFObjectHandle box) {
    if (!box.isRectangle()) {
        return std::nullopt;
    }
    const QPDFObjectHandle::Rectangle corners = box.getArrayAsRectangle();
    const QRectF rect(
        QPointF(std::min(corners.llx, corners.urx), std::min(corners.lly, corners.ury)),
        QPointF(std::max(corners.llx, corners.urx), std::max(corners.lly, corners.ury)));
    return rect.isEmpty() ? std::nullopt : std::optional(rect);
}

// Any multiple of 90, negative too, as a quarter turn clockwise; what lies between rounds
// towards zero, as the renderer takes it.
int quarterTurn(QPDFObjectHandle rotate) {
    if (!rotate.isNumber()) {
        return 0;
    }
    // A real beyond any turn (or not a number) would not convert: no turn, as for a bad value.
    const double real = rotate.isInteger() ? 0.0 : rotate.getNumericValue();
    if (!rotate.isInteger() && !(std::abs(real) < 1e15)) {
        return 0;
    }
    const long long degrees =
        rotate.isInteger() ? rotate.getIntValue() : static_cast<long long>(real);
    const long long quarters = (degrees / 90) % 4;
    return static_cast<int>((quarters + 4) % 4) * 90;
}

// The page's own value, else the nearest ancestor's.
QPDFObjectHandle inherited(QPDFObjectHandle page, const std::vector<QPDFObjectHandle>& ancestors,
                           const std::string& key) {
    QPDFObjectHandle value = page.getKey(key);
    for (auto node = ancestors.rbegin(); value.isNull() && node != ancestors.rend(); ++node) {
        value = QPDFObjectHandle(*node).getKey(key);
    }
    return value;
}

PageBox boxOfPage(QPDFObjectHandle page, const std::vector<QPDFObjectHandle>& ancestors) {
    PageBox read;
    read.rotation = quarterTurn(inherited(page, ancestors, "/Rotate"));
    const std::optional<QRectF> media = boxOf(inherited(page, ancestors, "/MediaBox"));
    if (!media) {
        return read;
    }
    read.visible = *media;
    if (const std::optional<QRectF> crop = boxOf(inherited(page, ancestors, "/CropBox"))) {
        read.visible = crop->intersected(*media);
    }
    return read;
}

}  // namespace

PageBoxes::PageBoxes(const QByteArray& pdf) {
    try {
        QPDF file;
        file.setSuppressWarnings(true);
        file.processMemoryFile("book", pdf.constData(), static_cast<size_t>(pdf.size()));
        // Bounded, without recursion: a tree past the limits has no boxes to give.
        const WalkEnd end = walkPageTree(
            file, [this](QPDFObjectHandle page, const std::vector<QPDFObjectHandle>& ancestors) {
                try {
                    pages_.append(boxOfPage(page, ancestors));
                } catch (const std::exception&) {
                    pages_.append(PageBox{});
                }
            });
        if (end != WalkEnd::Whole && end != WalkEnd::CountMismatch) {
            pages_.clear();
        }
    } catch (const std::exception&) {
        pages_.clear();
    }
}

PageBox PageBoxes::page(int index) const {
    return index >= 0 && index < pageCount() ? pages_[index] : PageBox{};
}

}  // namespace library
