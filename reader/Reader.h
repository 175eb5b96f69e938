#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "reader/BookReturn.h"
#include "reader/DetailBook.h"
#include "reader/ReaderSettings.h"
#include "reader/ToolStates.h"

class QTimer;
class QWidget;

namespace library {

class PdfView;
class ReaderAnnotations;
class ReaderHost;
class ReaderTextTools;
struct ReaderToolbar;

// The book reader of the main window: borrowing a book from the catalogue pages, opening it in
// one of the three reader tabs, the shared toolbar, the reading-activity timers and the returns.
// Everything runs on the main thread; the service calls run in background tasks.
class Reader final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kLimitText = "Anda melebihi batas baca sebanyak 3 Buku";
    static constexpr const char* kResumeQuestion = "Lanjut ke halaman terakhir yang anda baca?";
    static constexpr const char* kReturnQuestion = "Selesai dan kembalikan Buku Ini?";
    static constexpr const char* kAutoReturnText =
        "Buku otomatis kembali ke rak , karena telah mencapai waktu idle selama 30-menit";
    static constexpr const char* kNoFreeTabText =
        "Tidak ada tab baca yang kosong, buku dikembalikan ke rak.";
    static constexpr const char* kAuthText =
        "Authentication Error : Akun Anda Digunakan Di Perangkat Lain";
    static constexpr const char* kSavedAnnotationsText = "Anotasi tersimpan tidak dapat diambil: ";
    static constexpr int kMaximumBooks = 3;
    // Red D3, green D0, blue 06: the caption colour of a tool that is on.
    static constexpr int ActiveToolColor = 446675;

    explicit Reader(ReaderHost& host);
    ~Reader() override;
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // The window's opening state: no book, no pending sentence page.
    void reset();
    void setReadingLimits(ReadingLimits limits) { limits_ = limits; }
    void setRetryPolicy(RetryPolicy policy) { retryPolicy_ = std::move(policy); }

    // The three ways in from the catalogue pages.
    void baca();
    void bacaSection(const std::string& id_konten);
    void bacaKalimat(const std::string& id_konten, const std::string& pageIndexText);

    // The member leaves: every open book goes back as by hand; `then` runs once their returns
    // have ended. A loan asked for before this and granted after it is handed straight back.
    void returnAllBooks(std::function<void()> then);
    // The program ends: returns in flight make one last attempt each instead of waiting to retry.
    void prepareShutdown();

    int OpenBookCount() const noexcept { return OpenBookCount_; }
    const std::map<std::string, TDetailBook>& OpenBooks() const noexcept { return OpenBooks_; }
    const std::map<std::string, TReaderSettings>& TabSettings() const noexcept {
        return TabSettings_;
    }
    std::map<std::string, TReaderSettings>& TabSettings() noexcept { return TabSettings_; }
    // The view of the reader tab (0, 1, 2), or null while the tab is free.
    PdfView* viewOf(int tab) const;
    // The active tab's view, when it holds a book.
    PdfView* activeView() const;
    // The annotation tools on the views, and the note and colour windows they use.
    ReaderAnnotations& annotations() const noexcept { return *annotations_; }

    // The toolbar's handlers, also reached by tests.
    void btnReturnClick();
    void btnNextClick();
    void btnPreviousClick();
    void cmbZoomChange(int index);
    void ButtonAnnotClick(ToolButton button);
    void PageControl1Change();
    // The in-book search and the copy with citation.
    ReaderTextTools& textTools() const noexcept { return *textTools_; }

    // The member changed the annotation document of the loan (an entry added, edited or
    // deleted): it goes into the reading journal before the action ends.
    void annotationDocumentChanged(const std::string& idBaca);
    // The member works on the loan's book without the pointer (typing a note): not idle.
    void activityOnLoan(const std::string& idBaca);

private:
    struct Borrowing;
    using BorrowingPointer = std::shared_ptr<Borrowing>;

    // Borrowing.
    bool bringOpenBookForward(const std::string& id_konten, const BorrowingPointer& borrowing);
    void ReadDetailTerminated(const BorrowingPointer& borrowing);
    void startDownload(const BorrowingPointer& borrowing);
    void downloadTerminated(const BorrowingPointer& borrowing);
    void RequestReadPermissionTerminated(const BorrowingPointer& borrowing, const Json& answer);
    void handBack(const BorrowingPointer& borrowing, const Json& permission);
    void reloadDetailPage();
    void showLoginAfterAuthFailure();

    // Opening.
    void streamProcess(const BorrowingPointer& borrowing, QWidget* tab, int pageIndex,
                       const std::string& idBaca);
    void undoOpening(const std::string& id_konten, QWidget* tab);
    QWidget* firstFreeTab() const;
    void connectView(PdfView* view, QWidget* tab);

    // Toolbar.
    void connectToolbar();
    void connectKeys();
    // The zoom box item, when it exists, applied as if the member had chosen it.
    void chooseZoom(int index);
    // The next tab holding a book, `step` tabs at a time, around the end.
    void showNextBook(int step);
    void PDFViewPageChange(PdfView* view, int index);
    void AnnotViewToggled(bool checked);
    void CheckAutoPageToggled(bool checked);
    void paintToolCaptions(const ToolStates& states);
    std::string pageBoxText(int pageIndex, const std::string& id_konten) const;

    // Activity and returns.
    void startTimers(QWidget* tab, PdfView* view, TReaderSettings& settings);
    void TimerTick(QTimer* timer);
    void RequestReadStatusTerminated(const std::string& tabName, const std::string& idBaca,
                                     int reportedStatus);
    void returnBook(const std::string& tabName, std::function<void()> whenSent = {});
    void startReturnTask(ReturnJob job, std::function<void()> whenSent);
    void automaticReturn(const std::string& tabName);
    TDetailBook* bookInTab(const QWidget* tab);
    TDetailBook* bookWithLoan(const std::string& idBaca);
    std::string activeTabName() const;
    void resetIdle(const QWidget* tab);
    bool eventFilter(QObject* watched, QEvent* event) override;

    ReaderHost& host_;
    ReaderToolbar& toolbar_;
    std::map<std::string, TDetailBook> OpenBooks_;
    std::map<std::string, TReaderSettings> TabSettings_;
    int OpenBookCount_ = 0;
    // Loans whose box (the return question) is open: an automatic return waits for it.
    std::map<std::string, int> boxesAboutLoan_;
    std::map<std::string, bool> autoReturnWaiting_;
    // Counts the logouts: a borrowing started under an earlier login is handed straight back.
    int session_ = 0;
    // Loans whose saved annotations could not be fetched at opening, with their address.
    std::map<std::string, std::string> refetchAnnotations_;
    ReadingLimits limits_;
    RetryPolicy retryPolicy_ = RetryPolicy::standard();
    std::shared_ptr<std::atomic<bool>> hurry_ = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<ReaderAnnotations> annotations_;
    std::unique_ptr<ReaderTextTools> textTools_;
};

}  // namespace library
