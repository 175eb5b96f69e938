#pragma once

// Drives a whole client run in this process against a reference service, as a member would:
// start, log in, wait for pages. Shared by the measurements and the screenshot program.
#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "app/ClientShell.h"
#include "app/FormMain.h"
#include "app/QtDialogs.h"
#include "reader/loans/Reader.h"
#include "service/Dialogs.h"
#include "service/FoliraLib.h"
#include "service/ServiceAnswer.h"
#include "service/StartupTrace.h"

namespace library::bench {

// Runs the event loop until the condition holds or the time is up.
inline bool waitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeout.count()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Answers every box with OK and remembers the last text, so nothing waits for a person.
class AgreeingDialogs final : public IDialogs {
public:
    void message(DialogKind, const std::string& text) override { last = text; }
    void titledMessage(DialogKind, const std::string&, const std::string& text) override {
        last = text;
    }
    void acknowledge(DialogKind, const std::string& text) override { last = text; }
    bool confirm(ConfirmButtons, const std::string& text) override {
        last = text;
        return true;
    }
    std::string last;
};

// True once `view` shows a page whose URL ends with `file` and has finished loading it.
class PageWatch {
public:
    explicit PageWatch(QWebEngineView* view) : view_(view) {
        QObject::connect(view->page(), &QWebEnginePage::loadFinished, view,
                         [this](bool) { ++loads_; });
    }
    int loads() const { return loads_; }
    bool shows(const std::string& file) const {
        return view_->url().toString().toStdString().ends_with(file) && !view_->page()->isLoading();
    }

private:
    QWebEngineView* view_;
    int loads_ = 0;
};

class ClientDriver {
public:
    // The boxes go to `boxes` when given, else to `dialogs`, which agrees to everything.
    ClientDriver(const std::string& baseUrl, const std::string& dataParent,
                 IDialogs* boxes = nullptr) {
        ServiceOptions options;
        options.baseUrl = baseUrl;
        options.dataFolderParent = dataParent;
        shell_ = std::make_unique<ClientShell>(
            boxes != nullptr ? *boxes : dialogs, options,
            ShellHooks{[](const std::string&) { return true; }, [](const QUrl&) { return true; }});
    }
    // Start-up through the login page loaded in Chromium1.
    bool startToLoginPage() {
        if (shell_->start() != ClientShell::Start::Ready) {
            return false;
        }
        startup_trace::mark("window built, version check ended");
        home_ = std::make_unique<PageWatch>(view());
        QObject::connect(view()->page(), &QWebEnginePage::loadStarted, view(), [this] {
            startup_trace::mark(("load started " + view()->url().fileName()).toStdString());
        });
        QObject::connect(view()->page(), &QWebEnginePage::loadFinished, view(), [this] {
            startup_trace::mark(("loaded " + view()->url().fileName()).toStdString());
        });
        shell_->showMainWindow();
        startup_trace::mark("window shown");
        return waitUntil([this] { return home_->shows("/login.html"); });
    }
    // Login through the home page loaded and its sections in place.
    bool loginToHomePage(const std::string& email, const std::string& password) {
        send("login", {email, password});
        return waitUntil([this] {
            return home_->shows("/index.html") && main().homeFlows().HomePage() >= 1 &&
                   main().homeFlows().HomeSectionCount() > 0;
        });
    }
    bool loadMore() {
        const int before = main().homeFlows().HomeLoadedTotal();
        const int loads = home_->loads();
        send("loadMore");
        return waitUntil([&] {
            return main().homeFlows().HomeLoadedTotal() > before && home_->loads() > loads &&
                   home_->shows("/index.html");
        });
    }
    bool logout() {
        send("logout");
        return waitUntil([this] { return home_->shows("/login.html"); });
    }
    void send(const std::string& name, std::vector<TaskValue> arguments = {}) {
        main().ProcessMessageReceived(BrowserViewId::Chromium1,
                                      ProcessMessage{name, std::move(arguments)});
    }
    TFormMain& main() const { return *shell_->mainWindow(); }
    QWebEngineView* view() const { return main().Chromium(BrowserViewId::Chromium1); }

    AgreeingDialogs dialogs;

private:
    std::unique_ptr<ClientShell> shell_;
    std::unique_ptr<PageWatch> home_;
};

// Lets the page finish animations and lazy pictures before a screenshot.
inline void settle(int milliseconds) {
    waitUntil([] { return false; }, std::chrono::milliseconds(milliseconds));
}

// True once `view` is in front, idle, and shows `file` of the data folder.
inline bool shows(TFormMain& window, BrowserViewId view, const std::string& file) {
    return waitUntil([&] {
        const QWebEngineView* const widget = window.Chromium(view);
        return window.frontView() == view && window.currentRequestTask() == nullptr &&
               widget->url().toString().toStdString().ends_with("/" + file) &&
               !widget->page()->isLoading();
    });
}

// Opens the first book of the first home section on its detail page and presses "BACA": the
// book's id, or empty when its detail page did not show.
inline std::string askToBorrowFirstHomeBook(ClientDriver& client) {
    TFormMain& window = client.main();
    const Json& rows = window.service().HomeContentJson->at("data").at(0).at("rows");
    const std::string book = answerText(rows.at(0), "id_konten");
    client.send("detail", {book});
    if (!shows(window, BrowserViewId::Chromium3, "detail.html")) {
        return {};
    }
    window.ProcessMessageReceived(BrowserViewId::Chromium3, ProcessMessage{"baca", {book}});
    return book;
}

// Borrows the first book of the first home section and waits until it is open in the reader;
// false, having said why, when it did not open.
inline bool openFirstHomeBook(ClientDriver& client) {
    if (askToBorrowFirstHomeBook(client).empty()) {
        return false;
    }
    if (!waitUntil([&] { return client.main().reader().OpenBookCount() == 1; })) {
        std::fprintf(stderr, "the book did not open: %s\n", client.dialogs.last.c_str());
        return false;
    }
    return true;
}

// The client's top-level window of that class, or null.
template <typename Window>
Window* topLevelWindow() {
    for (QWidget* const window : QApplication::topLevelWidgets()) {
        if (auto* const found = qobject_cast<Window*>(window)) {
            return found;
        }
    }
    return nullptr;
}

// Saves the window as a picture and says so.
inline bool save(TFormMain& window, const QString& file) {
    const bool saved = window.grab().save(file);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(file));
    return saved;
}

// Saves the whole screen, boxes and windows over the main window included, and says so.
inline bool saveScreen(const QString& file) {
    const bool saved = QGuiApplication::primaryScreen()->grabWindow(0).save(file);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(file));
    return saved;
}

}  // namespace library::bench
