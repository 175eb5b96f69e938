// Login and logout of the main window: the "login" and "logout" messages, their tasks and
// completions. The login completion hands over to the home chain.
#include <QFrame>

#include "app/FormMain.h"
#include "flows/CatalogueRequest.h"
#include "reader/loans/Reader.h"
#include "service/BrowserView.h"
#include "service/Dialogs.h"
#include "service/FoliraLib.h"

namespace library {

void TFormMain::addLoginRows() {
    dispatcher_.addRow("login", [this](BrowserViewId, const ProcessMessage& message) {
        ShowBrowserView(BrowserViewId::Chromium1);
        const std::string& username = message.text(0);
        const std::string& password = message.text(1);
        if (username.empty() || password.empty()) {
            context_.dialogs.error(kEmptyLoginFields);
            return;
        }
        browser(BrowserViewId::Chromium1).load(loadingPageUrl());
        // RequestLogin
        startCatalogueRequest(
            *this,
            {"Login",
             &TFoliraLib::UserJson,
             [](const TFoliraLib& service, const TaskParameters& parameters) {
                 return service.LoginRequest(parameters.text("username"),
                                             parameters.text("password"));
             },
             {{"username", username}, {"password", password}}},
            [this](const BackgroundTask&, const Json& answer) { RequestLoginTerminated(answer); });
    });

    dispatcher_.addRow("logout", [this](BrowserViewId, const ProcessMessage&) {
        if (!context_.dialogs.confirm(ConfirmButtons::OkCancel, kLogoutQuestion)) {
            return;
        }
        // A catalogue request still running belongs to the member who is leaving: released
        // here, its completion is superseded and renders nothing over the login page.
        CurrentRequestTask.reset();
        // The returns and the logout request can take seconds: the member waits on the loading
        // page, not on a reader whose tabs are closing.
        ShowBrowserView(BrowserViewId::Chromium1);
        browser(BrowserViewId::Chromium1).load(loadingPageUrl());
        // The open books go back first, page and notes included, while the token still holds.
        reader_->returnAllBooks([this] {
            // RequestLogout: the answer is not read.
            auto task = BackgroundTask::create(
                "logout", [this](TaskContext&) { (void)context_.service.Logoutrequest(); }, this);
            task->onCompleted([this](const BackgroundTask&) { RequestLogoutTerminated(); });
            task->run();
        });
    });
}

// After the prologue, with the answer stored in UserJson.
void TFormMain::RequestLoginTerminated(const Json& answer) {
    // Every failure shows "msg" and the empty form again, an answer without "code" included
    // (never a silent stop on the loading page).
    if (!checkStartupChainAnswer(*this, answer)) {
        return;
    }
    static const Json kNoMembers = Json::object();
    const Json& member = answer.contains("data") ? answer.at("data") : kNoMembers;
    // The seven members in the order of the data model, stored as one set.
    UserIdentity identity;
    identity.Name = answerText(member, "nama");
    identity.Username = answerText(member, "username");
    identity.UserLevel = answerText(member, "level");
    identity.LastDate = answerText(member, "tgl_berakhir");
    identity.Token = answerText(member, "token");
    identity.ProfilePict = answerText(member, "photo");
    identity.UserId = answerText(member, "id_user");
    // The journal's key is the member's id, known only from this answer: checked before anything
    // of the login is stored or sent.
    if (!reader_->takeUpJournal(identity)) {
        refuseLoginOfJournalInUse(identity);
        return;
    }
    header_.PanelHeader->show();
    context_.service.user().set(std::move(identity));
    // What the member's last run still owed the service goes now, under this login.
    reader_->memberLoggedIn();
    homeFlows_.startChain();
}

// Another client on this machine holds the member's journal, with loans it may still return. The
// service has already moved the member's session to this login, so the other client meets "Auth
// Failed" at its next request and keeps what it owes for its next login. This login is ended at
// once, under its own token, so that no session stays open for a client that refused it; nothing
// else goes out under it, and the user properties keep what they held.
void TFormMain::refuseLoginOfJournalInUse(const UserIdentity& refused) {
    context_.dialogs.error(kJournalInUseText);
    browser(BrowserViewId::Chromium1).load(loginPageUrl());
    auto task = BackgroundTask::create(
        "logout", [this, refused](TaskContext&) { (void)context_.service.Logoutrequest(refused); },
        this);
    task->run();
}

void TFormMain::RequestLogoutTerminated() {
    if (IsClosing) {
        return;
    }
    // Whatever the service answered: the member is logged out here.
    ShowBrowserView(BrowserViewId::Chromium1);
    browser(BrowserViewId::Chromium1).load(CatalogueWindow::loginPageUrl());
    header_.PanelHeader->hide();
}

}  // namespace library
