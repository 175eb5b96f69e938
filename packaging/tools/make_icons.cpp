// Paints the client's application icon (the open book of its splash picture on the same
// gradient tile, without the words) at each requested size, as
// <folder>/<size>x<size>/apps/<name>.png of an icon theme.
#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QStringList>
#include <cstdio>

namespace {

// Drawn on a 100 x 100 canvas and scaled, so every size shows the same picture.
constexpr double kCanvas = 100.0;

QImage icon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / kCanvas, size / kCanvas);

    QLinearGradient sky(0, 0, kCanvas, kCanvas);
    sky.setColorAt(0, QColor("#1565c0"));
    sky.setColorAt(1, QColor("#26a69a"));
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    p.drawRoundedRect(QRectF(2, 2, 96, 96), 14, 14);

    // Two pages bending away from the spine.
    const QPointF spineTop(50, 24);
    const QPointF spineBottom(50, 78);
    for (const int side : {-1, 1}) {
        QPainterPath page;
        page.moveTo(spineTop);
        page.cubicTo(50 + side * 15, 15, 50 + side * 35, 15, 50 + side * 44, 20);
        page.lineTo(50 + side * 44, 74);
        page.cubicTo(50 + side * 35, 69, 50 + side * 15, 69, spineBottom.x(), spineBottom.y());
        page.closeSubpath();
        p.setBrush(QColor(255, 255, 255, side < 0 ? 245 : 225));
        p.drawPath(page);
        // Lines of text only where they stay visible.
        if (size >= 32) {
            p.setPen(QPen(QColor(21, 101, 192, 90), 2.2, Qt::SolidLine, Qt::RoundCap));
            for (int line = 0; line < 5; ++line) {
                const double y = 31 + line * 8.5;
                p.drawLine(QPointF(50 + side * 9, y), QPointF(50 + side * 37, y - 3));
            }
            p.setPen(Qt::NoPen);
        }
    }
    p.setBrush(QColor("#ffca28"));
    p.drawRect(QRectF(48.5, 21, 3, 59));
    return image;
}

}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QGuiApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: make_icons <theme folder> <icon name> <size>...\n");
        return 2;
    }
    const QDir theme(QString::fromLocal8Bit(argv[1]));
    const QString name = QString::fromLocal8Bit(argv[2]);
    for (int i = 3; i < argc; ++i) {
        bool isNumber = false;
        const int size = QString::fromLocal8Bit(argv[i]).toInt(&isNumber);
        if (!isNumber || size < 1) {
            std::fprintf(stderr, "not a size: %s\n", argv[i]);
            return 2;
        }
        const QString folder = theme.filePath(QStringLiteral("%1x%1/apps").arg(size));
        const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
        if (!QDir().mkpath(folder) || !icon(size).save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
