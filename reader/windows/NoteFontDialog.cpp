/*
 * Lets the user pick a font and a colour for notes in one modal dialog. It starts from the current
 * choice and gives back the new pair on OK, or no value when cancelled.
 */
#include "reader/windows/NoteFontDialog.h"

#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace library {

namespace {

void paintSwatch(QPushButton* swatch, const QColor& color) {
    swatch->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border: 1px solid #808080; }")
            .arg(color.name()));
}

}  // namespace

std::optional<NoteFont> chooseNoteFont(QWidget* parent, const NoteFont& current) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Font"));
    auto* const layout = new QVBoxLayout(&dialog);

    // Qt's chooser inside this dialog, without buttons of its own.
    auto* const fonts = new QFontDialog(current.font, &dialog);
    // A QFontDialog is a window by default; the Widget flag makes it an ordinary child that the
    // layout can place.
    fonts->setWindowFlags(Qt::Widget);
    fonts->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    layout->addWidget(fonts);

    QColor color = current.color;
    auto* const colorRow = new QHBoxLayout;
    colorRow->addWidget(new QLabel(QStringLiteral("Warna"), &dialog));
    auto* const swatch = new QPushButton(&dialog);
    swatch->setFixedSize(48, 22);
    paintSwatch(swatch, color);
    // Captures the locals by reference, which holds because exec() below returns before they go
    // out of scope.
    QObject::connect(swatch, &QPushButton::clicked, &dialog, [&] {
        const QColor chosen = QColorDialog::getColor(color, &dialog);
        // A cancelled colour dialog returns an invalid colour; the earlier one then stays.
        if (chosen.isValid()) {
            color = chosen;
            paintSwatch(swatch, color);
        }
    });
    colorRow->addWidget(swatch);
    colorRow->addStretch();
    layout->addLayout(colorRow);

    auto* const buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);

    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    // color holds the last swatch choice; it goes out with the font on OK alone.
    return NoteFont{fonts->currentFont(), color};
}

}  // namespace library
