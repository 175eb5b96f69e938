/*
 * Takes a new note: an editor with a save button and a font button. startNote empties the editor
 * and shows the window, note() packs the text, font, colour and today's date into a NoteContent,
 * and btnSaveNotesClick passes that to the saver_ callback. Font and colour live in the editor
 * widget itself, where btnSettingsClick changes them and note() reads them back. Edits by the user
 * are reported through typing_.
 */
#include "reader/windows/FormSticky.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLocale>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "assets/WindowAssets.h"
#include "service/Dialogs.h"

namespace library {

namespace {

constexpr char32_t kSaveGlyph = 0xF0C7;
constexpr char32_t kGearsGlyph = 0xF085;

QToolButton* glyphButton(QWidget* parent, const char* name, char32_t glyph, const char* hint) {
    auto* const button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFont(assets::iconFont(16));
    button->setText(assets::iconText(glyph));
    button->setToolTip(QString::fromUtf8(hint));
    button->setFixedSize(30, 30);
    button->setAutoRaise(true);
    return button;
}

QColor textColorOf(const QTextEdit& editor) {
    return editor.palette().color(QPalette::Text);
}

}  // namespace

TFormSticky::TFormSticky(IDialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Dialog), dialogs_(dialogs) {
    setObjectName(QStringLiteral("FormSticky"));
    setWindowTitle(QString::fromLatin1(kCaption));
    resize(320, 260);

    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    auto* const buttons = new QHBoxLayout;
    btnSaveNotes = glyphButton(this, "btnSaveNotes", kSaveGlyph, "Simpan Catatan");
    btnSettings = glyphButton(this, "btnSettings", kGearsGlyph, "Font Settings");
    buttons->addWidget(btnSaveNotes);
    buttons->addWidget(btnSettings);
    buttons->addStretch();
    layout->addLayout(buttons);

    RichEdit1 = new QTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    // Saved as plain text in one font: pasted formatting would show what is not kept.
    RichEdit1->setAcceptRichText(false);
    QPalette palette = RichEdit1->palette();
    palette.setColor(QPalette::Base, colorFromValue(kEditorColor));
    palette.setColor(QPalette::Text, Qt::black);
    RichEdit1->setPalette(palette);
    QFont font(QStringLiteral("Noto Sans"));
    font.setPointSize(10);
    RichEdit1->setFont(font);
    layout->addWidget(RichEdit1);

    chooser_ = [this](const NoteFont& current) { return chooseNoteFont(this, current); };
    connect(RichEdit1, &QTextEdit::textChanged, this, [this] {
        // clearing_ is set while startNote empties the editor: that change also emits textChanged
        // but is no typing.
        if (typing_ && !clearing_) {
            typing_();
        }
    });
    connect(btnSaveNotes, &QToolButton::clicked, this, [this] { btnSaveNotesClick(); });
    connect(btnSettings, &QToolButton::clicked, this, [this] { btnSettingsClick(); });
}

// Font and colour stay as they were last chosen, since clear() drops the text and not the widget's
// font or palette.
void TFormSticky::startNote() {
    clearing_ = true;
    RichEdit1->clear();
    clearing_ = false;
    show();
    raise();
    activateWindow();
}

NoteContent TFormSticky::note() const {
    NoteContent note;
    const QFont font = RichEdit1->font();
    note.font = font.family().toStdString();
    note.size = font.pointSize() > 0 ? font.pointSize() : qRound(font.pointSizeF());
    note.font_color = colorValue(textColorOf(*RichEdit1));
    // Stored as text in the system's short format, so it reads the way this system writes dates
    // when the note is made.
    note.date =
        QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat).toStdString();
    QString text = RichEdit1->toPlainText();
    // "ab\ncd", 5 characters, becomes "ab\r\ncd", 6 characters; TFormNotes::showNote turns it
    // back.
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    note.text = text.toStdString();
    return note;
}

void TFormSticky::btnSettingsClick() {
    const std::optional<NoteFont> chosen = chooser_({RichEdit1->font(), textColorOf(*RichEdit1)});
    if (!chosen) {
        return;
    }
    // Applies to the whole text: the note has one font and one colour, as NoteContent has one
    // field for each.
    RichEdit1->setFont(chosen->font);
    QPalette palette = RichEdit1->palette();
    palette.setColor(QPalette::Text, chosen->color);
    RichEdit1->setPalette(palette);
}

void TFormSticky::btnSaveNotesClick() {
    try {
        if (saver_) {
            // Saving comes before close(): if saver_ throws, the window stays open with the text
            // still in it and the message tells why.
            saver_(note());
        }
        close();
    } catch (const std::exception& failure) {
        dialogs_.error(std::string(kSaveErrorTag) + failure.what());
    }
}

}  // namespace library
