#pragma once

#include <QWidget>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "account/RegionLists.h"
#include "account/RegistrationRules.h"
#include "flows/BackgroundTask.h"
#include "service/ServiceAnswer.h"

class QComboBox;
class QDateEdit;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;

namespace library {

class IDialogs;
class TFoliraLib;

// The registration window: personal data, an address picked through the province → city →
// district → sub-district cascade fetched from the service, two photos, local validation, and
// one multipart post. Created at start-up and alive until exit; closing only hides it, so the
// typed inputs stay for the next showing. At most one request runs at a time (RequestTask).
class TFormRegistrasi final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRegionLevels = 4;

    TFormRegistrasi(TFoliraLib& service, IDialogs& dialogs, QWidget* parent = nullptr);
    ~TFormRegistrasi() override;

    // The name of the running request, or empty text when none runs.
    std::string runningTaskName() const;

    bool validateInput();
    // The partner's occupations, in the order the partner settings give them.
    std::vector<std::string> listPekerjaan() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One level of the cascade: its list, its "( Requesting Data... )" label, the ids of the
    // names it shows, and the name whose lower levels are shown or being fetched.
    struct RegionLevel {
        const char* taskName = "";
        QComboBox* list = nullptr;
        QLabel* label = nullptr;
        std::optional<RegionIds> ids;
        QString chosenName;
    };

    void buildForm();
    void buildLeftBox();
    void buildRightBox();
    void setTabOrder();
    void watchWheelIn(QScrollArea* box);

    void FormShow();
    void btnKirimClick();
    void btnFotoClick();
    void btnFotoProfilClick();
    void regionChosen(int level);
    void RequestTaskTerminated(const BackgroundTask& task);
    void regionListArrived(int level, const Json& answer);
    void registrationEnded(const Json& answer);

    // Starts the request that fills the level; a chained one (started by a completion) shows no
    // labels and disables no list.
    void startRegionRequest(int level, const std::string& parentId, bool chained);
    void emptyLevelsFrom(int level);
    void setRegionListsEnabled(bool enabled);
    void setRequestingLabelsVisible(bool visible);
    RegistrationInputs inputs() const;
    std::string payloadText() const;
    std::string regionId(int level) const;
    bool wheelOverBox(QScrollArea* box, const QWheelEvent& wheel);

    TFoliraLib& service_;
    IDialogs& dialogs_;

    QPushButton* btnClose = nullptr;
    QScrollArea* ScrollBox1 = nullptr;
    QScrollArea* ScrollBox2 = nullptr;
    QPushButton* btnKirim = nullptr;
    QRadioButton* rdPria = nullptr;
    QRadioButton* rdWanita = nullptr;
    QLineEdit* edKotaLahir = nullptr;
    QLineEdit* edName = nullptr;
    QLineEdit* edNoIdent = nullptr;
    QComboBox* cmbKecamatan = nullptr;
    QComboBox* cmbKelurahan = nullptr;
    QComboBox* cmbKota = nullptr;
    QComboBox* cmbKTP = nullptr;
    QComboBox* cmbProvinsi = nullptr;
    QDateEdit* dateTglLahir = nullptr;
    QPlainTextEdit* edAlamat = nullptr;
    QComboBox* cmbPekerjaan = nullptr;
    QComboBox* cmbPendidikan = nullptr;
    QLineEdit* edEmail = nullptr;
    QLineEdit* edFoto = nullptr;
    QPushButton* btnFoto = nullptr;
    QLineEdit* edFotoProfil = nullptr;
    QPushButton* btnFotoProfil = nullptr;
    QLineEdit* edInstansi = nullptr;
    QLineEdit* edPass1 = nullptr;
    QLineEdit* edPass2 = nullptr;
    QLineEdit* edTelepon = nullptr;
    QFileDialog* OpenDialog1 = nullptr;

    BackgroundTask::Pointer RequestTask;
    std::array<RegionLevel, kRegionLevels> levels_;
    std::string Gender = "L";
    std::optional<Json> RegistrationAnswer;
};

}  // namespace library
