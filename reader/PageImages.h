#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QSize>
#include <memory>

class QPdfDocument;
class QPdfPageRenderer;

namespace library {

// The rendered pages of one document, each on white at the device pixel ratio, kept per page and
// pixel size. The page on show is rendered at once when missing; pages likely to come next are
// rendered ahead on the renderer's own thread (PDFium calls are serialised by Qt PDF, so the main
// thread only waits for a render in progress when it needs the library itself).
class PageImages {
public:
    explicit PageImages(QPdfDocument& document);
    ~PageImages();
    PageImages(const PageImages&) = delete;
    PageImages& operator=(const PageImages&) = delete;

    // The page at this pixel size, rendered now when it is not at hand.
    QImage show(int page, QSize pixels, qreal ratio);
    // Asks for the page at this pixel size on the renderer's thread, unless it is at hand or
    // already asked for.
    void renderAhead(int page, QSize pixels, qreal ratio);
    bool has(int page, QSize pixels) const;

private:
    struct Request {
        quint64 key;
        qreal ratio;
    };
    void keep(quint64 key, const QImage& image);

    QPdfDocument& document_;
    std::unique_ptr<QPdfPageRenderer> renderer_;
    QCache<quint64, QImage> cache_;
    // The page on show stays at hand even when it alone outweighs the cache.
    quint64 shownKey_ = 0;
    QImage shown_;
    QHash<quint64, Request> requests_;  // by request id
    QSet<quint64> requestedKeys_;
};

}  // namespace library
