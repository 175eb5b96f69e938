#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QThread>
#include <memory>

class QPdfDocument;

namespace library {

// The rendered page (ARGB, transparent where nothing was drawn) on white paper, opaque, at the
// device pixel ratio. Works in place when the image is not shared.
QImage onWhitePaper(QImage rendered, qreal ratio);

// The rendered pages of one document, each on white at the device pixel ratio, kept per page and
// pixel size. The page on show is rendered at once when missing; pages likely to come next are
// rendered ahead, and put on white, on a thread of their own (Qt PDF serialises the library's
// calls, so the main thread only waits for a render in progress when it needs the library
// itself). The document must outlive this.
class PageImages {
public:
    explicit PageImages(QPdfDocument& document);
    ~PageImages();
    PageImages(const PageImages&) = delete;
    PageImages& operator=(const PageImages&) = delete;

    // The page at this pixel size, rendered now when it is not at hand.
    QImage show(int page, QSize pixels, qreal ratio);
    // Asks for the page at this pixel size on the render thread, unless it is at hand or already
    // asked for.
    void renderAhead(int page, QSize pixels, qreal ratio);
    bool has(int page, QSize pixels) const;
    // Lets go of every image, the page on show included, and of the renders under way: for a
    // document nobody sees, since three books are open at once and one is seen.
    void release();

private:
    void keep(quint64 key, const QImage& image);

    QPdfDocument& document_;
    QCache<quint64, QImage> cache_;
    // The page on show stays at hand even when it alone outweighs the cache.
    quint64 shownKey_ = 0;
    QImage shown_;
    QSet<quint64> requested_;
    // Renders asked for before the last release() are dropped when they come back.
    quint64 generation_ = 0;
    // Finished images come back through a context object of the main thread, so that none is
    // delivered once this is gone.
    QObject mainContext_;
    QThread thread_;
    std::unique_ptr<QObject> renderContext_;  // lives in thread_
};

}  // namespace library
