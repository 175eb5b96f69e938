/*
 * Shows one saved note in a small borderless window and lets the user delete it. showNote fills
 * the editor and the date label from a NoteContent and brings the window up, so the same window
 * serves one note after another. The bin button asks for confirmation, runs the stored deleter_
 * callback and closes; the close button just closes. The text is read-only here.
 */
#include "reader/windows/FormNotes.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "assets/WindowAssets.h"
#include "service/Dialogs.h"

namespace library {

namespace {

constexpr char32_t kCloseGlyph = 0xF00D;
constexpr char32_t kBinGlyph = 0xF2ED;

QToolButton* glyphButton(QWidget* parent, const char* name, char32_t glyph) {
    auto* const button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFont(assets::iconFont(14));
    button->setText(assets::iconText(glyph));
    button->setFixedSize(26, 26);
    button->setAutoRaise(true);
    return button;
}

// Sets one palette role and turns on background filling. The colour goes through colorFromValue,
// as the notes' colours do in showNote.
void fill(QWidget* widget, QPalette::ColorRole role, int color) {
    QPalette palette = widget->palette();
    palette.setColor(role, colorFromValue(color));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

}  // namespace

TFormNotes::TFormNotes(IDialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), dialogs_(dialogs) {
    setObjectName(QStringLiteral("FormNotes"));
    resize(300, 240);
    fill(this, QPalette::Window, kBackgroundColor);

    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    PanelTop = new QWidget(this);
    PanelTop->setObjectName(QStringLiteral("PanelTop"));
    fill(PanelTop, QPalette::Window, kPanelColor);
    auto* const top = new QHBoxLayout(PanelTop);
    top->setContentsMargins(8, 2, 2, 2);
    Label1 = new QLabel(QStringLiteral("Note Date"), PanelTop);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    Button1 = glyphButton(PanelTop, "Button1", kCloseGlyph);
    Button2 = glyphButton(PanelTop, "Button2", kBinGlyph);
    top->addWidget(Label1);
    top->addStretch();
    top->addWidget(Button2);
    top->addWidget(Button1);
    layout->addWidget(PanelTop);

    RichEdit1 = new QTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setReadOnly(true);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setFrameShape(QFrame::NoFrame);
    // The text area is drawn on the editor's viewport, a widget of its own, so the colour is set
    // there.
    fill(RichEdit1->viewport(), QPalette::Base, kBackgroundColor);
    layout->addWidget(RichEdit1);

    connect(Button1, &QToolButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QToolButton::clicked, this, [this] { Button2Click(); });
}

void TFormNotes::showNote(const NoteContent& note) {
    QFont font = RichEdit1->font();
    // setPointSize takes positive sizes only; for 0 or less the editor keeps the size it has.
    if (note.size > 0) {
        font.setPointSize(note.size);
    }
    font.setFamily(QString::fromStdString(note.font));
    RichEdit1->setFont(font);
    QPalette palette = RichEdit1->palette();
    palette.setColor(QPalette::Text, colorFromValue(note.font_color));
    palette.setColor(QPalette::Base, colorFromValue(kBackgroundColor));
    RichEdit1->setPalette(palette);
    QString text = QString::fromStdString(note.text);
    // Undoes the line ends that TFormSticky::note() writes: "a\r\nb" becomes "a\nb", two lines.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    RichEdit1->setPlainText(text);
    Label1->setText(QString::fromStdString(note.date));
    // The content is in place before the window appears; raise() and activateWindow() bring it
    // forward when it was already open behind others.
    show();
    raise();
    activateWindow();
}

void TFormNotes::Button1Click() {
    close();
}

void TFormNotes::Button2Click() {
    // Cancel leaves both the note and the window.
    if (!dialogs_.confirm(ConfirmButtons::OkCancel, kDeleteQuestion)) {
        return;
    }
    // No callback may have been set; then nothing is deleted and the window just closes.
    if (deleter_) {
        deleter_();
    }
    close();
}

void TFormNotes::showEvent(QShowEvent* event) {
    // Borderless: no window manager places it, so it opens in the middle of the screen.
    if (const QScreen* const screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    QWidget::showEvent(event);
}

}  // namespace library
