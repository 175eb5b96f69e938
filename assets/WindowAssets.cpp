/*
 * Supplies the windows' picture and icon font from resources embedded in the program.
 */
#include "assets/WindowAssets.h"

#include <QFontDatabase>
#include <QStringList>

namespace assets {

QPixmap splashPicture() {
    return QPixmap(QStringLiteral(":/window/splash.png"));
}

QFont iconFont(int pixelSize) {
    // A static initialiser runs once, so the font is registered a single time however many sizes
    // are asked for.
    static const QString family = [] {
        const int id =
            QFontDatabase::addApplicationFont(QStringLiteral(":/window/fa-solid-900.ttf"));
        // A failed registration gives id -1, whose family list is empty, so first() needs the
        // check below.
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.first();
    }();
    QFont font(family);
    // The file's family is "Font Awesome 5 Free"; its solid face has weight 900.
    font.setStyleName(QStringLiteral("Solid"));
    font.setWeight(QFont::Black);
    font.setPixelSize(pixelSize);
    return font;
}

// fromUcs4 also handles code points above U+FFFF, which need two QChars.
QString iconText(char32_t codePoint) {
    return QString::fromUcs4(&codePoint, 1);
}

}  // namespace assets
