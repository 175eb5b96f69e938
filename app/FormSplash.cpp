#include "app/FormSplash.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "app/WindowColours.h"
#include "assets/WindowAssets.h"
#include "service/Dialogs.h"
#include "service/FoliraLib.h"
#include "service/ServiceAnswer.h"
#include "service/StartupTrace.h"

namespace library {

namespace {
constexpr int kPictureSize = 350;
}

TFormSplash::TFormSplash(IDialogs& dialogs, ServiceOptions options)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      dialogs_(dialogs),
      options_(std::move(options)) {
    setObjectName(QStringLiteral("FormSplash"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (const QScreen* const screen = QGuiApplication::primaryScreen()) {
        setGeometry(screen->availableGeometry());
    }
}

TFormSplash::~TFormSplash() {
    // FormDestroy: the check must not outlive the context it uses; then the context deletes the
    // data folder.
    if (RequestTask) {
        RequestTask->terminate();
        RequestTask.reset();
    }
    service_.reset();
}

void TFormSplash::showAndStart() {
    showMaximized();
    repaint();
    FormShow();
}

void TFormSplash::FormShow() {
    if (formShown_) {
        return;
    }
    formShown_ = true;
    completed_ = false;
    // The folder is re-created while the version check waits for its answer and the main window
    // is built; the partner settings' request joins it before the folder is first read.
    service_ =
        std::make_unique<TFoliraLib>(dialogs_, options_, TFoliraLib::DataFolderStart::InBackground);
    if (service_->isAnotherInstanceRunning()) {
        // The context has told the member; this instance leaves the other one's folder alone.
        mustEnd_ = true;
        emit checkEnded();
        return;
    }
    RequestTask = BackgroundTask::create(
        "RequestTask", [this](TaskContext& context) { RequestAppVersion(context); }, this);
    RequestTask->onMessage([this](std::uint16_t number, const TaskValue& value) {
        RequestAppVersionMessage(number, value);
    });
    RequestTask->onCompleted([this](const BackgroundTask& done) {
        // The body sets no answer: a failed one means the check never ran (no thread) or broke
        // off, and the start ends as when the check's request fails.
        if (answerText(done.answer(), "code") == "500") {
            RequestAppVersionMessage(kStopMessage, answerText(done.answer(), "msg"));
        }
        RequestAppVersionTerminated();
    });
    RequestTask->run();
}

// Worker thread: touches no window. The offer is written before the message is posted; the main
// thread reads it only after the check has ended.
void TFormSplash::RequestAppVersion(TaskContext& context) {
    startup_trace::mark("version check sent");
    const std::optional<Json> answer = service_->checkAppVersionRequest();
    startup_trace::mark("version check answered");
    if (!answer) {
        return;  // not a JSON object: the start goes on as after "200"
    }
    const std::string code = answerText(*answer, "code");
    if (code == "200") {
        return;
    }
    offer_.UpdateAccepted = false;
    if (code == "300") {
        offer_.UpdateUrl = answerText(*answer, "url");
        context.post(kUpdateMessage, std::string(kUpdateQuestion));
    } else {
        context.post(kStopMessage, answerText(*answer, "msg"));
    }
}

void TFormSplash::RequestAppVersionMessage(std::uint16_t number, const TaskValue& value) {
    const std::string* const text = std::get_if<std::string>(&value);
    if (text == nullptr) {
        return;
    }
    if (number == kStopMessage) {
        dialogs_.warning(*text);
        mustEnd_ = true;
        emit checkEnded();
    } else if (number == kUpdateMessage) {
        offer_.UpdateAccepted = dialogs_.confirm(ConfirmButtons::OkCancel, *text);
    }
}

void TFormSplash::RequestAppVersionTerminated() {
    RequestTask.reset();
    completed_ = true;
    emit checkEnded();
}

void TFormSplash::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), window_colours::kSilver);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect picture((width() - kPictureSize) / 2, (height() - kPictureSize) / 2, kPictureSize,
                        kPictureSize);
    painter.drawPixmap(picture, assets::splashPicture());
}

// Only reached when the member closes the splash while it shows: the check is stopped and waited
// for; its completion still ends the wait for it.
void TFormSplash::closeEvent(QCloseEvent* event) {
    if (RequestTask) {
        RequestTask->terminate();
    }
    event->accept();
}

}  // namespace library
