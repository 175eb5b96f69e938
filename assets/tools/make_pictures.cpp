// Paints the pictures of the page-asset archive into a folder. The artwork is our own and made at
// build time, so the tree carries no binary pictures.
#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>

namespace {

bool save(const QImage& image, const QDir& folder, const QString& name) {
    const QString path = folder.filePath(name);
    // The null format makes Qt choose the encoder from the suffix of the name, so the names given
    // in main decide between JPEG and PNG. 92 is the quality on Qt's scale of 0 to 100.
    if (!image.save(path, nullptr, 92)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// A neutral book cover shown until the real cover has loaded.
QImage coverPlaceholder() {
    // The pixels of a new QImage are uninitialised and RGB32 has no transparency, so the gradient
    // has to cover the whole image before anything else is drawn.
    QImage image(300, 420, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient shade(0, 0, 300, 420);
    shade.setColorAt(0, QColor("#e9ecef"));
    shade.setColorAt(1, QColor("#ced4da"));
    p.fillRect(image.rect(), shade);
    p.fillRect(QRect(0, 0, 18, 420), QColor("#adb5bd"));
    p.setPen(QPen(QColor("#868e96"), 6));
    p.setBrush(Qt::NoBrush);
    // The circle is centred on the cover to the right of the 18-pixel strip: 18 + (300 - 18) / 2 =
    // 159.
    p.drawEllipse(QPoint(159, 190), 34, 34);
    p.setPen(QPen(QColor("#495057"), 6));
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so this
    // starts at twelve and runs a quarter turn clockwise. The box is that of the circle above (159
    // - 34 = 125, 190 - 34 = 156, side 2 * 34 = 68), so the dark arc lies exactly on its upper
    // right quarter.
    p.drawArc(QRect(125, 156, 68, 68), 90 * 16, -90 * 16);
    return image;
}

QImage bannerPlaceholder() {
    QImage image(1200, 300, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient shade(0, 0, 1200, 300);
    shade.setColorAt(0, QColor("#dee2e6"));
    shade.setColorAt(1, QColor("#f8f9fa"));
    p.fillRect(image.rect(), shade);
    p.setPen(QPen(QColor("#adb5bd"), 8));
    p.drawEllipse(QPoint(600, 150), 40, 40);
    return image;
}

QImage avatar() {
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    // Without this fill the corners outside the circle would keep whatever the new image's memory
    // held.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#ced4da"));
    p.drawEllipse(QRect(0, 0, 64, 64));
    p.setBrush(QColor("#ffffff"));
    p.drawEllipse(QRect(21, 12, 22, 22));
    // Half a turn from three o'clock keeps the upper half of the ellipse, closed by a straight
    // line at y = 38 + 40 / 2 = 58, which gives the shoulders below the head.
    p.drawChord(QRect(10, 38, 44, 40), 0, 180 * 16);
    return image;
}

QImage headerLogo() {
    QImage image(180, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#1e88e5"));
    p.drawRoundedRect(QRect(2, 4, 32, 32), 6, 6);
    p.setBrush(QColor("#ffffff"));
    // The bars cover x 10 to 17 and 19 to 26, which leaves a 2-pixel gap centred on x = 18, the
    // middle of the tile (2 + 32 / 2).
    p.drawRect(QRect(10, 11, 7, 18));
    p.drawRect(QRect(19, 11, 7, 18));
    // Text is drawn with the pen, which was switched off for the shapes, so it has to be set again
    // here.
    p.setPen(QColor("#263238"));
    QFont font("Noto Sans");
    font.setPixelSize(18);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRect(42, 0, 138, 40), Qt::AlignVCenter | Qt::AlignLeft, "e-Library");
    return image;
}

// The soft shadow drawn under a book cover.
QImage bookShadow() {
    QImage image(300, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The centre matches that of the ellipse below, whose box runs from y = -12 to 28; its top 12
    // rows fall outside the image. The shade fades to nothing at the left and right ends, 150
    // away, but at the bottom edge, only 20 away, its alpha is still about 110 * 130 / 150 = 95.
    QRadialGradient shade(QPointF(150, 8), 150);
    shade.setColorAt(0, QColor(0, 0, 0, 110));
    shade.setColorAt(1, QColor(0, 0, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    p.drawEllipse(QRectF(0, -12, 300, 40));
    return image;
}

QImage loadingRing() {
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor("#d9d9d9"), 6));
    p.drawEllipse(QRect(6, 6, 52, 52));
    p.setPen(QPen(QColor("#1e88e5"), 6));
    // Same box and pen width as the grey ring, so the blue covers its upper right quarter and must
    // be drawn second.
    p.drawArc(QRect(6, 6, 52, 52), 90 * 16, -90 * 16);
    return image;
}

// The client's own picture, shown by the splash and About windows (stretched to 350 x 350).
QImage splashPicture() {
    constexpr int kSize = 700;
    QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, kSize, kSize);
    sky.setColorAt(0, QColor("#1565c0"));
    sky.setColorAt(1, QColor("#26a69a"));
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    p.drawRoundedRect(QRectF(0, 0, kSize, kSize), 64, 64);

    // An open book: two pages bending away from the spine.
    const QPointF spineTop(350, 190);
    const QPointF spineBottom(350, 430);
    // side mirrors each x about the spine at 350: the outer edge lies at 350 - 210 = 140 for the
    // left page and at 560 for the right.
    for (const int side : {-1, 1}) {
        QPainterPath page;
        page.moveTo(spineTop);
        page.cubicTo(350 + side * 70, 150, 350 + side * 160, 150, 350 + side * 210, 175);
        page.lineTo(350 + side * 210, 415);
        // The bottom edge is the top curve traced back towards the spine, each y lower by 240 (175
        // to 415, 150 to 390, 190 to 430), so both edges bend alike.
        page.cubicTo(350 + side * 160, 390, 350 + side * 70, 390, spineBottom.x(), spineBottom.y());
        page.closeSubpath();
        p.setBrush(QColor(255, 255, 255, side < 0 ? 245 : 225));
        p.drawPath(page);
        p.setPen(QPen(QColor(21, 101, 192, 90), 6, Qt::SolidLine, Qt::RoundCap));
        for (int line = 0; line < 5; ++line) {
            // The five lines start at y = 215, 251, 287, 323 and 359 near the spine and end 12
            // higher at the outer side.
            const double y = 215 + line * 36;
            p.drawLine(QPointF(350 + side * 40, y), QPointF(350 + side * 175, y - 12));
        }
        // The pen goes off again so that the second page and the spine bar get no outline.
        p.setPen(Qt::NoPen);
    }
    // Drawn after both pages to cover their join: 12 wide about x = 350, and 10 beyond the spine's
    // ends at top and bottom.
    p.setBrush(QColor("#ffca28"));
    p.drawRect(QRectF(344, 180, 12, 260));

    p.setPen(QColor("#ffffff"));
    QFont title("Noto Sans");
    title.setPixelSize(62);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRectF(0, 470, kSize, 90), Qt::AlignCenter, "e-Ravona");
    QFont subtitle("Noto Sans");
    subtitle.setPixelSize(34);
    subtitle.setLetterSpacing(QFont::AbsoluteSpacing, 8);
    p.setFont(subtitle);
    p.drawText(QRectF(0, 555, kSize, 60), Qt::AlignCenter, "LIBRARY");
    return image;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Has to come before the application object, which picks its platform plugin when constructed;
    // offscreen lets the tool run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: make_pictures <archive picture folder> <window picture folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const QDir windowFolder(QString::fromLocal8Bit(argv[2]));
    // mkpath also succeeds for a folder that already exists, so the tool can be run again over its
    // earlier output.
    if (!QDir().mkpath(folder.path()) || !QDir().mkpath(windowFolder.path())) {
        std::fprintf(stderr, "cannot create the output folders\n");
        return 1;
    }
    // The chain stops at the first picture that cannot be written; save has then printed its path,
    // and the later ones are not painted.
    const bool ok = save(coverPlaceholder(), folder, "loading.jpg") &&
                    save(bannerPlaceholder(), folder, "loading-banner.jpg") &&
                    save(avatar(), folder, "user.png") && save(headerLogo(), folder, "logo.png") &&
                    save(bookShadow(), folder, "book-shadow.png") &&
                    save(loadingRing(), folder, "loading.png") &&
                    save(splashPicture(), windowFolder, "splash.png");
    return ok ? 0 : 1;
}
