#pragma once

#include <QObject>

#include "service/Dialogs.h"

namespace library {

// Message boxes on Qt Widgets. A call from a worker thread is carried to the main thread and
// waits there for the member's answer; boxes never overlap.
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
