#include "app/ClientShell.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>

#include "account/FormForgotPass.h"
#include "account/FormRegistrasi.h"
#include "app/BookmarkWindowLink.h"
#include "app/FormAbout.h"
#include "app/FormBookmark.h"
#include "app/FormMain.h"
#include "app/FormSplash.h"
#include "app/WebEngineBrowserView.h"
#include "flows/BackgroundTask.h"
#include "reader/loans/Reader.h"
#include "reader/loans/ReaderAnnotations.h"
#include "reader/windows/FormAnnotSettings.h"
#include "reader/windows/FormInfoBuku.h"
#include "reader/windows/FormNotes.h"
#include "reader/windows/FormSticky.h"
#include "service/FoliraLib.h"

namespace library {

ClientShell::ClientShell(IDialogs& dialogs, ServiceOptions service, ShellHooks hooks)
    : dialogs_(dialogs), serviceOptions_(std::move(service)), hooks_(std::move(hooks)) {
    // Before the first view: the engine reads its process model once, when it starts.
    WebEngineBrowserView::shareRendererProcesses();
}

ClientShell::~ClientShell() {
    // No task body may outlive the windows and the service context it uses.
    BackgroundTask::terminateAll();
    // Reverse order of creation: FormInfoBuku and FormBookmark were given parts of the main
    // window's reader, so they go before FormMain.
    FormAbout.reset();
    FormForgotPass.reset();
    FormBookmark.reset();
    FormAnnotSettings.reset();
    FormInfoBuku.reset();
    FormNotes.reset();
    FormSticky.reset();
    FormRegistrasi.reset();
    FormMain.reset();
    destroySplash();
}

ClientShell::Start ClientShell::start() {
    FormSplash = std::make_unique<TFormSplash>(dialogs_, serviceOptions_);
    FormSplash->showAndStart();
    if (FormSplash->service() != nullptr) {
        dataPath_ = FormSplash->service()->DataPath();
    }
    if (FormSplash->mustEnd()) {
        return Start::MustEnd;
    }

    FormMain = std::make_unique<TFormMain>(
        MainWindowContext{*FormSplash->service(), dialogs_,
                          [this] { return FormSplash ? FormSplash->updateOffer() : UpdateOffer{}; },
                          [this] { destroySplash(); }, hooks_});
    if (!FormMain->FormCreate()) {
        return Start::MustEnd;
    }
    FormRegistrasi = std::make_unique<TFormRegistrasi>(*FormSplash->service(), dialogs_);
    FormSticky = std::make_unique<TFormSticky>(dialogs_);
    FormNotes = std::make_unique<TFormNotes>(dialogs_);
    // The saved bibliography is the one file that may go to the member's browser.
    FormInfoBuku =
        std::make_unique<TFormInfoBuku>(FormMain->reader().OpenBooks(), dialogs_,
                                        [opener = &FormMain->browserOpener()](const QUrl& file) {
                                            return opener->openSavedFile(file);
                                        });
    FormInfoBuku->connectInfoButton(*FormMain->readerToolbar().btnInfo, *FormMain->pageControl());
    FormAnnotSettings = std::make_unique<TFormAnnotSettings>(dialogs_);
    FormBookmark = std::make_unique<TFormBookmark>();
    linkBookmarkWindow(*FormBookmark, FormMain->reader().navigation());
    FormForgotPass = std::make_unique<TFormForgotPass>(*FormSplash->service(), dialogs_);
    FormAbout = std::make_unique<TFormAbout>();
    FormMain->setAboutWindow(FormAbout.get());
    FormMain->setAccountWindows(FormRegistrasi.get(), FormForgotPass.get());
    FormMain->reader().annotations().setWindows(FormSticky.get(), FormNotes.get(),
                                                FormAnnotSettings.get());

    // The version check's boxes show during this wait.
    if (!FormSplash->completed() && !FormSplash->mustEnd()) {
        QEventLoop wait;
        QObject::connect(FormSplash.get(), &TFormSplash::checkEnded, &wait, &QEventLoop::quit);
        wait.exec();
    }
    if (FormSplash->mustEnd()) {
        return Start::MustEnd;
    }
    FormSplash->hide();
    return Start::Ready;
}

void ClientShell::showMainWindow() {
    if (FormSplash) {
        FormSplash->hide();
    }
    if (FormMain) {
        // Also where no window manager maximises it (a bare X server).
        if (const QScreen* const screen = QGuiApplication::primaryScreen()) {
            FormMain->setGeometry(screen->availableGeometry());
        }
        FormMain->showMaximized();
    }
}

// Entries are null for windows not yet created, as before start() or after it returned early, so
// callers must test them.
std::vector<QWidget*> ClientShell::windows() const {
    return {FormMain.get(),     FormRegistrasi.get(), FormSticky.get(),
            FormNotes.get(),    FormInfoBuku.get(),   FormAnnotSettings.get(),
            FormBookmark.get(), FormForgotPass.get(), FormAbout.get()};
}

void ClientShell::destroySplash() {
    // Makes repeated calls harmless: the main window may have released the splash before the
    // destructor asks for it.
    if (!FormSplash) {
        return;
    }
    // The service context goes with the splash: no worker may still be using it.
    BackgroundTask::terminateAll();
    FormSplash.reset();
}

}  // namespace library
