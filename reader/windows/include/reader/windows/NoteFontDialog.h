#pragma once

#include <QColor>
#include <QFont>
#include <optional>

class QWidget;

namespace library {

// The note editor's font as the font dialog chooses it: face, size, style and colour.
struct NoteFont {
    QFont font;
    QColor color;
};

// The font dialog of the note window: Qt's font chooser with a colour row beside it, as the
// member knows it from a desktop font dialog. Empty when the member cancels.
std::optional<NoteFont> chooseNoteFont(QWidget* parent, const NoteFont& current);

}  // namespace library
