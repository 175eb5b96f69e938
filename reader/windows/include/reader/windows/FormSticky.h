#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "reader/bookdata/AnnotationDocument.h"
#include "reader/windows/NoteFontDialog.h"

class QTextEdit;
class QToolButton;

namespace library {

class IDialogs;

// The sticky-note window: the member writes a new note and saves it onto the page where the
// sticky-note tool placed it. Created once with the application and shown without blocking.
class TFormSticky final : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kCaption = "My Notes";
    // Red F3, green F2, blue BC.
    static constexpr int kEditorColor = 12382963;
    static constexpr const char* kSaveErrorTag = "Adding Sticky Notes Error : ";

    // Where a saved note goes (the annotation tools); it may throw, which is shown.
    using NoteSaver = std::function<void(const NoteContent&)>;
    using FontChooser = std::function<std::optional<NoteFont>(const NoteFont& current)>;

    explicit TFormSticky(IDialogs& dialogs, QWidget* parent = nullptr);

    void setNoteSaver(NoteSaver saver) { saver_ = std::move(saver); }
    // Told each time the member changes the editor's text (not when a new note clears it).
    void setTypingListener(std::function<void()> listener) { typing_ = std::move(listener); }
    // The font dialog; the window's own by default.
    void setFontChooser(FontChooser chooser) { chooser_ = std::move(chooser); }

    // The sticky-note tool's part: an empty editor, the window shown without waiting.
    void startNote();
    // What the editor holds as a note: its font's name and size, its text colour, today's date
    // in the system's short format and its plain text with CR LF line ends.
    NoteContent note() const;

    // The font dialog's choice becomes the editor's font name, size, colour and style.
    void btnSettingsClick();
    // Hands the note to the saver and closes; a failure is shown and the window stays.
    void btnSaveNotesClick();

    QTextEdit* RichEdit1 = nullptr;
    QToolButton* btnSaveNotes = nullptr;
    QToolButton* btnSettings = nullptr;

private:
    IDialogs& dialogs_;
    NoteSaver saver_;
    FontChooser chooser_;
    std::function<void()> typing_;
    bool clearing_ = false;
};

}  // namespace library
