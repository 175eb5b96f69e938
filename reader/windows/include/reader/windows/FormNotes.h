#pragma once

#include <QWidget>
#include <functional>

#include "reader/bookdata/AnnotationDocument.h"

class QLabel;
class QTextEdit;
class QToolButton;

namespace library {

class IDialogs;

// The note viewer: a borderless window showing one note with its date; it closes, or deletes the
// note after asking. The note is read only: nothing typed here could be kept. Its texts come
// from a document the service hands back, so they show as plain text, never as markup. Created
// once with the application and shown without blocking.
class TFormNotes final : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kDeleteQuestion = "Hapus Catatan Ini?";
    static constexpr int kBackgroundColor = 12382963;
    // Red F0, green EA, blue 75.
    static constexpr int kPanelColor = 7727856;

    explicit TFormNotes(IDialogs& dialogs, QWidget* parent = nullptr);

    // Deletes the note on show (the annotation tools know which one it is).
    void setNoteDeleter(std::function<void()> deleter) { deleter_ = std::move(deleter); }

    // The editor takes the note's font size, name and colour and its text, the label its date.
    void showNote(const NoteContent& note);

    // Close.
    void Button1Click();
    // Asks; OK deletes the note and closes, Cancel leaves the window as it is.
    void Button2Click();

    QWidget* PanelTop = nullptr;
    QLabel* Label1 = nullptr;
    QToolButton* Button1 = nullptr;
    QToolButton* Button2 = nullptr;
    QTextEdit* RichEdit1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    IDialogs& dialogs_;
    std::function<void()> deleter_;
};

}  // namespace library
