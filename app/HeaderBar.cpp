/*
 * Assembles the header as one fixed-height panel holding four flat icon buttons, which a
 * horizontal layout places. The panel belongs to the given parent and the buttons to the panel, so
 * the returned struct carries plain pointers that its holder must not delete. No click is
 * connected here.
 */
#include "app/HeaderBar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>

#include "app/WindowColours.h"
#include "assets/WindowAssets.h"

namespace library {

namespace {

constexpr int kHeaderHeight = 41;
constexpr int kButtonSize = 32;
constexpr int kIconPixels = 20;

QPushButton* iconButton(QWidget* parent, const char* name, char32_t icon, const char* hint) {
    auto* const button = new QPushButton(assets::iconText(icon), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFont(assets::iconFont(kIconPixels));
    button->setFixedSize(kButtonSize, kButtonSize);
    // The caption is a private-use glyph: assistive technology reads the hint instead.
    button->setToolTip(QString::fromUtf8(hint));
    // Reads the tooltip back, so it has to follow setToolTip.
    button->setAccessibleName(button->toolTip());
    // A click leaves the keyboard focus with the widget that had it.
    button->setFocusPolicy(Qt::NoFocus);
    button->setFlat(true);
    return button;
}

}  // namespace

HeaderBar buildHeaderBar(QWidget* parent) {
    HeaderBar bar;
    bar.PanelHeader = new QFrame(parent);
    bar.PanelHeader->setObjectName(QStringLiteral("PanelHeader"));
    bar.PanelHeader->setFixedHeight(kHeaderHeight);
    // A child widget does not fill its background by default; without this the palette colour set
    // below would not show.
    bar.PanelHeader->setAutoFillBackground(true);
    QPalette palette = bar.PanelHeader->palette();
    palette.setColor(QPalette::Window, window_colours::kMenu);
    bar.PanelHeader->setPalette(palette);

    bar.btnLibrary = iconButton(bar.PanelHeader, "btnLibrary", U'\uF00A', "Daftar Buku");
    bar.btnReader = iconButton(bar.PanelHeader, "btnReader", U'\uF02D', "Reader Buku");
    bar.btnHelp = iconButton(bar.PanelHeader, "btnHelp", U'\uF059', "Bantuan");
    bar.btnAbout = iconButton(bar.PanelHeader, "btnAbout", U'\uF05A', "Tentang Aplikasi");

    // Library at x 8 and reader at x 46; help and About keep their distance to the right edge.
    auto* const layout = new QHBoxLayout(bar.PanelHeader);
    // 4 above, 32 of button and 5 below add up to the panel's 41, so changing one size means
    // adjusting the others.
    layout->setContentsMargins(8, 4, 9, 5);
    layout->setSpacing(0);
    layout->addWidget(bar.btnLibrary);
    layout->addSpacing(6);
    layout->addWidget(bar.btnReader);
    layout->addStretch(1);
    layout->addWidget(bar.btnHelp);
    layout->addSpacing(5);
    layout->addWidget(bar.btnAbout);
    return bar;
}

}  // namespace library
