#include "app/QtDialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "service/Cancellation.h"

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
    // Texts come from the service too: markup in them is shown, never rendered or loaded.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    return box.exec();
}

}  // namespace

QtDialogs::QtDialogs(QObject* parent) : QObject(parent) {}

// The return type is deduced from the body, so this definition must stand above the methods that
// call it.
template <typename Show>
auto QtDialogs::onMainThread(Show show) {
    using Result = decltype(show());
    // Queueing from the object's own thread would deadlock: the wait below would block the very
    // thread that has to show the box.
    if (QThread::currentThread() == thread()) {
        return show();
    }
    // Shared by the worker and the main thread; either may be done with it first.
    struct Request {
        std::mutex mutex;
        std::condition_variable settled;
        bool answered = false;
        bool dropped = false;
        Result answer{};
    };
    const auto request = std::make_shared<Request>();
    CancellationToken* const token = CancellationToken::current();
    const CancellationToken::SubscriptionId subscription =
        token == nullptr ? 0 : token->subscribe([request] {
            {
                const std::lock_guard lock(request->mutex);
                // An answer that is already in stands; a later cancellation does not discard it.
                request->dropped = !request->answered;
            }
            request->settled.notify_all();
        });
    bool dropped = false;
    {
        const std::lock_guard lock(request->mutex);
        dropped = request->dropped;
    }
    if (!dropped) {
        // `show` holds its values, so it may outlive this call.
        QMetaObject::invokeMethod(
            this,
            [request, show] {
                {
                    const std::lock_guard lock(request->mutex);
                    if (request->dropped) {
                        return;
                    }
                }
                // Shown without the lock, since the member may take any time and a cancellation
                // needs the mutex to release the worker. A box already open at that moment stays
                // open.
                const Result answer = show();
                {
                    const std::lock_guard lock(request->mutex);
                    request->answer = answer;
                    request->answered = true;
                }
                request->settled.notify_all();
            },
            Qt::QueuedConnection);
    }
    // Value-initialised, so a dropped request yields false for a confirmation and 0 for the other
    // boxes.
    Result answer{};
    {
        std::unique_lock lock(request->mutex);
        request->settled.wait(lock, [&] { return request->answered || request->dropped; });
        if (request->answered) {
            answer = request->answer;
        }
    }
    if (token != nullptr) {
        token->unsubscribe(subscription);
    }
    return answer;
}

void QtDialogs::message(DialogKind kind, const std::string& text) {
    onMainThread([kind, text] {
        return showBox(iconOf(kind), QApplication::applicationDisplayName(), text, QMessageBox::Ok,
                       QMessageBox::Ok);
    });
}

void QtDialogs::titledMessage(DialogKind kind, const std::string& title, const std::string& text) {
    onMainThread([kind, title, text] {
        return showBox(iconOf(kind), QString::fromStdString(title), text, QMessageBox::Ok,
                       QMessageBox::Ok);
    });
}

void QtDialogs::acknowledge(DialogKind kind, const std::string& text) {
    onMainThread([kind, text] {
        return showBox(iconOf(kind), QApplication::applicationDisplayName(), text, QMessageBox::Yes,
                       QMessageBox::Yes);
    });
}

bool QtDialogs::confirm(ConfirmButtons buttons, const std::string& text) {
    return onMainThread([buttons, text] {
        const bool okCancel = buttons == ConfirmButtons::OkCancel;
        const auto accept = okCancel ? QMessageBox::Ok : QMessageBox::Yes;
        const auto reject = okCancel ? QMessageBox::Cancel : QMessageBox::No;
        // Enter accepts, as the accepting button is the default. Escape or closing the box gives
        // Cancel or No, hence false.
        return showBox(QMessageBox::Question, QApplication::applicationDisplayName(), text,
                       accept | reject, accept) == accept;
    });
}

}  // namespace library
