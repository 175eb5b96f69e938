#include "reader/bookdata/PageBoxes.h"

// qpdf's headers warn unless told which of their old smart pointer they may leave out: all of it.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <exception>
#include <optional>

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
    const long long degrees = rotate.isInteger() ? rotate.getIntValue()
                                                 : static_cast<long long>(rotate.getNumericValue());
    const long long quarters = (degrees / 90) % 4;
    return static_cast<int>((quarters + 4) % 4) * 90;
}

PageBox boxOfPage(QPDFPageObjectHelper& page) {
    PageBox read;
    read.rotation = quarterTurn(page.getAttribute("/Rotate", false));
    const std::optional<QRectF> media = boxOf(page.getAttribute("/MediaBox", false));
    if (!media) {
        return read;
    }
    read.visible = *media;
    if (const std::optional<QRectF> crop = boxOf(page.getAttribute("/CropBox", false))) {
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
        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(file).getAllPages();
        pages_.reserve(static_cast<qsizetype>(pages.size()));
        for (QPDFPageObjectHelper& page : pages) {
            try {
                pages_.append(boxOfPage(page));
            } catch (const std::exception&) {
                pages_.append(PageBox{});
            }
        }
    } catch (const std::exception&) {
        pages_.clear();
    }
}

PageBox PageBoxes::page(int index) const {
    return index >= 0 && index < pageCount() ? pages_[index] : PageBox{};
}

}  // namespace library
