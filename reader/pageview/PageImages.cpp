#include "reader/pageview/PageImages.h"

#include <QPdfDocument>

namespace library {

namespace {

// Pages kept besides the one on show: the two beside it and the last two shown, whatever the
// zoom. Three books are open at once, each with a cache of its own, so this stays small.
constexpr qsizetype kCachedPages = 4;

quint64 keyOf(int page, QSize pixels) {
    return (quint64(quint32(page)) << 40) | (quint64(pixels.width() & 0xFFFFF) << 20) |
           quint64(pixels.height() & 0xFFFFF);
}

}  // namespace

QImage onWhitePaper(QImage rendered, qreal ratio) {
    // Premultiplied, each channel is at most alpha, and over white it becomes
    // channel + (255 - alpha) without a carry into the next channel. Qt converts in place with
    // SIMD; the loop below vectorises. (Painting the image over white costs as much as rendering.)
    rendered.convertTo(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < rendered.height(); ++y) {
        auto* pixel = reinterpret_cast<quint32*>(rendered.scanLine(y));
        for (auto* const end = pixel + rendered.width(); pixel != end; ++pixel) {
            const quint32 uncovered = 255 - (*pixel >> 24);
            *pixel = (*pixel + (uncovered | uncovered << 8 | uncovered << 16)) | 0xFF000000u;
        }
    }
    rendered.reinterpretAsFormat(QImage::Format_RGB32);
    rendered.setDevicePixelRatio(ratio);
    return rendered;
}

PageImages::PageImages(QPdfDocument& document)
    : document_(document), renderContext_(std::make_unique<QObject>()) {
    cache_.setMaxCost(kCachedPages);
    thread_.setObjectName(QStringLiteral("page renderer"));
    renderContext_->moveToThread(&thread_);
}

PageImages::~PageImages() {
    // The render in progress ends first; what it would deliver is dropped with mainContext_.
    thread_.quit();
    thread_.wait();
}

QImage PageImages::show(int page, QSize pixels, qreal ratio) {
    const quint64 key = keyOf(page, pixels);
    if (key == shownKey_ && !shown_.isNull()) {
        return shown_;
    }
    if (const QImage* cached = cache_.object(key)) {
        shown_ = *cached;
    } else {
        shown_ = onWhitePaper(document_.render(page, pixels), ratio);
        keep(key, shown_);
    }
    shownKey_ = key;
    return shown_;
}

void PageImages::renderAhead(int page, QSize pixels, qreal ratio) {
    const quint64 key = keyOf(page, pixels);
    if (has(page, pixels) || requested_.contains(key)) {
        return;
    }
    requested_.insert(key);
    // Started with the first request, so that showing the first page never waits for it.
    if (!thread_.isRunning()) {
        thread_.start();
    }
    QPdfDocument* const document = &document_;
    QObject* const back = &mainContext_;
    QMetaObject::invokeMethod(
        renderContext_.get(),
        [this, document, back, key, page, pixels, ratio, generation = generation_] {
            QImage image = onWhitePaper(document->render(page, pixels), ratio);
            QMetaObject::invokeMethod(
                back,
                [this, key, generation, image = std::move(image)] {
                    if (generation != generation_) {
                        return;
                    }
                    requested_.remove(key);
                    if (!image.isNull() && !cache_.contains(key)) {
                        keep(key, image);
                    }
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

bool PageImages::has(int page, QSize pixels) const {
    const quint64 key = keyOf(page, pixels);
    return (key == shownKey_ && !shown_.isNull()) || cache_.contains(key);
}

void PageImages::release() {
    cache_.clear();
    shown_ = QImage();
    shownKey_ = 0;
    requested_.clear();
    ++generation_;
}

void PageImages::keep(quint64 key, const QImage& image) {
    cache_.insert(key, new QImage(image), 1);
}

}  // namespace library
