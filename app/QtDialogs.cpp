#include "app/QtDialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>

namespace library {

namespace {

QMessageBox::Icon iconOf(DialogKind kind) {
    switch (kind) {
        case DialogKind::Warning:
            return QMessageBox::Warning;
        case DialogKind::Error:
            return QMessageBox::Critical;
        case DialogKind::Information:
            return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

int showBox(QMessageBox::Icon icon, const QString& title, const std::string& text,
            QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton) {
    QMessageBox box(icon, title, QString::fromStdString(text), buttons,
                    QApplication::activeWindow());
    box.setDefaultButton(defaultButton);
    return box.exec();
}

}  // namespace

QtDialogs::QtDialogs(QObject* parent) : QObject(parent) {}

template <typename Show>
auto QtDialogs::onMainThread(Show show) {
    if (QThread::currentThread() == thread()) {
        return show();
    }
    decltype(show()) result{};
    QMetaObject::invokeMethod(
        this, [&] { result = show(); }, Qt::BlockingQueuedConnection);
    return result;
}

void QtDialogs::message(DialogKind kind, const std::string& text) {
    onMainThread([&] {
        return showBox(iconOf(kind), QApplication::applicationDisplayName(), text, QMessageBox::Ok,
                       QMessageBox::Ok);
    });
}

void QtDialogs::titledMessage(DialogKind kind, const std::string& title, const std::string& text) {
    onMainThread([&] {
        return showBox(iconOf(kind), QString::fromStdString(title), text, QMessageBox::Ok,
                       QMessageBox::Ok);
    });
}

void QtDialogs::acknowledge(DialogKind kind, const std::string& text) {
    onMainThread([&] {
        return showBox(iconOf(kind), QApplication::applicationDisplayName(), text, QMessageBox::Yes,
                       QMessageBox::Yes);
    });
}

bool QtDialogs::confirm(ConfirmButtons buttons, const std::string& text) {
    return onMainThread([&] {
        const bool okCancel = buttons == ConfirmButtons::OkCancel;
        const auto accept = okCancel ? QMessageBox::Ok : QMessageBox::Yes;
        const auto reject = okCancel ? QMessageBox::Cancel : QMessageBox::No;
        return showBox(QMessageBox::Question, QApplication::applicationDisplayName(), text,
                       accept | reject, accept) == accept;
    });
}

}  // namespace library
