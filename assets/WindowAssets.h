#pragma once

#include <QFont>
#include <QPixmap>
#include <QString>

namespace assets {

// The client's picture shown by the splash and About windows.
QPixmap splashPicture();

// "Font Awesome 5 Free Solid" at the pixel size, registered on first use. Falls back to the
// default font (the icons then show as boxes) only if the embedded font cannot be loaded.
QFont iconFont(int pixelSize);

// The text of one icon of the font.
QString iconText(char32_t codePoint);

}  // namespace assets
