#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "app/BrowserOpener.h"
#include "app/BrowserViewId.h"
#include "app/HeaderBar.h"
#include "app/MessageDispatcher.h"
#include "app/ShellHooks.h"
#include "flows/BackgroundTask.h"
#include "flows/CatalogueWindow.h"
#include "flows/DetailFlows.h"
#include "flows/HomeFlows.h"
#include "flows/SearchFlows.h"
#include "reader/loans/ReaderHost.h"
#include "reader/windows/ReaderToolbar.h"
#include "service/BoxGate.h"
#include "service/UserProperties.h"

class QStackedWidget;
class QTabWidget;
class QWebEngineView;

namespace library {

class IBrowserView;
class IDialogs;
class Reader;
class TFoliraLib;
class TFormAbout;
class TFormForgotPass;
class TFormRegistrasi;
class WebEngineBrowserView;
struct UpdateOffer;

// What the main window needs from the start-up: the service context and the dialogs, the update
// decision of the version check, the way to destroy the splash window (and with it the service
// context and the data folder) when the window closes, and the ways out to other programs.
struct MainWindowContext {
    TFoliraLib& service;
    BoxGate& dialogs;
    std::function<UpdateOffer()> updateOffer;
    std::function<void()> destroySplash;
    ShellHooks hooks;
};

// The main window: header bar, the seven stacked browser views and the reader panel. Which page
// the member sees is decided by what is in front, nothing else.
class TFormMain final : public QWidget, public ReaderHost {
    Q_OBJECT
public:
    static constexpr const char* kCaption = "e-Ravona Library";
    static constexpr const char* kReturnBooksFirst =
        "Harap kembalikan terlebih dahulu semua buku yang anda baca sebelum menutup aplikasi ini";
    static constexpr const char* kRestartApplication = "Harap mulai ulang aplikasi ini";
    static constexpr const char* kStartupErrorTag = "Startup Error : ";

    explicit TFormMain(MainWindowContext context);
    ~TFormMain() override;

    // Fetches the partner settings (waiting for the service) and sets the window's state. False
    // after a failure, which has been shown; the program must then end.
    bool FormCreate();

    // The windows created after this one that its buttons and messages open.
    void setAboutWindow(TFormAbout* about);
    void setAccountWindows(TFormRegistrasi* registration, TFormForgotPass* passwordReset);

    // Browser panel to the front, reader panel to the back, the view to the front of the stack.
    void ShowBrowserView(BrowserViewId view) override;
    // The one place every page message arrives, from any of the seven views.
    void ProcessMessageReceived(BrowserViewId sender, ProcessMessage message);

    IBrowserView& browser(BrowserViewId view) const override;
    QWebEngineView* Chromium(BrowserViewId view) const;
    // The view in front of the browser panel, and whether that panel is in front at all.
    BrowserViewId frontView() const;
    bool isBrowserPanelInFront() const;

    // The one way to the member's browser: the views' links, the banners, the saved bibliography.
    const BrowserOpener& browserOpener() const noexcept { return opener_; }
    const HeaderBar& header() const noexcept { return header_; }
    const ReaderToolbar& toolbar() const noexcept { return toolbar_; }
    Reader& reader() const noexcept { return *reader_; }
    QWidget* TabSheet(int index) const { return tabSheets_.at(static_cast<std::size_t>(index)); }
    bool isClosing() const noexcept override { return IsClosing; }
    const HomeFlows& homeFlows() const noexcept { return homeFlows_; }
    const SearchFlows& searchFlows() const noexcept { return searchFlows_; }
    bool isSearching() const noexcept { return IsSearching.load(); }

    // What the catalogue flows reach the window through.
    TFoliraLib& service() override;
    IDialogs& dialogs() override;
    BackgroundTask::Pointer& currentRequestTask() override { return CurrentRequestTask; }
    QObject* taskOwner() override { return this; }

    // What the reader reaches the window through.
    ReaderToolbar& readerToolbar() override { return toolbar_; }
    BoxGate& boxGate() override { return context_.dialogs; }
    QTabWidget* pageControl() override { return PageControl1; }
    void showReaderPanel() override;
    void setFrontBrowserView(BrowserViewId view) override;
    std::string sentenceKeyword() const override { return searchFlows_.SentenceKeyword(); }
    std::atomic<bool>& searchingFlag() override { return IsSearching; }

    // Login and logout.
    static constexpr const char* kEmptyLoginFields = "Nama Pengguna Dan Kata Sandi Wajib Diisi";
    static constexpr const char* kLogoutQuestion = "Keluar dari akun anda?";
    static constexpr const char* kJournalInUseText =
        "Akun ini sedang dipakai oleh aplikasi lain di komputer ini. Keluar dari akun di aplikasi "
        "itu atau tutup aplikasinya, lalu masuk kembali.";

signals:
    // The close was accepted: the program ends.
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct View {
        QWebEngineView* widget = nullptr;
        std::unique_ptr<WebEngineBrowserView> browser;
    };

    void buildBrowserPanel();
    void buildReaderPanel();
    void addMessageRows();
    void addLoginRows();
    void addCatalogueRows();
    void addDetailAndSearchRows();
    void addReaderRows();
    void RequestLoginTerminated(const Json& answer);
    void refuseLoginOfJournalInUse(const UserIdentity& refused);
    void RequestLogoutTerminated();
    void FormShow();
    void ShowLoginPage();
    void btnLibraryClick();
    void btnReaderClick();
    void btnAboutClick();
    bool anyReaderTabHoldsBook() const;
    std::string loadingPageUrl() const;

    MainWindowContext context_;
    const BrowserOpener opener_;
    HeaderBar header_;
    QStackedWidget* panels_ = nullptr;  // panelBrowser and PanelReader share one area
    QStackedWidget* panelBrowser = nullptr;
    QWidget* PanelReader = nullptr;
    ReaderToolbar toolbar_;
    QTabWidget* PageControl1 = nullptr;
    std::array<QWidget*, 3> tabSheets_{};
    std::array<View, 7> views_;
    QPointer<TFormAbout> FormAbout_;
    QPointer<TFormRegistrasi> FormRegistrasi_;
    QPointer<TFormForgotPass> FormForgotPass_;
    MessageDispatcher dispatcher_;
    bool formShown_ = false;

    // Window-wide state, set by FormCreate.
    BackgroundTask::Pointer CurrentRequestTask;
    std::atomic<bool> IsSearching = false;  // written by search bodies on worker threads
    HomeFlows homeFlows_{*this};  // HomePage, HomeLoadedTotal, HomeSectionCount and their flows
    DetailFlows detailFlows_{*this};
    SearchFlows searchFlows_{*this, IsSearching};  // SentenceKeyword and the search
    // OpenBooks, TabSettings, OpenBookCount and each borrowing's own state; the annotation tools
    // with their pointer state and the current colours.
    std::unique_ptr<Reader> reader_;
    // A close waits once for the returns on their way.
    bool settlingReturns_ = false;
    bool returnsSettled_ = false;
    bool IsClosing = false;
};

}  // namespace library
