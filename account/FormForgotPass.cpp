/*
 * Builds the password-reset window and sends the reset request. Button1Click checks that the
 * address is present and well formed, then starts a background task whose body, RequestReset,
 * calls the service on a worker thread. The answer returns with the task to RequestResetTerminated
 * on the main thread, which either closes the window or empties the field for another try. Button1
 * stays disabled from the start of the task to its completion, which keeps requests from
 * overlapping.
 */
#include "account/FormForgotPass.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include "account/AccountPatterns.h"
#include "account/AccountTexts.h"
#include "flows/BackgroundTask.h"
#include "service/Dialogs.h"
#include "service/FoliraLib.h"

namespace library {

namespace {

QFont windowFont(int pixelSize, bool bold = false) {
    QFont font(QStringLiteral("Noto Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

}  // namespace

TFormForgotPass::TFormForgotPass(TFoliraLib& service, IDialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      service_(service),
      dialogs_(dialogs) {
    setObjectName(QStringLiteral("FormForgotPass"));
    setWindowTitle(QString::fromLatin1(kCaption));
    setFixedSize(436, 266);
    setFont(windowFont(12));

    Label1 = new QLabel(QStringLiteral("Lupa Kata Sandi?"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(windowFont(22, true));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setGeometry(24, 20, 388, 40);

    Label2 =
        new QLabel(QStringLiteral("Masukkan email login Anda di bawah ini.\nKami akan mengirimkan "
                                  "pesan email beserta tautan untuk reset kata sandi Anda."),
                   this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setWordWrap(true);
    Label2->setGeometry(24, 70, 388, 64);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setFont(windowFont(14));
    Edit1->setGeometry(48, 148, 340, 32);

    Button1 = new QPushButton(QStringLiteral("Reset Kata Sandi"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setFont(windowFont(14));
    Button1->setGeometry(118, 200, 200, 36);
    Button1->setAutoDefault(false);

    connect(Button1, &QPushButton::clicked, this, &TFormForgotPass::Button1Click);
    // Enter in the address field is the button (which ignores it while disabled).
    connect(Edit1, &QLineEdit::returnPressed, Button1, &QPushButton::click);
}

void TFormForgotPass::showEvent(QShowEvent* event) {
    // Spontaneous show events come from the window system, such as a restore after minimizing.
    // Skipping them leaves the window where the user moved it.
    if (!event->spontaneous()) {
        if (const QScreen* const screen = QGuiApplication::primaryScreen()) {
            // Subtracting half the window from the middle of the screen gives the top left corner.
            // With 436 by 266 pixels, rect().center() is (217, 132), so a screen centre of (959,
            // 519) puts the window at (742, 387).
            move(screen->availableGeometry().center() - rect().center());
        }
    }
    QWidget::showEvent(event);
}

void TFormForgotPass::Button1Click() {
    const std::string address = Edit1->text().toStdString();
    if (address.empty()) {
        dialogs_.warning(account_texts::kEmailRequired);
        Edit1->setFocus();
        return;
    }
    if (!IsValidEmailRegEx(address)) {
        dialogs_.warning(account_texts::kEmailFormatWrong);
        Edit1->setFocus();
        return;
    }
    Button1->setEnabled(false);
    // No reference is kept: the task runs to its end and its completion still reaches the window.
    const BackgroundTask::Pointer task = BackgroundTask::create(
        "RequestReset", [this](TaskContext& context) { RequestReset(context); }, this);
    // The worker reads the address from the task and not from Edit1, because widgets may be used
    // on the main thread only.
    task->setParameter("username", address);
    task->onCompleted([this](const BackgroundTask& finished) { RequestResetTerminated(finished); });
    task->run();
}

// Worker thread. The answer travels with the task; the window's slot is written on the main thread.
void TFormForgotPass::RequestReset(TaskContext& task) const {
    task.setAnswer(service_.ForgotPasswordRequest(task.parameters().text("username")));
}

void TFormForgotPass::RequestResetTerminated(const BackgroundTask& task) {
    ResetAnswer = task.answer();
    // Comes before the dialogs, so both outcomes leave the button usable for the next request.
    Button1->setEnabled(true);
    // A reply that could not be read is already a "500" answer saying so.
    if (answerText(*ResetAnswer, "code") != "200") {
        dialogs_.error(account_texts::kResetErrorTag + answerText(*ResetAnswer, "msg"));
        // After a failure the window stays open and the address has to be typed again.
        Edit1->clear();
        Edit1->setFocus();
    } else {
        dialogs_.information(account_texts::kResetSent);
        close();
    }
    ResetAnswer.reset();
}

}  // namespace library
