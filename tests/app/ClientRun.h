#pragma once

// One run of the client in this process against a service: a data folder of its own, the shell
// started and shown, and messages sent to the main window as its pages would send them.
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/ClientShell.h"
#include "app/FormMain.h"
#include "service/FoliraLib.h"
#include "tests/support/EventLoop.h"
#include "tests/support/IsolatedEnvironment.h"
#include "tests/support/RecordingDialogs.h"

namespace library::testing {

inline constexpr auto kPagePatience = std::chrono::seconds(20);

class ClientRun {
public:
    // Each run gets the data-folder parent `folderPrefix` + "-" + a number of its own; each wait
    // below (the login page, the home page, the end of a request) lasts at most `waitLimit`.
    ClientRun(ServiceOptions options, const std::string& folderPrefix,
              std::chrono::milliseconds waitLimit = kPagePatience)
        : patience(waitLimit) {
        static int runs = 0;
        options.dataFolderParent =
            (IsolatedEnvironment::current().root() / (folderPrefix + "-" + std::to_string(++runs)))
                .string();
        shell = std::make_unique<ClientShell>(dialogs, options,
                                              ShellHooks{[](const std::string&) { return true; },
                                                         [this](const QUrl& url) {
                                                             opened.push_back(url);
                                                             return true;
                                                         }});
    }
    ClientRun(const std::string& baseUrl, const std::string& folderPrefix,
              std::chrono::milliseconds waitLimit = kPagePatience)
        : ClientRun(optionsFor(baseUrl), folderPrefix, waitLimit) {}

    // Starts the shell; false when the start ended the program.
    bool start() { return shell->start() == ClientShell::Start::Ready; }
    // Starts the client and waits for the login page in Chromium1.
    bool startAndShowLogin() {
        if (!start()) {
            return false;
        }
        shell->showMainWindow();
        return waitUntil([this] { return url().ends_with("/login.html"); }, patience);
    }
    // Logs in and waits for the home page with no request left running.
    bool logInToHomePage(const std::string& email, const std::string& password) {
        send("login", {email, password});
        return waitUntil(
            [this] {
                return url().ends_with("/index.html") && main().currentRequestTask() == nullptr;
            },
            patience);
    }
    // Waits until no request of the main window is running.
    bool idle() const {
        return waitUntil([this] { return main().currentRequestTask() == nullptr; }, patience);
    }

    TFormMain& main() const { return *shell->mainWindow(); }
    TFoliraLib& service() const { return main().service(); }
    std::filesystem::path dataFolder() const { return std::filesystem::path(shell->dataPath()); }
    // The text of a file the client wrote into its data folder; empty when there is none.
    std::string dataFileText(const std::string& name) const {
        std::ifstream in(dataFolder() / name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string url(BrowserViewId view = BrowserViewId::Chromium1) const {
        return main().Chromium(view)->url().toString().toStdString();
    }
    void send(std::string name, std::vector<TaskValue> arguments = {},
              BrowserViewId sender = BrowserViewId::Chromium1) const {
        main().ProcessMessageReceived(sender,
                                      ProcessMessage{std::move(name), std::move(arguments)});
    }
    // The value of a script expression in the page the view shows.
    QVariant evaluate(BrowserViewId view, const QString& expression) const {
        QVariant result;
        bool done = false;
        main().Chromium(view)->page()->runJavaScript(expression, [&](const QVariant& value) {
            result = value;
            done = true;
        });
        waitUntil([&] { return done; });
        return result;
    }

    // The window of that class among the client's windows, or null.
    template <typename Window>
    Window* window() const {
        for (QWidget* const candidate : shell->windows()) {
            if (auto* const found = qobject_cast<Window*>(candidate)) {
                return found;
            }
        }
        return nullptr;
    }

    const std::chrono::milliseconds patience;
    RecordingDialogs dialogs;
    // What the client handed to the system's open action.
    std::vector<QUrl> opened;
    std::unique_ptr<ClientShell> shell;

private:
    static ServiceOptions optionsFor(const std::string& baseUrl) {
        ServiceOptions options;
        options.baseUrl = baseUrl;
        return options;
    }
};

}  // namespace library::testing
