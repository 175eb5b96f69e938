#pragma once

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "reader/bookdata/DetailBook.h"

class QAbstractButton;
class QFileDialog;
class QLabel;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace library {

class IDialogs;

// The book information window: the active tab's book's title, author, publisher, ISBN, year and
// category, and six buttons that save its ready-made bibliography entry in one of six citation
// styles as an HTML file, which then opens in the system's program for it. Created once with the
// application; it shows the book it was opened for (kept by its loan) until it is shown again.
class TFormInfoBuku final : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kSavedText = "Berhasil Disimpan Di : ";
    static constexpr const char* kSavedTitle = "Informasi";
    static constexpr const char* kNotSavedText = "Gagal Menyimpan Di : ";
    static constexpr const char* kFillFailureTag = "Error When Saving : ";
    static constexpr const char* kNotAvailable = "N/A";
    // Red 95, green A5, blue A6; the value panels' grey.
    static constexpr int kBackgroundColor = 10921365;
    static constexpr int kValueColor = 14671839;

    // Runs the save dialog; the chosen file, or nothing when the member cancels.
    using SaveDialogRunner = std::function<std::optional<QString>(QFileDialog& dialog)>;
    // Opens a file with the system's "open" action for it.
    using FileOpener = std::function<bool(const QUrl& file)>;

    TFormInfoBuku(const std::map<std::string, TDetailBook>& openBooks, IDialogs& dialogs,
                  FileOpener openFile, QWidget* parent = nullptr);
    ~TFormInfoBuku() override;

    // The toolbar's info button: the window for the active tab's book.
    void connectInfoButton(QAbstractButton& btnInfo, QTabWidget& tabs);
    // Records the tab as InfoTab and shows the window; when it is already shown it only comes
    // forward, keeping the book it shows.
    void btnInfoClick(QWidget* activeTab);
    void setSaveDialogRunner(SaveDialogRunner runner) { runSaveDialog_ = std::move(runner); }

    // The window's controls, named as in the window's layout.
    QLabel* panelJudul = nullptr;
    QLabel* panelPenulis = nullptr;
    QLabel* panelPenerbit = nullptr;
    QLabel* panelISBN = nullptr;
    QLabel* panelTahun = nullptr;
    QLabel* panelKategori = nullptr;
    QPushButton* btnMLA = nullptr;
    QPushButton* btnCHG = nullptr;
    QPushButton* btnTRB = nullptr;
    QPushButton* btnAPA = nullptr;
    QPushButton* btnHRV = nullptr;
    QPushButton* btnIEE = nullptr;
    QToolButton* btnClose = nullptr;
    QFileDialog* SaveDialog = nullptr;

    QPointer<QWidget> InfoTab;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void btnClick(std::size_t style);
    void btnCloseClick();
    std::array<QPushButton*, 6> styleButtons() const;

    const std::map<std::string, TDetailBook>& openBooks_;
    IDialogs& dialogs_;
    FileOpener openFile_;
    SaveDialogRunner runSaveDialog_;
    // The loan of the book shown, and its entries in button order (MLA, Chicago, Turabian, APA,
    // Harvard, IEEE).
    std::string shownLoan_;
    std::array<std::string, 6> StyleTexts;
};

}  // namespace library
