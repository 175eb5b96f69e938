/*
 * Shows a fixed-size frameless window with a picture and a version line, paints its own background
 * and border, centres itself on the primary screen at each show and hides on a mouse press.
 */
#include "app/FormAbout.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "app/WindowColours.h"
#include "assets/WindowAssets.h"

namespace library {

TFormAbout::TFormAbout(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("FormAbout"));
    setFixedSize(385, 407);

    auto* const picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("ImageAbout"));
    picture->setGeometry(16, 16, 350, 350);
    picture->setScaledContents(true);
    picture->setPixmap(assets::splashPicture());

    auto* const version = new QLabel(QStringLiteral("Version 2.0.0"), this);
    version->setObjectName(QStringLiteral("LabelVersion"));
    QFont font(QStringLiteral("Noto Sans"));
    font.setPixelSize(14);
    version->setFont(font);
    QPalette palette = version->palette();
    palette.setColor(QPalette::WindowText, window_colours::kInfoText);
    version->setPalette(palette);
    version->move(16, 372);
    version->adjustSize();

    // Clicks on the picture and the label reach the window, which hides itself.
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    version->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TFormAbout::mousePressEvent(QMouseEvent* event) {
    event->accept();
    hide();
}

void TFormAbout::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), window_colours::kSilver);
    painter.setPen(Qt::white);
    // drawRect with a thin pen puts the far edges at x = width and y = height; without the one
    // pixel cut the right and bottom lines would fall outside the window.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TFormAbout::showEvent(QShowEvent* event) {
    if (const QScreen* const screen = QGuiApplication::primaryScreen()) {
        // For a free area of 1920 x 1040 at 0, 0 the centres are (959, 519) and (192, 203), which
        // puts the window at (767, 316).
        move(screen->availableGeometry().center() - rect().center());
    }
    QWidget::showEvent(event);
}

}  // namespace library
