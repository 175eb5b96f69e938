// A saved annotation document as the service hands it back: read, painted off-screen on every
// page it names, hit-tested where its entries lie and around them, and an entry deleted.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <set>

#include "fuzz/FuzzJson.h"
#include "reader/bookdata/AnnotationDocument.h"
#include "reader/pageview/AnnotationPainter.h"

using library::AnnotationDocument;
using library::Json;
using library::PageMapping;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto parsed = library::fuzzing::answerOf(data, size);
    if (!parsed) {
        return 0;
    }
    Json& document = *parsed;
    // An A4 page at half size, 12 pixels in from the image's corner.
    const PageMapping map{QPoint(12, 12), 0.5, 842.0};
    QImage image(320, 450, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    try {
        AnnotationDocument annotations(document);
        std::set<int> pages{0};
        for (std::size_t i = 0; i < annotations.size() && pages.size() < 4; ++i) {
            pages.insert(library::entryPage(annotations.entry(i)));
        }
        for (const int page : pages) {
            {
                QPainter painter(&image);
                library::paintAnnotations(painter, document, page, map, 0);
            }
            for (std::size_t i = 0; i < annotations.size() && i < 8; ++i) {
                const QRect box = library::hitBox(annotations.entry(i), map);
                for (const QPoint pointer : {box.center(), box.bottomRight(), QPoint(100, 100)}) {
                    (void)annotations.hitTest(page, pointer, map);
                }
            }
        }
        (void)annotations.removeAt(0);
        (void)annotations.removeAt(annotations.size());
        (void)document.dump();
    } catch (const std::exception&) {
        // Refused: the reader shows the paint or click error tag.
    }
    return 0;
}
