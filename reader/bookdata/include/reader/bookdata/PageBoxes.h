#pragma once

#include <QByteArray>
#include <QRectF>
#include <QVector>

namespace library {

// How the file shows one page: turned clockwise by its rotation, cut to its visible box.
struct PageBox {
    int rotation = 0;  // 0, 90, 180 or 270
    // In user space: x and y the lower-left corner, then width and height. Empty when the file
    // gives none the reader can use.
    QRectF visible;
    // Spelled out: the fuzz build compiles this header as C++17.
    friend bool operator==(const PageBox& a, const PageBox& b) {
        return a.rotation == b.rotation && a.visible == b.visible;
    }
};

// The rotation and the visible box of every page of a PDF, read once from its bytes. The PDF
// library the view renders with applies both but tells neither; they are read here as it reads
// them: /Rotate inherited through the page tree and normalised to a quarter turn, the /CropBox
// (inherited, else the /MediaBox) cut to the /MediaBox. The file's objects are parsed only as
// far as the page tree and the pages' own dictionaries.
class PageBoxes {
public:
    PageBoxes() = default;
    // Never throws: a file that cannot be read gives no pages, a page that cannot be read the
    // default PageBox.
    explicit PageBoxes(const QByteArray& pdf);

    int pageCount() const { return static_cast<int>(pages_.size()); }
    // The default PageBox for an index out of range.
    PageBox page(int index) const;

private:
    QVector<PageBox> pages_;
};

}  // namespace library
