#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "flows/BackgroundTask.h"
#include "service/ServiceOptions.h"

namespace library {

class IDialogs;
class TFoliraLib;

// What the version check decided; read by the main window's FormShow after the check has ended.
struct UpdateOffer {
    bool UpdateAccepted = false;
    std::string UpdateUrl;
};

// The splash window: shows the client's picture while the service context comes to life and the
// version check runs. It owns the service context, so destroying it deletes the data folder.
class TFormSplash final : public QWidget {
    Q_OBJECT
public:
    // Version-check messages posted by the task body.
    static constexpr std::uint16_t kStopMessage = 2;
    static constexpr std::uint16_t kUpdateMessage = 3;
    static constexpr const char* kUpdateQuestion = "Update baru telah tersedia, download sekarang?";

    TFormSplash(IDialogs& dialogs, ServiceOptions options);
    ~TFormSplash() override;

    // Shows and paints the window, then runs FormShow once: the service context, then the
    // version check.
    void showAndStart();

    // Null until FormShow has run.
    TFoliraLib* service() const noexcept { return service_.get(); }
    bool completed() const noexcept { return completed_; }
    // The program must end: the service refused this version, or another instance runs.
    bool mustEnd() const noexcept { return mustEnd_; }
    const UpdateOffer& updateOffer() const noexcept { return offer_; }

signals:
    // The version check has ended, or the program must end.
    void checkEnded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormShow();
    void RequestAppVersion(TaskContext& context);
    void RequestAppVersionMessage(std::uint16_t number, const TaskValue& value);
    void RequestAppVersionTerminated();

    IDialogs& dialogs_;
    const ServiceOptions options_;
    std::unique_ptr<TFoliraLib> service_;
    BackgroundTask::Pointer RequestTask;
    UpdateOffer offer_;
    bool formShown_ = false;
    bool completed_ = false;
    bool mustEnd_ = false;
};

}  // namespace library
