#include "app/FormMain.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <exception>
#include <filesystem>

#include "account/FormForgotPass.h"
#include "account/FormRegistrasi.h"
#include "app/DataFolderPage.h"
#include "app/FormAbout.h"
#include "app/FormSplash.h"
#include "app/ScriptBridge.h"
#include "app/WebAddress.h"
#include "app/WebEngineBrowserView.h"
#include "app/WindowColours.h"
#include "reader/loans/Reader.h"
#include "service/Dialogs.h"
#include "service/FoliraLib.h"
#include "service/PageFiles.h"
#include "service/ServiceAnswer.h"

namespace library {

namespace {

constexpr const char* kLoadingPage = "loading.html";

// Null is ignored: the window pointers are empty until setAccountWindows runs and become null
// again when the window is destroyed.
void showAccountWindow(QWidget* window) {
    if (window != nullptr) {
        window->show();
        window->raise();
        window->activateWindow();
    }
}

// The enumerator's value indexes views_, and frontView turns the stack position back into an
// enumerator, so the views have to be stacked in the order of their values.
std::size_t indexOf(BrowserViewId view) {
    return static_cast<std::size_t>(view);
}

}  // namespace

TFormMain::TFormMain(MainWindowContext context)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      context_(std::move(context)),
      opener_(context_.hooks.openUrl, context_.dialogs) {
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QString::fromLatin1(kCaption));
    setContextMenuPolicy(Qt::NoContextMenu);
    QFont font(QStringLiteral("Noto Sans"));
    font.setPixelSize(14);
    setFont(font);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, window_colours::kButtonFace);
    setPalette(palette);

    header_ = buildHeaderBar(this);
    panels_ = new QStackedWidget(this);
    buildBrowserPanel();
    buildReaderPanel();
    panels_->addWidget(panelBrowser);
    panels_->addWidget(PanelReader);
    reader_ = std::make_unique<Reader>(*this);

    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header_.PanelHeader);
    layout->addWidget(panels_, 1);

    connect(header_.btnLibrary, &QPushButton::clicked, this, &TFormMain::btnLibraryClick);
    connect(header_.btnReader, &QPushButton::clicked, this, &TFormMain::btnReaderClick);
    connect(header_.btnAbout, &QPushButton::clicked, this, &TFormMain::btnAboutClick);
    // btnHelp has no action.
    addMessageRows();
    addLoginRows();
    addCatalogueRows();
    addDetailAndSearchRows();
    addReaderRows();
}

// Defined here, where Reader and WebEngineBrowserView are complete types; the header only declares
// them, and unique_ptr needs the full type to delete.
TFormMain::~TFormMain() = default;

void TFormMain::buildBrowserPanel() {
    panelBrowser = new QStackedWidget(panels_);
    panelBrowser->setObjectName(QStringLiteral("panelBrowser"));
    const QString dataPath = QString::fromStdString(context_.service.DataPath());
    for (const BrowserViewId id : kAllBrowserViews) {
        auto* const widget = new QWebEngineView(panelBrowser);
        widget->setObjectName(QStringLiteral("Chromium%1").arg(indexOf(id) + 1));
        // Before anything takes the view's page: the bridge and the script gate attach to it.
        widget->setPage(new DataFolderPage(
            dataPath, [this](const QUrl& address) { opener_.openWebAddress(address); }, widget));
        View& view = views_.at(indexOf(id));
        view.widget = widget;
        view.browser = std::make_unique<WebEngineBrowserView>(widget);
        // Every view's messages reach the one dispatcher, tagged with the view they came through.
        new ScriptBridge(
            widget->page(), dataPath.toStdString(),
            [this, id](const ProcessMessage& message) { ProcessMessageReceived(id, message); },
            widget);
        panelBrowser->addWidget(widget);
    }
    QWebEngineSettings* const first = Chromium(BrowserViewId::Chromium1)->settings();
    first->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    first->setAttribute(QWebEngineSettings::PluginsEnabled, true);
    first->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    Chromium(BrowserViewId::Chromium1)
        ->page()
        ->setBackgroundColor(window_colours::kGradientInactiveCaption);
    Chromium(BrowserViewId::Chromium2)->page()->setBackgroundColor(window_colours::kCream);
}

void TFormMain::buildReaderPanel() {
    PanelReader = new QWidget(panels_);
    PanelReader->setObjectName(QStringLiteral("PanelReader"));
    toolbar_ = buildReaderToolbar(PanelReader);
    PageControl1 = new QTabWidget(PanelReader);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    for (std::size_t i = 0; i < tabSheets_.size(); ++i) {
        auto* const sheet = new QWidget;
        sheet->setObjectName(QStringLiteral("TabSheet%1").arg(i + 1));
        PageControl1->addTab(sheet, QString());
        // Hidden until a book opens in it.
        PageControl1->setTabVisible(static_cast<int>(i), false);
        tabSheets_.at(i) = sheet;
    }
    auto* const layout = new QVBoxLayout(PanelReader);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar_.PanelToolbar);
    layout->addWidget(PageControl1, 1);
    // The search's progress in the free end of the tab row, not in the full toolbar; the side
    // panel's button at its start, above where the panel opens.
    PageControl1->setCornerWidget(toolbar_.lblSearchProgress, Qt::TopRightCorner);
    PageControl1->setCornerWidget(toolbar_.btnNavigationPanel, Qt::TopLeftCorner);
}

void TFormMain::addMessageRows() {
    dispatcher_.addRow("account", [this](BrowserViewId, const ProcessMessage&) {
        context_.dialogs.information("Under Construction");
    });
    // Not modal: the login page stays usable behind them.
    dispatcher_.addRow("register", [this](BrowserViewId, const ProcessMessage&) {
        showAccountWindow(FormRegistrasi_);
    });
    dispatcher_.addRow("forgotPass", [this](BrowserViewId, const ProcessMessage&) {
        showAccountWindow(FormForgotPass_);
    });
    const std::pair<const char*, BrowserViewId> backRows[] = {
        {"back", BrowserViewId::Chromium1},           {"backToSection", BrowserViewId::Chromium2},
        {"backToCategory", BrowserViewId::Chromium5}, {"backKategori", BrowserViewId::Chromium4},
        {"backToChart", BrowserViewId::Chromium6},    {"backToSearch", BrowserViewId::Chromium7}};
    for (const auto& [name, view] : backRows) {
        dispatcher_.addRow(name, [this, view = view](BrowserViewId, const ProcessMessage&) {
            ShowBrowserView(view);
        });
    }
    dispatcher_.addRow("openBanner", [this](BrowserViewId, const ProcessMessage& message) {
        // Only web addresses go to the member's browser; anything else could start a program.
        opener_.openWebAddress(QUrl(QString::fromStdString(message.text(0)), QUrl::StrictMode));
    });
    dispatcher_.addRow("loadMore", [this](BrowserViewId sender, const ProcessMessage&) {
        homeFlows_.loadMore(sender);
    });
}

bool TFormMain::FormCreate() {
    try {
        // Kept as ClientJson; a failed answer is reported by ShowLoginPage.
        context_.service.getClientJson();
        // Reached only after getClientJson has returned: if it throws, the catch shows the reason,
        // none of this state is reset and false tells the caller to end.
        IsSearching = false;
        homeFlows_.reset();
        reader_->reset();  // also no drag open and the default annotation colours
        IsClosing = false;
        return true;
    } catch (const std::exception& failure) {
        context_.dialogs.warning(std::string(kStartupErrorTag) + failure.what());
        return false;
    }
}

void TFormMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // showEvent can come again, as when a hidden window is shown once more; the flag lets the
    // start-up in FormShow run once.
    if (!formShown_) {
        formShown_ = true;
        // After the show has finished: FormShow may close the window again.
        QMetaObject::invokeMethod(this, &TFormMain::FormShow, Qt::QueuedConnection);
    }
}

void TFormMain::FormShow() {
    const UpdateOffer offer = context_.updateOffer ? context_.updateOffer() : UpdateOffer{};
    // An accepted offer ends in close(), also when the address is refused or the updater doesn't
    // start; the login page is then not loaded.
    if (offer.UpdateAccepted) {
        // Only a web address goes to the updater; anything else could start a program.
        if (!isWebAddress(offer.UpdateUrl)) {
            context_.dialogs.warning("Alamat update tidak valid: " + offer.UpdateUrl);
        } else if (!context_.hooks.startUpdater || !context_.hooks.startUpdater(offer.UpdateUrl)) {
            context_.dialogs.warning("Program updater tidak dapat dijalankan.");
        }
        close();
        return;
    }
    ShowBrowserView(BrowserViewId::Chromium1);
    Chromium(BrowserViewId::Chromium1)->setFocus();
    const std::filesystem::path loadingPage =
        std::filesystem::path(context_.service.DataPath()) / kLoadingPage;
    std::error_code ignored;
    // The error_code overload reports a failed lookup as false instead of throwing, so an
    // unreadable folder leads to the restart question just like a missing file.
    if (std::filesystem::is_regular_file(loadingPage, ignored)) {
        browser(BrowserViewId::Chromium1).load(loadingPageUrl());
        header_.PanelHeader->hide();
        // The loading page is requested first, so the member sees it while the worker renders the
        // login page. The completion handler is set before run(), so a quick task can't finish
        // without it and leave CurrentRequestTask set.
        CurrentRequestTask = BackgroundTask::create(
            "", [this](TaskContext&) { ShowLoginPage(); }, this);
        CurrentRequestTask->onCompleted(
            [this](const BackgroundTask&) { CurrentRequestTask.reset(); });
        CurrentRequestTask->run();
    } else if (context_.dialogs.confirm(ConfirmButtons::OkCancel, kRestartApplication)) {
        // Only OK closes; after Cancel the window stays open without a login page.
        close();
    }
}

// Worker thread: the page is generated here; the error box is shown on the main thread.
void TFormMain::ShowLoginPage() {
    TFoliraLib& service = context_.service;
    // Without an answer the empty object has no code "200", so the error box is shown instead of a
    // page being rendered.
    const Json partner = service.ClientJson.value_or(Json::object());
    if (answerText(partner, "code") != "200") {
        context_.dialogs.error("Error : " + answerText(partner, "msg"));
        return;
    }
    service.renderLoginHtmlFile(browser(BrowserViewId::Chromium1));
}

// Both stacks have to change: the inner one alone would bring the view forward behind the reader
// panel.
void TFormMain::ShowBrowserView(BrowserViewId view) {
    panels_->setCurrentWidget(panelBrowser);
    panelBrowser->setCurrentWidget(Chromium(view));
}

void TFormMain::showReaderPanel() {
    panels_->setCurrentWidget(PanelReader);
}

// Leaves the outer stack alone, so a reader in front stays there and the view appears at the next
// switch to the browser panel.
void TFormMain::setFrontBrowserView(BrowserViewId view) {
    panelBrowser->setCurrentWidget(Chromium(view));
}

void TFormMain::ProcessMessageReceived(BrowserViewId sender, ProcessMessage message) {
    // Once closing, the service context may be gone: late messages change nothing.
    if (IsClosing) {
        return;
    }
    dispatcher_.receive(sender, std::move(message));
}

TFoliraLib& TFormMain::service() {
    return context_.service;
}

IDialogs& TFormMain::dialogs() {
    return context_.dialogs;
}

IBrowserView& TFormMain::browser(BrowserViewId view) const {
    return *views_.at(indexOf(view)).browser;
}

QWebEngineView* TFormMain::Chromium(BrowserViewId view) const {
    return views_.at(indexOf(view)).widget;
}

// Tells the inner stack's view even while the reader panel covers it; isBrowserPanelInFront says
// whether it can be seen.
BrowserViewId TFormMain::frontView() const {
    return static_cast<BrowserViewId>(panelBrowser->currentIndex());
}

bool TFormMain::isBrowserPanelInFront() const {
    return panels_->currentWidget() == panelBrowser;
}

void TFormMain::setAboutWindow(TFormAbout* about) {
    FormAbout_ = about;
}

void TFormMain::setAccountWindows(TFormRegistrasi* registration, TFormForgotPass* passwordReset) {
    FormRegistrasi_ = registration;
    FormForgotPass_ = passwordReset;
}

void TFormMain::btnLibraryClick() {
    // The inner stack isn't touched, so the member returns to the view that was last in front.
    panels_->setCurrentWidget(panelBrowser);
    panelBrowser->setFocus();
}

void TFormMain::btnReaderClick() {
    panels_->setCurrentWidget(PanelReader);
}

void TFormMain::btnAboutClick() {
    if (FormAbout_) {
        FormAbout_->show();
        FormAbout_->raise();
    }
}

bool TFormMain::anyReaderTabHoldsBook() const {
    for (const QWidget* const sheet : tabSheets_) {
        // A sheet is created empty, so a direct child widget means a book is open in it; deeper
        // descendants needn't be searched.
        if (!sheet->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty()) {
            return true;
        }
    }
    return false;
}

std::string TFormMain::loadingPageUrl() const {
    return page_files::url(context_.service.DataPath(), kLoadingPage);
}

void TFormMain::closeEvent(QCloseEvent* event) {
    if (IsClosing) {
        event->accept();
        return;
    }
    // Checked first: with a book still open, no return is settled and nothing is torn down.
    if (anyReaderTabHoldsBook()) {
        context_.dialogs.warning(kReturnBooksFirst);
        event->ignore();
        return;
    }
    // Returns still on their way make one last attempt each, within a few seconds; what still
    // fails stays in the member's journal. Then the close goes ahead.
    if (reader_->returnsInFlight() && !returnsSettled_) {
        event->ignore();
        if (!settlingReturns_) {
            settlingReturns_ = true;
            reader_->settleReturns([this] {
                returnsSettled_ = true;
                // From the event loop: this may run inside a return's completion.
                QTimer::singleShot(0, this, [this] { close(); });
            });
        }
        return;
    }
    // Set before the teardown, so messages arriving from now on are dropped by
    // ProcessMessageReceived, and a further close is accepted at once instead of tearing down
    // twice.
    IsClosing = true;
    // Released while the service still exists, since the task's body uses it.
    CurrentRequestTask.reset();
    // Destroying the splash window destroys the service context, which deletes the data folder.
    if (context_.destroySplash) {
        context_.destroySplash();
    }
    event->accept();
    emit closed();
}

}  // namespace library
