#pragma once

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/ShellHooks.h"
#include "service/BoxGate.h"
#include "service/ServiceOptions.h"

namespace library {

class IDialogs;
class TFormAbout;
class TFormAnnotSettings;
class TFormBookmark;
class TFormForgotPass;
class TFormInfoBuku;
class TFormMain;
class TFormNotes;
class TFormRegistrasi;
class TFormSplash;
class TFormSticky;

// The client's start-up and shutdown: the splash window with the service context, the version
// check, the windows in their order, and their release at the end. main() runs it; tests drive it
// against a service of their own.
class ClientShell {
public:
    enum class Start { Ready, MustEnd };

    explicit ClientShell(IDialogs& dialogs, ServiceOptions service = {},
                         ShellHooks hooks = ShellHooks::defaults());
    // Ends every running task, then releases the windows; the splash window goes last, taking the
    // service context and the data folder with it.
    ~ClientShell();
    ClientShell(const ClientShell&) = delete;
    ClientShell& operator=(const ClientShell&) = delete;

    // Splash, service context and version check; every window; then waits for the check.
    // MustEnd when the program must end (the box saying why has been shown).
    Start start();
    // Hides the splash and shows the main window, whose FormShow then runs from the event loop.
    void showMainWindow();

    TFormSplash* splash() const noexcept { return FormSplash.get(); }
    TFormMain* mainWindow() const noexcept { return FormMain.get(); }
    TFormAbout* aboutWindow() const noexcept { return FormAbout.get(); }
    // Every window but the splash, in the order they were created.
    std::vector<QWidget*> windows() const;
    // The data folder of this run (known once the splash has shown).
    const std::string& dataPath() const noexcept { return dataPath_; }

private:
    void destroySplash();

    // Every window's boxes go through the gate, so the reader can hold back what arrives while
    // one is open.
    BoxGate dialogs_;
    const ServiceOptions serviceOptions_;
    const ShellHooks hooks_;
    std::string dataPath_;
    std::unique_ptr<TFormSplash> FormSplash;
    std::unique_ptr<TFormMain> FormMain;
    std::unique_ptr<TFormRegistrasi> FormRegistrasi;
    std::unique_ptr<TFormSticky> FormSticky;
    std::unique_ptr<TFormNotes> FormNotes;
    std::unique_ptr<TFormInfoBuku> FormInfoBuku;
    std::unique_ptr<TFormAnnotSettings> FormAnnotSettings;
    std::unique_ptr<TFormBookmark> FormBookmark;
    std::unique_ptr<TFormForgotPass> FormForgotPass;
    std::unique_ptr<TFormAbout> FormAbout;
};

}  // namespace library
