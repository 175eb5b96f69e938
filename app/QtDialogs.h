#pragma once

#include <QObject>

#include "service/Dialogs.h"

namespace library {

// Message boxes on Qt Widgets. A call from a worker thread is carried to the main thread and
// waits there for the member's answer; boxes never overlap. A worker whose task is asked to end
// (a close, or a request that replaces it) stops waiting at once and its box is dropped: the main
// thread may itself be waiting for that worker, and would otherwise never show the box. The
// dropped box answers as if it had been cancelled (a confirmation answers false).
class QtDialogs final : public QObject, public IDialogs {
    Q_OBJECT
public:
    explicit QtDialogs(QObject* parent = nullptr);

    void message(DialogKind kind, const std::string& text) override;
    void titledMessage(DialogKind kind, const std::string& title, const std::string& text) override;
    void acknowledge(DialogKind kind, const std::string& text) override;
    bool confirm(ConfirmButtons buttons, const std::string& text) override;

private:
    template <typename Show>
    auto onMainThread(Show show);
};

}  // namespace library
