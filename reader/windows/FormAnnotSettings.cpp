/*
 * Builds a small borderless window for picking three annotation colours, each row pairing a swatch
 * with a button. The constructor lays out the rows, paints the swatches from the window's own
 * colour fields and wires the buttons. A pick goes from btnColorClick through chooser_ to
 * setSwatch, which updates field and swatch together. Rectangle and pen picks also reach the
 * shared colors_ at once, while a highlighter pick waits for btnSimpanClick. When colors_ is null,
 * picks stay within the window.
 */
#include "reader/windows/FormAnnotSettings.h"

#include <QColorDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "assets/WindowAssets.h"
#include "service/Dialogs.h"

namespace library {

namespace {

constexpr char32_t kCloseGlyph = 0xF00D;

// The colour shows because addRow makes the frame fill its own background. A widget hands out its
// palette read-only, so a copy is changed and set back.
void paintSwatch(QFrame* swatch, int color) {
    QPalette palette = swatch->palette();
    palette.setColor(QPalette::Window, colorFromValue(color));
    swatch->setPalette(palette);
}

}  // namespace

TFormAnnotSettings::TFormAnnotSettings(IDialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), dialogs_(dialogs) {
    setObjectName(QStringLiteral("FormAnnotSettings"));
    setFixedSize(260, 190);
    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);

    PanelTitle = new QWidget(this);
    PanelTitle->setObjectName(QStringLiteral("PanelTitle"));
    QPalette titlePalette = PanelTitle->palette();
    titlePalette.setColor(QPalette::Window, Qt::black);
    titlePalette.setColor(QPalette::WindowText, Qt::white);
    titlePalette.setColor(QPalette::ButtonText, Qt::white);
    PanelTitle->setPalette(titlePalette);
    // A child widget does not paint its Window colour by default; without this the black bar would
    // not show.
    PanelTitle->setAutoFillBackground(true);
    auto* const title = new QHBoxLayout(PanelTitle);
    title->setContentsMargins(8, 2, 2, 2);
    title->addWidget(new QLabel(QString::fromLatin1(kTitle), PanelTitle));
    title->addStretch();
    btnClose = new QToolButton(PanelTitle);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setFont(assets::iconFont(14));
    btnClose->setText(assets::iconText(kCloseGlyph));
    btnClose->setAutoRaise(true);
    title->addWidget(btnClose);
    layout->addWidget(PanelTitle);

    auto* const rows = new QGridLayout;
    rows->setContentsMargins(12, 6, 12, 6);
    // The last two parameters are references to the member pointers, so one call both creates a
    // row's widgets and fills the members that the wiring and setSwatch rely on. The window is
    // their parent and deletes them.
    const auto addRow = [&](int at, const char* caption, const char* swatchName,
                            const char* buttonName, QFrame*& swatch, QPushButton*& button) {
        rows->addWidget(new QLabel(QString::fromLatin1(caption), this), at, 0);
        swatch = new QFrame(this);
        swatch->setObjectName(QString::fromLatin1(swatchName));
        swatch->setFrameShape(QFrame::Box);
        swatch->setAutoFillBackground(true);
        swatch->setFixedSize(48, 20);
        rows->addWidget(swatch, at, 1);
        button = new QPushButton(QStringLiteral("..."), this);
        button->setObjectName(QString::fromLatin1(buttonName));
        button->setFixedWidth(32);
        rows->addWidget(button, at, 2);
    };
    addRow(0, "Highlighter", "shapeHighlighter", "btnColorHighlighter", shapeHighlighter,
           btnColorHighlighter);
    addRow(1, "Rectangle", "shapeRectangle", "btnColorRectangle", shapeRectangle,
           btnColorRectangle);
    addRow(2, "Pen Ink", "shapeInk", "btnColorPen", shapeInk, btnColorPen);
    layout->addLayout(rows);

    btnSimpan = new QPushButton(QStringLiteral("Simpan"), this);
    btnSimpan->setObjectName(QStringLiteral("btnSimpan"));
    auto* const bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnSimpan);
    bottom->addSpacing(12);
    layout->addLayout(bottom);

    // addRow leaves the frames without a colour of their own, so the starting colours go on once
    // all three exist.
    paintSwatch(shapeHighlighter, highlighter_);
    paintSwatch(shapeRectangle, rectangle_);
    paintSwatch(shapeInk, ink_);

    // A cancelled dialog returns an invalid QColor, turned here into an empty optional so that
    // btnColorClick can leave everything as it was.
    chooser_ = [this](const QColor& current) -> std::optional<QColor> {
        const QColor chosen = QColorDialog::getColor(current, this);
        return chosen.isValid() ? std::optional<QColor>(chosen) : std::nullopt;
    };
    connect(btnColorHighlighter, &QPushButton::clicked, this,
            [this] { btnColorClick(Row::Highlighter); });
    connect(btnColorRectangle, &QPushButton::clicked, this,
            [this] { btnColorClick(Row::Rectangle); });
    connect(btnColorPen, &QPushButton::clicked, this, [this] { btnColorClick(Row::PenInk); });
    connect(btnSimpan, &QPushButton::clicked, this, [this] { btnSimpanClick(); });
    connect(btnClose, &QToolButton::clicked, this, [this] { close(); });
}

int TFormAnnotSettings::swatchColor(Row row) const {
    switch (row) {
        case Row::Highlighter:
            return highlighter_;
        case Row::Rectangle:
            return rectangle_;
        case Row::PenInk:
            return ink_;
    }
    return 0;
}

QFrame* TFormAnnotSettings::swatch(Row row) const {
    switch (row) {
        case Row::Highlighter:
            return shapeHighlighter;
        case Row::Rectangle:
            return shapeRectangle;
        case Row::PenInk:
            return shapeInk;
    }
    return nullptr;
}

// Field and frame change together because btnSimpanClick saves the fields, not what the frames
// show.
void TFormAnnotSettings::setSwatch(Row row, int color) {
    switch (row) {
        case Row::Highlighter:
            highlighter_ = color;
            break;
        case Row::Rectangle:
            rectangle_ = color;
            break;
        case Row::PenInk:
            ink_ = color;
            break;
    }
    paintSwatch(swatch(row), color);
}

void TFormAnnotSettings::btnColorClick(Row row) {
    try {
        // The dialog starts from the shared colours, or from the defaults of AnnotationColors when
        // there are none, not from the swatch.
        const AnnotationColors current = colors_ != nullptr ? *colors_ : AnnotationColors{};
        const int start = row == Row::Highlighter ? current.HighlighterColor
                          : row == Row::Rectangle ? current.RectangleColor
                                                  : current.PenColor;
        const std::optional<QColor> chosen = chooser_(colorFromValue(start));
        if (!chosen) {
            return;
        }
        const int value = colorValue(*chosen);
        setSwatch(row, value);
        // These two take effect without a save, so closing the window does not undo them.
        if (colors_ != nullptr && row == Row::Rectangle) {
            colors_->RectangleColor = value;
        } else if (colors_ != nullptr && row == Row::PenInk) {
            colors_->PenColor = value;
        }
    } catch (const std::exception& failure) {
        // An exception must not escape into Qt's event loop, which called this through a click, so
        // it ends in an error box.
        dialogs_.error(std::string(kPickErrorTag) + failure.what());
    }
}

void TFormAnnotSettings::btnSimpanClick() {
    // Copies all three fields, including those of rows that were not touched.
    if (colors_ != nullptr) {
        colors_->HighlighterColor = highlighter_;
        colors_->RectangleColor = rectangle_;
        colors_->PenColor = ink_;
    }
    close();
}

void TFormAnnotSettings::showEvent(QShowEvent* event) {
    // Borderless: no window manager places it, so it opens in the middle of the screen.
    if (const QScreen* const screen = QGuiApplication::primaryScreen()) {
        // Subtracting the window's own centre turns the screen's centre into a top-left corner: at
        // 260 by 190 that is (129, 94), so a screen centre of (959, 519) gives (830, 425).
        move(screen->availableGeometry().center() - rect().center());
    }
    QWidget::showEvent(event);
}

}  // namespace library
