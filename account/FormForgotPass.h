#pragma once

#include <QWidget>
#include <optional>

#include "service/ServiceAnswer.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace library {

class BackgroundTask;
class IDialogs;
class TFoliraLib;
class TaskContext;

// The password-reset window: asks the service to mail a reset link to the login address.
// Created at start-up and alive until exit; closing only hides it.
class TFormForgotPass final : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kCaption = "Lupa Kata Sandi";

    TFormForgotPass(TFoliraLib& service, IDialogs& dialogs, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Button1Click();
    void RequestReset(TaskContext& task) const;
    void RequestResetTerminated(const BackgroundTask& task);

    TFoliraLib& service_;
    IDialogs& dialogs_;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* Button1 = nullptr;
    std::optional<Json> ResetAnswer;
};

}  // namespace library
