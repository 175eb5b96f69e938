/*
 * Keeps rendered pages so that a page already drawn at a size need not be drawn again. show looks
 * at the image on show, then in the cache, and otherwise renders while the caller waits.
 * renderAhead only queues a render; the pageRendered handler puts the result on white and caches
 * it. requests_ and requestedKeys_ describe the same queued renders and have to change together.
 */
#include "reader/PageImages.h"

#include <QPainter>
#include <QPdfDocument>
#include <QPdfPageRenderer>

namespace library {

namespace {

// About a dozen A4 pages at 100 % on a 2x screen; in kilobytes.
constexpr qsizetype kCacheKilobytes = 160 * 1024;

quint64 keyOf(int page, QSize pixels) {
    // The page number starts at bit 40, the width takes bits 20 to 39 and the height the lowest
    // 20, so sides up to 1048575 pixels stay distinct.
    return (quint64(quint32(page)) << 40) | (quint64(pixels.width() & 0xFFFFF) << 20) |
           quint64(pixels.height() & 0xFFFFF);
}

// The library renders onto transparency; the page is white paper.
QImage onWhite(const QImage& rendered, qreal ratio) {
    QImage page(rendered.size(), QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        painter.drawImage(0, 0, rendered);
    }
    // Set only after painting, so that the image is copied pixel for pixel and not scaled by the
    // ratio.
    page.setDevicePixelRatio(ratio);
    return page;
}

}  // namespace

PageImages::PageImages(QPdfDocument& document)
    : document_(document), renderer_(std::make_unique<QPdfPageRenderer>()) {
    cache_.setMaxCost(kCacheKilobytes);
    renderer_->setRenderMode(QPdfPageRenderer::RenderMode::MultiThreaded);
    renderer_->setDocument(&document_);
    QObject::connect(
        renderer_.get(), &QPdfPageRenderer::pageRendered, renderer_.get(),
        [this](int, QSize, const QImage& image, QPdfDocumentRenderOptions, quint64 requestId) {
            const auto request = requests_.find(requestId);
            if (request == requests_.end()) {
                return;
            }
            const Request done = *request;
            requests_.erase(request);
            requestedKeys_.remove(done.key);
            // A null image is a failed render; its request is already forgotten, so the page can
            // be asked for again. The key may be cached by now because show rendered the page in
            // the meantime.
            if (!image.isNull() && !cache_.contains(done.key)) {
                keep(done.key, onWhite(image, done.ratio));
            }
        });
}

PageImages::~PageImages() = default;

QImage PageImages::show(int page, QSize pixels, qreal ratio) {
    const quint64 key = keyOf(page, pixels);
    if (key == shownKey_ && !shown_.isNull()) {
        return shown_;
    }
    if (const QImage* cached = cache_.object(key)) {
        shown_ = *cached;
    } else {
        shown_ = onWhite(document_.render(page, pixels), ratio);
        keep(key, shown_);
    }
    shownKey_ = key;
    return shown_;
}

void PageImages::renderAhead(int page, QSize pixels, qreal ratio) {
    const quint64 key = keyOf(page, pixels);
    if (has(page, pixels) || requestedKeys_.contains(key)) {
        return;
    }
    const quint64 id = renderer_->requestPage(page, pixels);
    // An id of 0 means that no render was queued, so nothing is recorded that would block a later
    // request.
    if (id != 0) {
        requests_.insert(id, {key, ratio});
        requestedKeys_.insert(key);
    }
}

bool PageImages::has(int page, QSize pixels) const {
    const quint64 key = keyOf(page, pixels);
    return (key == shownKey_ && !shown_.isNull()) || cache_.contains(key);
}

void PageImages::keep(quint64 key, const QImage& image) {
    // The cache owns the new QImage, which shares its pixels with the original. A 1000 x 1024
    // image at four bytes a pixel costs 4000, and the minimum of 1 keeps tiny images from counting
    // as free.
    cache_.insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
}

}  // namespace library
