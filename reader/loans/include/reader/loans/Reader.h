#pragma once

#include <QObject>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "flows/BackgroundTask.h"
#include "reader/bookdata/BookCheck.h"
#include "reader/bookdata/DetailBook.h"
#include "reader/bookdata/ReaderSettings.h"
#include "reader/bookdata/ReadingJournal.h"
#include "reader/bookdata/ToolStates.h"
#include "reader/loans/BookReturn.h"
#include "service/UserProperties.h"

class QTimer;
class QWidget;

namespace library {

class PdfView;
class ReaderAnnotations;
class ReaderHost;
class ReaderNavigation;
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
    static constexpr const char* kDeliveredText =
        "Catatan bacaan yang tertunda sudah dikirim ke layanan untuk buku: ";
    static constexpr const char* kKeptText =
        " disimpan di komputer ini dan ikut terkirim pada peminjaman berikutnya buku tersebut.";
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
    // The program that checks each downloaded book before its view loads it.
    void setBookCheck(BookCheckProgram program) { bookCheck_ = std::move(program); }
    void setRetryPolicy(RetryPolicy policy) { retryPolicy_ = std::move(policy); }

    // The three ways in from the catalogue pages.
    void baca();
    void bacaSection(const std::string& id_konten);
    void bacaKalimat(const std::string& id_konten, const std::string& pageIndexText);

    // A login answered, before it is stored: the member's reading journal opens and stays held
    // until the logout. False when another client (another data folder, another process) holds
    // it; then nothing of that journal is read, settled or delivered here.
    bool takeUpJournal(const UserIdentity& identity);
    // The member's login has been stored: whatever their journal still owes the service is
    // delivered with this login's token.
    void memberLoggedIn();
    // The member leaves: every open book goes back as by hand, and every request of a return
    // still owed gets one more attempt; `then` runs once they have ended, or after the settle
    // limit, with whatever still failed kept in the journal. From here on a "BACA" is ignored and
    // a loan granted late is handed straight back.
    void returnAllBooks(std::function<void()> then);
    // The program ends: returns in flight make one last attempt each (within the settle limit),
    // then `then` runs.
    void settleReturns(std::function<void()> then);
    // True while a return, or a loan asked for, is on its way.
    bool returnsInFlight() const noexcept { return !returns_.empty() || !permissions_.empty(); }
    void setSettleLimit(std::chrono::milliseconds limit) { settleLimit_ = limit; }
    // The journal of the member logged in, if any.
    ReadingJournal* journal() const noexcept { return journal_.get(); }

    // Books being opened or open (never grants).
    int OpenBookCount() const noexcept { return static_cast<int>(OpenBooks_.size()); }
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
    // The page box, the side panels and the bookmarks.
    ReaderNavigation& navigation() const noexcept { return *navigation_; }

    // The member changed the annotation document of the loan (an entry added, edited or
    // deleted): it goes into the reading journal before the action ends.
    void annotationDocumentChanged(const std::string& idBaca);
    // The member works on the loan's book without the pointer (typing a note): not idle.
    void activityOnLoan(const std::string& idBaca);

private:
    struct Borrowing;
    using BorrowingPointer = std::shared_ptr<Borrowing>;
    // A book from its grant to its return: whose loan it is, and what the member made in it.
    struct OpenLoan {
        UserIdentity identity;
        std::shared_ptr<ReadingJournal> journal;
        JournalEntry entry;
    };
    // A return on its way to the service.
    struct ReturnRun {
        BackgroundTask::Pointer task;
        std::shared_ptr<std::atomic<bool>> hurry;
        std::string memberId;
        std::string id_konten;
        std::string judul;
    };
    // A loan asked for, whose answer has not come.
    struct PermissionRun {
        BackgroundTask::Pointer task;
        std::string memberId;
    };
    // A logout or a close waiting for the returns it hurried, and for the loans asked for before
    // it (a late grant goes straight back). An empty member id waits for every member's.
    struct SettleWaiter {
        std::string memberId;
        std::set<std::string> loans;
        std::vector<std::string> unsent;
        std::function<void()> then;
        bool finished = false;

        bool owns(const std::string& idBaca) const;
        bool covers(const std::string& member) const {
            return memberId.empty() || memberId == member;
        }
        void check(Reader& reader);
        void finish(Reader& reader);
    };

    // Borrowing.
    BorrowingPointer newBorrowing();
    // True when the borrowing may go on: not open (then its tab comes forward), not being
    // borrowed, within the limit.
    bool mayBorrow(const std::string& id_konten, const BorrowingPointer& borrowing);
    // Starts the download once no return of the same book is on its way.
    void beginDownload(const BorrowingPointer& borrowing);
    bool bringOpenBookForward(const std::string& id_konten, const BorrowingPointer& borrowing);
    void ReadDetailTerminated(const BorrowingPointer& borrowing);
    void startDownload(const BorrowingPointer& borrowing);
    void downloadTerminated(const BorrowingPointer& borrowing);
    void RequestReadPermissionTerminated(const BorrowingPointer& borrowing, const Json& answer);
    // The book's check runs beside the loan's request; the book opens once both have ended.
    void startBookCheck(const BorrowingPointer& borrowing);
    void openWhenChecked(const BorrowingPointer& borrowing);
    // The member leaves: the checks still running end, and their granted loans go back.
    void endBookChecks();
    bool grantIsStale(const BorrowingPointer& borrowing) const;
    void handBack(const BorrowingPointer& borrowing, const Json& permission);
    // The borrowing failed: the member is back where "BACA" was pressed.
    void backToOrigin(const BorrowingPointer& borrowing);
    void endBorrowing(const BorrowingPointer& borrowing);
    void reloadDetailPage();
    void showLoginAfterAuthFailure();

    // The journal. openJournal throws JournalInUse while another client holds it; journalOf
    // gives null then.
    std::shared_ptr<ReadingJournal> openJournal(const UserIdentity& identity);
    std::shared_ptr<ReadingJournal> journalOf(const UserIdentity& identity);
    void showJournalWarning(ReadingJournal& journal);
    // The loan's entry in its journal, as the tab's documents and page now stand.
    void recordLoan(const std::string& idBaca, Durability durability);
    // Entries the service refused for this book, carried into the new loan and then dropped.
    void carryRefusedEntries(OpenLoan& loan, TReaderSettings& settings, int& offeredPage);
    void deliverOwed();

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
    static std::string pageBoxText(const PdfView& view);

    // Activity and returns.
    void startTimers(QWidget* tab, PdfView* view, TReaderSettings& settings);
    void TimerTick(QTimer* timer);
    void RequestReadStatusTerminated(const std::string& tabName, const std::string& idBaca,
                                     int reportedStatus);
    void returnBook(const std::string& tabName, bool hurried = false);
    // The open book's loan leaves the open loans as the return that sends it, with its journal.
    std::pair<ReturnJob, std::shared_ptr<ReadingJournal>> takeLoan(const TDetailBook& book);
    void startReturnTask(ReturnJob job, std::shared_ptr<ReadingJournal> journal, bool hurried,
                         std::function<void(const ReturnOutcome&)> whenDone = {});
    void returnEnded(const std::string& idBaca, const std::string& judul, bool hurried,
                     const ReturnOutcome& outcome);
    // Hurries the returns (all, or one member's) and runs `then` once they have ended or the
    // settle limit has passed; those still running are then stopped.
    void settle(const std::string& memberId, std::function<void()> then);
    void checkSettling();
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
    // Content ids from the download's start until the book has opened or the borrowing failed.
    std::set<std::string> borrowingsInFlight_;
    // By loan id: the open books' loans, and the returns on their way.
    std::map<std::string, OpenLoan> openLoans_;
    std::map<std::string, ReturnRun> returns_;
    // By content id: borrowings waiting for a return of the same book to end.
    std::map<std::string, std::vector<std::function<void()>>> afterReturn_;
    // Counts the logouts: a borrowing started under an earlier login is handed straight back.
    int session_ = 0;
    bool memberPresent_ = false;
    std::shared_ptr<ReadingJournal> journal_;
    // Books delivered from the journal at this login, named in one box once all have ended.
    std::vector<std::string> deliveredTitles_;
    int deliveriesRunning_ = 0;
    ReadingLimits limits_;
    RetryPolicy retryPolicy_ = RetryPolicy::standard();
    std::chrono::milliseconds settleLimit_{std::chrono::seconds(15)};
    std::vector<std::shared_ptr<SettleWaiter>> settling_;
    std::map<const BackgroundTask*, PermissionRun> permissions_;
    BookCheckProgram bookCheck_ = BookCheckProgram::standard();
    // Borrowings whose book is being checked.
    std::set<BorrowingPointer> checking_;
    // One journal object per member file, shared by that member's loans and returns.
    std::map<std::string, std::weak_ptr<ReadingJournal>> journals_;
    std::unique_ptr<ReaderAnnotations> annotations_;
    std::unique_ptr<ReaderTextTools> textTools_;
    std::unique_ptr<ReaderNavigation> navigation_;
};

}  // namespace library
