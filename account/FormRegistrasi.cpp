/*
 * Runs the registration window: fills the region cascade from the service, checks the inputs and
 * posts the registration. Showing the window requests the provinces; an arrived list selects its
 * first name and requests the level below, and the member's own choice restarts that chain from
 * the chosen level. Region requests and the post share RequestTask, and RequestTaskTerminated
 * routes an answer by the name of its task. While RequestTask is set, a new choice, a send or a
 * close is turned away, so handlers must empty it before they go on.
 */
#include "account/FormRegistrasi.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include "BuildSettings.h"
#include "account/AccountTexts.h"
#include "account/RegistrationPayload.h"
#include "service/Dialogs.h"
#include "service/FoliraLib.h"

namespace library {

namespace {

// RequestTaskTerminated and closeEvent compare task names with this one, so it must differ from
// the region task names in levels_.
constexpr const char* kRegisterTask = "executeRegister";

std::string textOf(const QComboBox* list) {
    return list->currentText().toStdString();
}

std::string textOf(const QLineEdit* edit) {
    return edit->text().toStdString();
}

// Runs on the worker thread and therefore gets plain values and touches no widget. Provinces have
// no parent, so level 0 ignores parentId; the default case serves level 3.
Json regionRequest(const TFoliraLib& service, int level, const std::string& parentId) {
    switch (level) {
        case 0:
            return service.ProvinceListRequest();
        case 1:
            return service.CityListRequest(parentId);
        case 2:
            return service.DistrictListRequest(parentId);
        default:
            return service.SubDistrictListRequest(parentId);
    }
}

}  // namespace

TFormRegistrasi::TFormRegistrasi(TFoliraLib& service, IDialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), service_(service), dialogs_(dialogs) {
    setObjectName(QStringLiteral("FormRegistrasi"));
    setWindowTitle(QStringLiteral("Registrasi"));
    setFixedSize(785, 496);
    // Must come before the connections, which need the buttons and the lists in levels_ that it
    // creates.
    buildForm();

    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(btnKirim, &QPushButton::clicked, this, &TFormRegistrasi::btnKirimClick);
    connect(btnFoto, &QPushButton::clicked, this, &TFormRegistrasi::btnFotoClick);
    connect(btnFotoProfil, &QPushButton::clicked, this, &TFormRegistrasi::btnFotoProfilClick);
    // A change of choice toggles both radio buttons. Reacting only to the one switched on makes
    // the order of the two signals irrelevant.
    connect(rdPria, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            Gender = "L";
        }
    });
    connect(rdWanita, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            Gender = "P";
        }
    });
    // Only the member's own choices start a request, not the lists being filled.
    for (int level = 0; level + 1 < kRegionLevels; ++level) {
        // The last level has nothing below it to fetch, so levels 0 to 2 are connected and level 3
        // is not.
        connect(levels_.at(static_cast<std::size_t>(level)).list, &QComboBox::activated, this,
                [this, level] { regionChosen(level); });
    }
}

TFormRegistrasi::~TFormRegistrasi() = default;

std::string TFormRegistrasi::runningTaskName() const {
    return RequestTask ? RequestTask->name() : std::string();
}

void TFormRegistrasi::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Restoring a minimized window is spontaneous and must neither move it nor reload its lists.
    if (!event->spontaneous()) {
        if (const QScreen* const screen = QGuiApplication::primaryScreen()) {
            move(screen->availableGeometry().center() - rect().center());
        }
        FormShow();
    }
}

void TFormRegistrasi::FormShow() {
    emptyLevelsFrom(1);
    // The lower lists stay disabled until the provinces arrive; regionListArrived then enables the
    // whole cascade.
    for (int level = 1; level < kRegionLevels; ++level) {
        levels_.at(static_cast<std::size_t>(level)).list->setEnabled(false);
    }
    setRequestingLabelsVisible(false);
    cmbPekerjaan->clear();
    for (const std::string& occupation : listPekerjaan()) {
        cmbPekerjaan->addItem(QString::fromStdString(occupation));
    }
    // Adding to an empty combo box selects its first item. Index -1 undoes that, so no occupation
    // is preselected.
    cmbPekerjaan->setCurrentIndex(-1);
    // The gender follows the button that shows as chosen, which keeps its state between showings.
    Gender = rdWanita->isChecked() ? "P" : "L";
    cmbProvinsi->clear();
    setRequestingLabelsVisible(true);
    // Passed as chained because the labels are already shown and the lower lists already disabled.
    startRegionRequest(0, {}, true);
}

// Splits the "daftar_pekerjaan" text of the partner settings at each semicolon. Settings that are
// absent, not an object or without that text give an empty list.
std::vector<std::string> TFormRegistrasi::listPekerjaan() const {
    std::vector<std::string> occupations;
    const Json partner = service_.ClientJson.value_or(Json::object());
    const auto settings = partner.find("data");
    if (settings == partner.end() || !settings->is_object()) {
        return occupations;
    }
    const std::string list = answerText(*settings, "daftar_pekerjaan");
    if (list.empty()) {
        return occupations;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t end = list.find(';', start);
        // Without a further semicolon end is npos, and end - start is still larger than the rest,
        // so substr stops at the end of the text. "A;B" gives "A" from 0 to 1 and then "B" from 2;
        // "A;" gives "A" and an empty entry.
        occupations.push_back(list.substr(start, end - start));
        if (end == std::string::npos) {
            return occupations;
        }
        start = end + 1;
    }
}

void TFormRegistrasi::regionChosen(int level) {
    RegionLevel& region = levels_.at(static_cast<std::size_t>(level));
    const QString name = region.list->currentText();
    if (name.isEmpty()) {
        return;
    }
    // The lists can be enabled while a chained request is still running, so a choice can arrive
    // here too early.
    if (RequestTask) {
        if (level < 2) {
            dialogs_.information(account_texts::kPleaseWait);
        }
        // The lists below still belong to the earlier choice: show that one again.
        region.list->setCurrentText(region.chosenName);
        return;
    }
    // Stored before the request starts, since a choice refused in the meantime falls back to this
    // name.
    region.chosenName = name;
    startRegionRequest(level + 1, regionId(level), false);
}

void TFormRegistrasi::startRegionRequest(int level, const std::string& parentId, bool chained) {
    if (!chained) {
        setRegionListsEnabled(false);
        setRequestingLabelsVisible(true);
    }
    // The worker captures the service and the level but not the window, which keeps it away from
    // widgets and levels_.
    const TFoliraLib& service = service_;
    RequestTask = BackgroundTask::create(
        levels_.at(static_cast<std::size_t>(level)).taskName,
        [&service, level](TaskContext& task) {
            const std::string parent =
                task.parameters().has("id") ? task.parameters().text("id") : std::string();
            task.setAnswer(regionRequest(service, level, parent));
        },
        this);
    // Level 0 has no parent, and the worker takes a missing "id" as empty text.
    if (level > 0) {
        RequestTask->setParameter("id", parentId);
    }
    // The handler is set before run, so even an answer that comes at once finds it.
    RequestTask->onCompleted([this](const BackgroundTask& task) { RequestTaskTerminated(task); });
    RequestTask->run();
}

void TFormRegistrasi::RequestTaskTerminated(const BackgroundTask& task) {
    // Emptied first because the handlers below may store the next request here; emptying it
    // afterwards would drop that one. The task is still read below, so the caller must keep it
    // alive during this call.
    RequestTask.reset();
    setRequestingLabelsVisible(false);
    if (task.name() == kRegisterTask) {
        registrationEnded(task.answer());
        return;
    }
    for (int level = 0; level < kRegionLevels; ++level) {
        if (task.name() == levels_.at(static_cast<std::size_t>(level)).taskName) {
            regionListArrived(level, task.answer());
            return;
        }
    }
}

// Fills one level from its answer, selects the first name and goes on to the level below. The
// steps depend on each other: the ids are stored before the lists are emptied, and the choice is
// recorded before its id is looked up.
void TFormRegistrasi::regionListArrived(int level, const Json& answer) {
    RegionLevel& region = levels_.at(static_cast<std::size_t>(level));
    RegionList arrived = readRegionList(answer);
    if (!arrived.ids && level == 0) {
        // The province list stays empty and the lower lists disabled; showing again retries.
        region.ids.reset();
        dialogs_.error(account_texts::kProvinceErrorTag + arrived.failure);
        return;
    }
    // A lower level that failed is an empty level: nothing below it can be chosen.
    region.ids = arrived.ids ? std::move(*arrived.ids) : RegionIds{};
    emptyLevelsFrom(level);
    for (const std::string& name : sortedRegionNames(*region.ids)) {
        region.list->addItem(QString::fromStdString(name));
    }
    // An empty level gets index -1, which leaves chosenName empty and ends the chain further down.
    region.list->setCurrentIndex(region.list->count() > 0 ? 0 : -1);
    region.chosenName = region.list->currentText();
    // Enabled even though the chain may go on below; regionChosen turns away choices made in the
    // meantime.
    setRegionListsEnabled(true);
    // Moving the map out leaves the optional itself engaged, so it still tells success from
    // failure.
    if (!arrived.ids) {
        dialogs_.error(account_texts::kRegionErrorTag + arrived.failure);
        return;
    }
    // Setting the index in code does not emit activated, so the next level is requested here.
    // After the cities (level 1) arrive, the first city's id fetches the districts (level 2);
    // level 3 ends the chain.
    if (level + 1 < kRegionLevels && !region.chosenName.isEmpty()) {
        startRegionRequest(level + 1, regionId(level), true);
    }
}

// Clears lists and chosen names from the given level down, but drops ids only below it, so
// regionListArrived can store a level's new ids beforehand. Called with 1, it empties lists 1 to 3
// and drops the ids of levels 2 and 3.
void TFormRegistrasi::emptyLevelsFrom(int level) {
    for (int lower = level; lower < kRegionLevels; ++lower) {
        RegionLevel& region = levels_.at(static_cast<std::size_t>(lower));
        region.list->clear();
        region.chosenName.clear();
        if (lower > level) {
            region.ids.reset();
        }
    }
}

std::string TFormRegistrasi::regionId(int level) const {
    const RegionLevel& region = levels_.at(static_cast<std::size_t>(level));
    if (!region.ids) {
        return {};
    }
    // The shown name is the key, so list entries must stay identical to the names in ids. An empty
    // list has an empty current text, which finds nothing and gives an empty id.
    const auto found = region.ids->find(textOf(region.list));
    return found == region.ids->end() ? std::string() : found->second;
}

void TFormRegistrasi::setRegionListsEnabled(bool enabled) {
    for (RegionLevel& region : levels_) {
        region.list->setEnabled(enabled);
    }
}

void TFormRegistrasi::setRequestingLabelsVisible(bool visible) {
    for (RegionLevel& region : levels_) {
        region.label->setVisible(visible);
    }
}

RegistrationInputs TFormRegistrasi::inputs() const {
    // Values go by position, and they are all strings: two swapped entries would still compile.
    // Keep the order in step with RegistrationInputs.
    return RegistrationInputs{
        textOf(edKotaLahir),  textOf(edName),        textOf(edNoIdent),
        textOf(cmbKecamatan), textOf(cmbKelurahan),  textOf(cmbKota),
        textOf(cmbKTP),       textOf(cmbProvinsi),   edAlamat->toPlainText().toStdString(),
        textOf(cmbPekerjaan), textOf(cmbPendidikan), textOf(edEmail),
        textOf(edFoto),       textOf(edFotoProfil),  textOf(edInstansi),
        textOf(edPass1),      textOf(edPass2),       textOf(edTelepon)};
}

bool TFormRegistrasi::validateInput() {
    const std::optional<ValidationFailure> failure = firstValidationFailure(inputs());
    if (!failure) {
        return true;
    }
    dialogs_.error(failure->text);
    if (!failure->focus.empty()) {
        // The failure names its control by object name, so the names given in the form builders
        // must agree with those in the validation rules. An unknown name leaves the focus where it
        // was.
        if (auto* const control = findChild<QWidget*>(QString::fromStdString(failure->focus))) {
            control->setFocus();
        }
    }
    return false;
}

std::string TFormRegistrasi::payloadText() const {
    // Also filled by position. Regions go as ids apart from the city's name near the end, and the
    // date is written year first: 1 January 1990 becomes "1990-01-01", whatever the field
    // displays.
    return registrationPayloadText(RegistrationPayload{
        std::string(build_settings::ClientId), textOf(edEmail), textOf(edPass1), textOf(edName),
        regionId(0), regionId(1), regionId(2), regionId(3),
        dateTglLahir->date().toString(QStringLiteral("yyyy-MM-dd")).toStdString(), Gender,
        textOf(edNoIdent), textOf(cmbKTP), textOf(cmbPekerjaan), textOf(cmbPendidikan),
        edAlamat->toPlainText().toStdString(), textOf(cmbKota), textOf(edTelepon)});
}

void TFormRegistrasi::btnKirimClick() {
    if (!validateInput()) {
        return;
    }
    std::string payload = payloadText();
    if (RequestTask) {
        dialogs_.information(account_texts::kPleaseWait);
        return;
    }
    // The button and the region lists stay disabled until registrationEnded. Other fields can
    // still be edited, but the task works with the texts taken here.
    btnKirim->setEnabled(false);
    setRegionListsEnabled(false);
    const TFoliraLib& service = service_;
    RequestTask = BackgroundTask::create(
        kRegisterTask,
        [&service](TaskContext& task) {
            const TaskParameters& parameters = task.parameters();
            task.setAnswer(service.RegistrationRequest(
                parameters.text("data"), parameters.text("identitas"), parameters.text("foto")));
        },
        this);
    // These keys must match the ones the worker reads above. The payload is moved and must not be
    // used after this.
    RequestTask->setParameter("data", std::move(payload))
        .setParameter("identitas", textOf(edFoto))
        .setParameter("foto", textOf(edFotoProfil));
    RequestTask->onCompleted([this](const BackgroundTask& task) { RequestTaskTerminated(task); });
    RequestTask->run();
}

void TFormRegistrasi::registrationEnded(const Json& answer) {
    btnKirim->setEnabled(true);
    setRegionListsEnabled(true);
    RegistrationAnswer = answer;
    // The type is tested before the key is looked up, and a null code counts as no code.
    const bool hasCode = RegistrationAnswer->is_object() && RegistrationAnswer->contains("code") &&
                         !(*RegistrationAnswer)["code"].is_null();
    if (!hasCode) {
        dialogs_.warning(account_texts::kRegistrationNoAnswer);
        return;
    }
    // Both texts are taken out before the stored answer is emptied.
    const std::string msg = answerText(*RegistrationAnswer, "msg");
    const bool registered = answerText(*RegistrationAnswer, "code") == "200";
    RegistrationAnswer.reset();
    if (!registered) {
        dialogs_.error(msg);
        return;
    }
    dialogs_.information(account_texts::kRegistrationDone);
    // Works only because RequestTaskTerminated has already emptied RequestTask; closeEvent would
    // otherwise refuse. After a failure the window stays open with its inputs.
    close();
}

void TFormRegistrasi::btnFotoClick() {
    // Both photo buttons share this dialog. Cancelling keeps the path chosen earlier.
    if (OpenDialog1->exec() == QDialog::Accepted && !OpenDialog1->selectedFiles().isEmpty()) {
        edFoto->setText(OpenDialog1->selectedFiles().constFirst());
    }
}

void TFormRegistrasi::btnFotoProfilClick() {
    if (OpenDialog1->exec() == QDialog::Accepted && !OpenDialog1->selectedFiles().isEmpty()) {
        edFotoProfil->setText(OpenDialog1->selectedFiles().constFirst());
    }
}

void TFormRegistrasi::closeEvent(QCloseEvent* event) {
    if (RequestTask) {
        dialogs_.information(RequestTask->name() == kRegisterTask
                                 ? account_texts::kRegistrationRunning
                                 : account_texts::kPleaseWait);
        event->ignore();
        return;
    }
    // The region ids are dropped on closing, and FormShow fetches the provinces afresh at the next
    // showing.
    for (RegionLevel& region : levels_) {
        region.ids.reset();
    }
    RegistrationAnswer.reset();
    event->accept();
}

// Must run after the box is filled, as controls added later would not be watched. The filter goes
// on the nested children too, because a combo box or date field under the mouse receives the wheel
// event itself.
void TFormRegistrasi::watchWheelIn(QScrollArea* box) {
    box->installEventFilter(this);
    box->viewport()->installEventFilter(this);
    for (QWidget* const child : box->widget()->findChildren<QWidget*>()) {
        child->installEventFilter(this);
    }
    box->widget()->installEventFilter(this);
}

// The wheel scrolls the box under the mouse by one line and never changes a list or the date.
bool TFormRegistrasi::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Wheel) {
        return QWidget::eventFilter(watched, event);
    }
    const auto& wheel = static_cast<const QWheelEvent&>(*event);
    for (QScrollArea* const box : {ScrollBox1, ScrollBox2}) {
        auto* const widget = qobject_cast<QWidget*>(watched);
        if (widget != nullptr && (widget == box || box->isAncestorOf(widget))) {
            // The result is ignored on purpose: the event is swallowed even if nothing scrolled,
            // so the control never reacts to it.
            wheelOverBox(box, wheel);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool TFormRegistrasi::wheelOverBox(QScrollArea* box, const QWheelEvent& wheel) {
    // The box is a direct child of the window, so its geometry is in window coordinates and the
    // mouse position is mapped to the same.
    const QPoint point = mapFromGlobal(wheel.globalPosition().toPoint());
    const QRect area = box->geometry();
    // Both bounds are exclusive. For a box at x 16 with width 401, the columns 17 to 416 count as
    // inside.
    const bool inside = area.left() < point.x() && point.x() < area.left() + area.width() &&
                        area.top() < point.y() && point.y() < area.top() + area.height();
    const int delta = wheel.angleDelta().y();
    if (!inside || delta == 0) {
        return false;
    }
    // Only the sign matters: -120 and -240 both scroll down by a single step.
    box->verticalScrollBar()->triggerAction(delta < 0 ? QAbstractSlider::SliderSingleStepAdd
                                                      : QAbstractSlider::SliderSingleStepSub);
    return true;
}

}  // namespace library
