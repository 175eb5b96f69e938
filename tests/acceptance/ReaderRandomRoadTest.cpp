// Seeded random roads of an impatient member through the real main window against the real
// reference service, with a recording proxy between them and faults switched on and off through
// the service's fault file. Each road is drawn from its seed (RoadPlan.h): "BACA" from the detail
// page, a chart row or a sentence hit, sometimes twice at once; page turns, rectangles, copies
// with citation, tab switches, returns by hand (with steps taken while the question stays open),
// idle returns, logouts and logins of either member, and a close or a logout at the end, at
// times while the last loan asked for is still on its way.
//
// What the member made in each loan is modelled (the last page shown, the rectangles, the copied
// passages). After each road: the client was never wedged (every open book could be returned and
// the window closed once they were back); every loan the service granted is back with its page
// and everything the member made, or the member was told by name and the loan is in their reading
// journal; nothing went out under another member's token, nor under a login that had ended; no
// box is left open. Then the journals are settled (delivered at the next login, refused ones
// carried by the next loan of the book) and everything must be at the service.
//
// READER_RANDOM_SEED=<seed> replays one road (the steps are the same; the timing of the client's
// threads may differ); READER_RANDOM_MINUTES=<minutes> runs longer (five by default, never fewer
// than fifty roads); READER_RANDOM_VERBOSE=1 prints every road's steps, boxes and requests.
#include <gtest/gtest.h>

#include <QChildEvent>
#include <QMouseEvent>
#include <QObject>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "BuildSettings.h"
#include "app/FormMain.h"
#include "reader/bookdata/Citation.h"
#include "reader/bookdata/ReadingJournal.h"
#include "reader/loans/Reader.h"
#include "reader/pageview/PdfView.h"
#include "reader/windows/ReaderToolbar.h"
#include "service/BoxGate.h"
#include "service/FoliraLib.h"
#include "tests/acceptance/RoadPlan.h"
#include "tests/acceptance/WireShapes.h"
#include "tests/app/ClientRun.h"
#include "tests/app/ReaderPointer.h"
#include "tests/app/ServiceDatabase.h"
#include "tests/server/ServiceProcess.h"
#include "tests/support/EventLoop.h"
#include "tests/support/IsolatedEnvironment.h"
#include "tests/support/RecordingDialogs.h"
#include "tests/support/RecordingTcpProxy.h"

namespace library {
namespace {

namespace fs = std::filesystem;
namespace road = testing::road;
using reference_service::testing::ServiceProcess;
using testing::RecordingDialogs;
using testing::waitUntil;
using View = BrowserViewId;
using namespace std::chrono_literals;

constexpr auto kPatience = 30s;
// A tick of 20 ms; no report and no idle book unless a step asks for one.
constexpr ReadingLimits kReading{20, 1'000'000, 1'000'000};
constexpr ReadingLimits kIdleSoon{20, 5, 10};
constexpr int kMinimumRoads = 50;
constexpr int kDefaultMinutes = 5;
// Past the run's minutes by this much, a run stops even short of the minimum (roads that each
// wait out their patience must not outlast the test's time-out).
constexpr auto kOvertime = std::chrono::minutes(4);
// Failed roads whose steps, boxes and requests are printed; later ones are named by seed only.
constexpr int kFailedRoadsShown = 5;
// The answer to a loan request sent at one kilobyte a second: a tenth of a second or two.
constexpr std::string_view kSlowGrant = "/api/wl/requestBaca:bandwidth:1";

struct Account {
    const char* email;
    const char* password;
};
const Account kAccounts[2] = {
    {reference_service::testing::DemoEmail, reference_service::testing::DemoPassword},
    {reference_service::testing::OtherDemoEmail, reference_service::testing::OtherDemoPassword}};

struct Book {
    std::string id;
    std::string judul;
};

// What the member made in one loan.
struct LoanModel {
    std::string memberId;
    std::string book;
    int lastPage = 0;
    std::vector<Json> annotations;
    std::vector<Json> copies;
};

bool holds(const Json& list, const Json& entry) {
    return list.is_array() && std::find(list.begin(), list.end(), entry) != list.end();
}

bool holdsAll(const Json& list, const std::vector<Json>& entries) {
    return std::all_of(entries.begin(), entries.end(),
                       [&](const Json& entry) { return holds(list, entry); });
}

void addOnce(std::vector<Json>& entries, const Json& entry) {
    if (std::find(entries.begin(), entries.end(), entry) == entries.end()) {
        entries.push_back(entry);
    }
}

bool startsWith(const std::string& text, std::string_view prefix) {
    return text.rfind(prefix, 0) == 0;
}

// The boxes that end a borrowing without a book.
bool endsBorrowing(const std::string& text) {
    return text == Reader::kLimitText || text == Reader::kNoFreeTabText ||
           text == Reader::kAuthText || startsWith(text, "Request Error #671") ||
           startsWith(text, "Jaringan Error") || startsWith(text, "Error Exception #1098") ||
           startsWith(text, "Error Exception #1287") || startsWith(text, "Stok buku");
}

// The box names the title as one of the books it lists.
bool namesTitle(const std::string& text, const std::string& title) {
    for (std::size_t at = text.find(title); at != std::string::npos;
         at = text.find(title, at + 1)) {
        const std::string before = text.substr(0, at);
        const std::string after = text.substr(at + title.size());
        const bool opens = before.ends_with("Buku ") || before.ends_with("buku ") ||
                           before.ends_with(", ") || before.ends_with(": ");
        const bool closes = after.empty() || startsWith(after, ",") ||
                            startsWith(after, " belum") || startsWith(after, " ditolak") ||
                            startsWith(after, " tidak");
        if (opens && closes) {
            return true;
        }
    }
    return false;
}

std::optional<int> environmentNumber(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::stoi(value);
}

class RoadClient : public testing::ClientRun {
public:
    explicit RoadClient(const std::string& baseUrl) : ClientRun(baseUrl, "road") {}
    Reader& reader() const { return main().reader(); }
    const ReaderToolbar& toolbar() const { return main().toolbar(); }
    QTabWidget& tabs() const { return *main().pageControl(); }
    bool closed = false;
};

// The service, the proxy and the books, shared by every road of the run.
class ReaderRandomRoad : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        faultFile_ = testing::IsolatedEnvironment::current().root() / "road-faults.txt";
        writeFaults({});
        service_ = std::make_unique<ServiceProcess>(
            std::vector<std::string>{"--fault-file", faultFile_.string()});
        proxy_ = std::make_unique<testing::RecordingTcpProxy>(service_->port());
        for (const auto& row :
             db("SELECT id, judul FROM books WHERE stok >= 3 AND halaman_total >= 12"
                " ORDER BY id LIMIT 5")) {
            books_.push_back({row.at(0), row.at(1)});
        }
        for (const Account& account : kAccounts) {
            const auto rows =
                db(std::string("SELECT id FROM members WHERE email = '") + account.email + "'");
            memberIds_.push_back(rows.empty() ? std::string() : rows[0][0]);
        }
    }
    static void TearDownTestSuite() {
        client_.reset();
        proxy_.reset();
        service_.reset();
    }

public:
    static std::vector<std::vector<std::string>> db(const std::string& sql) {
        return testing::query(service_->databaseFile(), sql);
    }
    static void writeFaults(const std::vector<std::string>& rules) {
        // Replaced in one step: the service never reads half a file.
        const fs::path next = faultFile_.string() + ".next";
        {
            std::ofstream out(next, std::ios::trunc);
            for (const std::string& rule : rules) {
                out << rule << '\n';
            }
        }
        fs::rename(next, faultFile_);
    }
    static fs::path journalFile(const std::string& memberId) {
        return ReadingJournal::fileOf(
            ReadingJournal::defaultRoot(),
            {proxy_->baseUrl(), std::string(build_settings::ClientId), memberId});
    }

    static inline fs::path faultFile_;
    static inline std::unique_ptr<ServiceProcess> service_;
    static inline std::unique_ptr<testing::RecordingTcpProxy> proxy_;
    static inline std::vector<Book> books_;
    static inline std::vector<std::string> memberIds_;
    // Requests sent to the service around the proxy (starting afresh after a failed road).
    static inline int directRequests_ = 0;
    // Kept from road to road, logged out, while the roads pass.
    static inline std::unique_ptr<RoadClient> client_;
};

// Calls back whenever a reader tab gains its book's view: a book may open and go back between
// two looks of the test (an idle return, a logout), and still counts as opened.
class OpeningWatch : public QObject {
public:
    explicit OpeningWatch(std::function<void(QWidget* tab)> opened) : opened_(std::move(opened)) {}
    void watch(QTabWidget& tabs) {
        for (int tab = 0; tab < tabs.count(); ++tab) {
            tabs.widget(tab)->installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded &&
            static_cast<QChildEvent*>(event)->child()->isWidgetType()) {
            opened_(static_cast<QWidget*>(watched));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(QWidget* tab)> opened_;
};

// What the roads of a run went through, to show what they covered.
struct Coverage {
    int loans = 0;           // granted by the service
    int keptAtEnd = 0;       // in a journal when the road ended
    int refusedAtEnd = 0;    // of those, refused by the service
    int deliveredBoxes = 0;  // delivery boxes at a later login
    int rectangles = 0;
    int copies = 0;
    int stepsInsideBoxes = 0;
    int borrowingsRefused = 0;  // boxes that ended a borrowing without a book

    void add(const Coverage& road) {
        loans += road.loans;
        keptAtEnd += road.keptAtEnd;
        refusedAtEnd += road.refusedAtEnd;
        deliveredBoxes += road.deliveredBoxes;
        rectangles += road.rectangles;
        copies += road.copies;
        stepsInsideBoxes += road.stepsInsideBoxes;
        borrowingsRefused += road.borrowingsRefused;
    }
    std::string text() const {
        return std::to_string(loans) + " loans, " + std::to_string(keptAtEnd) +
               " kept in a journal at the end of their road (" + std::to_string(refusedAtEnd) +
               " refused), " + std::to_string(deliveredBoxes) + " delivery boxes, " +
               std::to_string(rectangles) + " rectangles, " + std::to_string(copies) + " copies, " +
               std::to_string(stepsInsideBoxes) + " steps inside open boxes, " +
               std::to_string(borrowingsRefused) + " borrowings ended by a box";
    }
};

// One road: its steps, the model of what the member made, and the checks at its end.
class Road {
public:
    explicit Road(const road::Plan& plan) : plan_(plan) {}

    void run() {
        begin();
        while (alive_ && next_ < plan_.steps.size()) {
            step(plan_.steps[next_++]);
            if (alive_) {
                afterStep();
            }
        }
        if (alive_) {
            end();
        }
        if (alive_) {
            for (const std::string& member : Suite::memberIds_) {
                for (const Json& entry : journalEntries(member)) {
                    journalsAtEnd_ += "    member " + member + ": " + entry.dump() + "\n";
                }
            }
            checkLoans(false);
        }
        if (alive_) {
            settleJournals();
        }
        if (alive_) {
            checkLoans(true);
        }
        checkWire();
        checkBoxes();
        if (client_) {
            client_->dialogs.stopHoldingBoxes();
        }
    }

    const std::vector<std::string>& boxes() const { return boxes_; }
    Coverage coverage() const {
        Coverage covered = coverage_;
        for (const auto& [loan, model] : loans_) {
            covered.rectangles += static_cast<int>(model.annotations.size());
            covered.copies += static_cast<int>(model.copies.size());
        }
        covered.borrowingsRefused =
            static_cast<int>(std::count_if(boxes_.begin(), boxes_.end(), endsBorrowing));
        covered.deliveredBoxes = static_cast<int>(std::count_if(
            boxes_.begin(), boxes_.end(),
            [](const std::string& text) { return startsWith(text, Reader::kDeliveredText); }));
        return covered;
    }
    // The road's requests as the client sent them (method, target, member), and the service's
    // answers in its log, for a failed road.
    std::string wire() const {
        std::string text = "  requests sent, connection by connection:\n";
        for (const testing::RawRequest& request : roadRequests()) {
            const std::string target = request.target();
            if (startsWith(target, "/prod/img/")) {
                continue;
            }
            text += "    " + request.method() + " " + target + " member " +
                    request.header("USERID").value_or("-");
            if (target == "/api/wl/bookReturn" || target == "/api/wl/requestBaca") {
                text += " " + request.body;
            }
            text += "\n";
        }
        text += "  journals at the end of the road:\n" + journalsAtEnd_;
        text += "  service log:\n";
        std::istringstream log(Suite::service_->errorLog().substr(logMark_));
        for (std::string line; std::getline(log, line);) {
            if (line.find("/prod/img/") == std::string::npos) {
                text += "    " + line + "\n";
            }
        }
        return text;
    }
    std::size_t loans() const { return loans_.size(); }

private:
    using Suite = ReaderRandomRoad;
    struct Question {
        std::string text;
        bool answer = true;
        int stepsInside = 0;
        bool seen = false;
    };
    struct Pending {
        std::string book;
        std::size_t boxMark = 0;
        std::size_t openingMark = 0;
        // Waits, behind a box, for a detail page that a later "BACA" may ask for first.
        bool replaceable = false;
    };

    RoadClient& client() const { return *client_; }
    Reader& reader() const { return client().reader(); }
    const std::string& memberId(int member) const { return Suite::memberIds_.at(member); }
    std::string title(const std::string& book) const {
        for (const Book& candidate : Suite::books_) {
            if (candidate.id == book) {
                return candidate.judul;
            }
        }
        const auto rows = Suite::db("SELECT judul FROM books WHERE id = '" + book + "'");
        return rows.empty() ? book : rows[0][0];
    }

    // Stops the road when the condition fails.
    bool need(bool condition, const std::string& what) {
        if (!condition) {
            ADD_FAILURE() << what;
            alive_ = false;
        }
        return condition;
    }

    // --- the client -----------------------------------------------------------------------

    bool startClient() {
        auto started = std::make_unique<RoadClient>(Suite::proxy_->baseUrl());
        if (!need(started->startAndShowLogin(), "the client did not reach the login page")) {
            return false;
        }
        RoadClient* const raw = started.get();
        QObject::connect(&raw->main(), &TFormMain::closed, &raw->main(),
                         [raw] { raw->closed = true; });
        raw->reader().setRetryPolicy({{10ms, 20ms}, 2s});
        raw->reader().setReadingLimits(kReading);
        raw->reader().setSettleLimit(2s);
        client_ = std::move(started);
        holdBoxes();
        watchOpenings();
        return true;
    }

    // Every book that opens from now on is noted.
    void watchOpenings() { openingWatch_.watch(client().tabs()); }
    void noteOpening(QWidget* tab) {
        for (const auto& [id, book] : reader().OpenBooks()) {
            if (book.TabSheet == tab) {
                openings_.push_back(id);
            }
        }
    }

    void holdBoxes() {
        client().dialogs.holdBoxesOpen([this](const RecordingDialogs::Shown& box) { onBox(box); });
    }

    // Every box stays open, as a modal box does, until the member answers it here.
    void onBox(const RecordingDialogs::Shown& box) {
        boxes_.push_back(box.text);
        registerOpenLoans();
        RecordingDialogs& dialogs = client().dialogs;
        if (box.form != RecordingDialogs::Form::Confirm) {
            dialogs.closeBox(true);
            return;
        }
        if (question_ != nullptr && !question_->seen && box.text == question_->text) {
            Question& asked = *question_;
            asked.seen = true;
            question_ = nullptr;
            ++boxDepth_;
            for (int i = 0; i < asked.stepsInside && alive_ && next_ < plan_.steps.size(); ++i) {
                ++coverage_.stepsInsideBoxes;
                step(plan_.steps[next_++]);
                refreshPages();
            }
            --boxDepth_;
            dialogs.closeBox(asked.answer);
            return;
        }
        if (box.text == Reader::kResumeQuestion) {
            dialogs.closeBox(plan_.resume);
            return;
        }
        ADD_FAILURE() << "a question nobody asked for: " << box.text;
        dialogs.closeBox(false);
    }

    // Asks through `act`, which must show the question when `expected`; true when it came.
    template <typename Act>
    bool ask(Question& question, bool expected, Act act) {
        question_ = &question;
        act();
        if (question_ == &question) {
            question_ = nullptr;
        }
        if (expected && !question.seen) {
            ADD_FAILURE() << "the question \"" << question.text << "\" never came";
        }
        return question.seen;
    }

    bool logIn(int member) {
        const Account& account = kAccounts[member];
        if (!need(client().logInToHomePage(account.email, account.password),
                  std::string("login of ") + account.email + " never reached the home page")) {
            return false;
        }
        member_ = member;
        return need(client().service().user().get().UserId == memberId(member),
                    "the login is not the member's");
    }

    bool logOut(bool answer, int stepsInside) {
        registerOpenLoans();
        Question question{TFormMain::kLogoutQuestion, answer, stepsInside};
        ask(question, true, [&] { client().send("logout"); });
        if (!question.seen || !answer) {
            return alive_;
        }
        // Borrowings still on their way belong to a login that has ended.
        pending_.clear();
        member_ = -1;
        return need(waitUntil([&] { return client().url().ends_with("/login.html"); }, kPatience),
                    "the logout never reached the login page") &&
               quiet();
    }

    // --- borrowings -----------------------------------------------------------------------

    bool isOpen(const std::string& book) const {
        const auto& books = reader().OpenBooks();
        const auto found = books.find(book);
        return found != books.end() && found->second.TabSheet != nullptr &&
               reader().viewOf(client().tabs().indexOf(found->second.TabSheet)) != nullptr;
    }

    bool loanOpen(const std::string& loan) const {
        const auto& books = reader().OpenBooks();
        return std::any_of(books.begin(), books.end(),
                           [&](const auto& book) { return book.second.id_baca == loan; });
    }

    bool showDetail(const std::string& id) {
        client().send("detail", {id});
        return need(waitUntil(
                        [&] {
                            return client().url(View::Chromium3).ends_with("/detail.html") &&
                                   client().main().currentRequestTask() == nullptr &&
                                   client().service().DetailContentJson &&
                                   answerText(client().service().DetailContentJson->at("data"),
                                              "id") == id;
                        },
                        kPatience),
                    "the detail page of " + id + " never came");
    }

    void sendBaca(road::Way way, const std::string& book, const std::string& pageText) {
        switch (way) {
            case road::Way::Detail:
                client().send("baca", {book}, View::Chromium3);
                break;
            case road::Way::Chart:
                client().send("bacaSection", {book}, View::Chromium6);
                break;
            case road::Way::Sentence:
                client().send("bacaKalimat", {book, pageText}, View::Chromium7);
                break;
        }
    }

    void borrow(const road::Step& step) {
        const std::string& book = Suite::books_.at(static_cast<std::size_t>(step.book)).id;
        // A catalogue request running would be superseded by this one's.
        if (!need(waitUntil([&] { return client().main().currentRequestTask() == nullptr; },
                            kPatience),
                  "a catalogue request never ended")) {
            return;
        }
        // Inside a box the member presses "BACA" on the detail page already shown: a page's
        // message sent while a box opened by another message is open waits for that box, so
        // the detail page asked for now would come only after it.
        const bool fromDetail =
            step.way == road::Way::Detail || (step.twice && step.again == road::Way::Detail);
        if (fromDetail && boxDepth_ == 0 && !showDetail(book)) {
            return;
        }
        const std::size_t mark = boxes_.size();
        for (const road::Way way : {step.way, step.again}) {
            // "BACA" of the detail page is for the book it shows.
            const std::string shown = way == road::Way::Detail ? detailBook() : book;
            if (shown.empty()) {
                continue;
            }
            expectBorrowing(shown, mark);
            sendBaca(way, shown, step.pageText);
            // A page's message sent while a box opened by another message is open waits for it;
            // those that wait for their book's detail page each replace the one before (the
            // window runs one catalogue request), so only the last of them borrows.
            const bool queued = way != road::Way::Detail &&
                                client().main().currentRequestTask() == nullptr && !isOpen(shown);
            if (queued) {
                std::erase_if(pending_, [&](const Pending& pending) {
                    return pending.replaceable && pending.book != shown;
                });
                for (Pending& pending : pending_) {
                    pending.replaceable = pending.replaceable || pending.book == shown;
                }
            }
            if (!step.twice) {
                break;
            }
        }
        if (boxDepth_ == 0 && !step.impatient) {
            settleBorrowings();
        }
    }

    // A "BACA" of a book neither open nor being borrowed starts the one borrowing of it.
    void expectBorrowing(const std::string& book, std::size_t boxMark) {
        const bool pending = std::any_of(pending_.begin(), pending_.end(),
                                         [&](const Pending& other) { return other.book == book; });
        if (!pending && !isOpen(book)) {
            pending_.push_back({book, boxMark, openings_.size(), false});
        }
    }

    // The book of the detail page the client generated last, if any.
    std::string detailBook() const {
        const auto& detail = client().service().DetailContentJson;
        return detail && detail->contains("data") ? answerText(detail->at("data"), "id")
                                                  : std::string();
    }

    // A borrowing ends with its book open or with a box saying why not.
    bool borrowingsSettled() {
        std::erase_if(pending_, [&](const Pending& pending) {
            return isOpen(pending.book) ||
                   std::find(openings_.begin() + static_cast<std::ptrdiff_t>(pending.openingMark),
                             openings_.end(), pending.book) != openings_.end();
        });
        if (pending_.empty()) {
            return true;
        }
        std::size_t mark = pending_.front().boxMark;
        for (const Pending& pending : pending_) {
            mark = std::min(mark, pending.boxMark);
        }
        const auto failures = static_cast<std::size_t>(std::count_if(
            boxes_.begin() + static_cast<std::ptrdiff_t>(std::min(mark, boxes_.size())),
            boxes_.end(), endsBorrowing));
        if (failures >= pending_.size()) {
            pending_.clear();
        }
        return pending_.empty();
    }

    void settleBorrowings() {
        if (waitUntil([&] { return borrowingsSettled(); }, kPatience)) {
            registerOpenLoans();
            return;
        }
        std::string books;
        for (const Pending& pending : pending_) {
            books += " " + pending.book;
        }
        need(false, "\"BACA\" of" + books + " neither opened the book nor said why");
    }

    // The loans of the books open now, as the member sees them.
    void registerOpenLoans() {
        if (!client_ || member_ < 0) {
            return;
        }
        for (const auto& [id, book] : reader().OpenBooks()) {
            if (!isOpen(id)) {
                continue;
            }
            auto [loan, added] = loans_.try_emplace(book.id_baca);
            if (added) {
                loan->second.memberId = memberId(member_);
                loan->second.book = id;
            }
            if (PdfView* const view = reader().viewOf(client().tabs().indexOf(book.TabSheet))) {
                loan->second.lastPage = view->pageIndex();
                // A page turned where the test does not look (a resume question answered as
                // a logout goes on) is still the page shown last.
                if (std::find(watchedViews_.begin(), watchedViews_.end(), view) ==
                    watchedViews_.end()) {
                    watchedViews_.emplace_back(view);
                    QObject::connect(
                        view, &PdfView::pageChanged, &openingWatch_,
                        [this, loan = book.id_baca](int index) { loans_[loan].lastPage = index; });
                }
            }
        }
    }

    // The page each open book shows is its loan's last page.
    void refreshPages() { registerOpenLoans(); }

    // --- reading --------------------------------------------------------------------------

    // The active tab's view, its loan and its book, shown in the reader panel.
    struct Active {
        PdfView* view = nullptr;
        TReaderSettings* settings = nullptr;
        const TDetailBook* book = nullptr;
    };
    Active active() {
        Active found;
        PdfView* const view = reader().activeView();
        QWidget* const tab = client().tabs().currentWidget();
        if (view == nullptr || tab == nullptr) {
            return found;
        }
        const auto settings = reader().TabSettings().find(tab->objectName().toStdString());
        if (settings == reader().TabSettings().end()) {
            return found;
        }
        for (const auto& [id, book] : reader().OpenBooks()) {
            if (book.TabSheet == tab) {
                found.book = &book;
            }
        }
        if (found.book == nullptr) {
            return found;
        }
        registerOpenLoans();
        client().main().showReaderPanel();
        if (!waitUntil([&] { return view->isVisible() && view->width() > 100; }, kPatience)) {
            return found;
        }
        found.view = view;
        found.settings = &settings->second;
        return found;
    }

    void turn(const road::Step& step) {
        PdfView* const view = reader().activeView();
        if (view == nullptr) {
            return;
        }
        const int before = view->pageIndex();
        const int last = view->pageCount() - 1;
        int expected = std::clamp(step.page, 0, last);
        if (step.turn > 0) {
            expected = std::min(before + 1, last);
            reader().btnNextClick();
        } else if (step.turn < 0) {
            expected = std::max(before - 1, 0);
            reader().btnPreviousClick();
        } else {
            view->setPageIndex(step.page);
        }
        EXPECT_EQ(view->pageIndex(), expected) << "the page turn from " << before;
    }

    void rectangle(const road::Step& step) {
        const Active at = active();
        if (at.view == nullptr) {
            return;
        }
        PdfView& view = *at.view;
        const QRect area = view.rect().intersected(view.pageRect()).adjusted(8, 8, -8, -8);
        if (area.width() < 60 || area.height() < 60) {
            return;
        }
        const auto point = [&](int x, int y) {
            return area.topLeft() + QPoint(area.width() * std::min(x, 99) / 100,
                                           area.height() * std::min(y, 99) / 100);
        };
        Json& document = at.settings->AnnotationObject;
        const std::size_t before = document["data"].size();
        if (!at.settings->Tools.rectangle) {
            client().toolbar().btnAnnotRect->click();
        }
        testing::drag(view, point(step.x1, step.y1), point(step.x2, step.y2));
        client().toolbar().btnAnnotRect->click();
        if (document["data"].size() != before + 1) {
            ADD_FAILURE() << "the rectangle drawn on " << at.book->id << " is not in its document";
            return;
        }
        addOnce(loans_[at.book->id_baca].annotations, document["data"].back());
    }

    void copy() {
        const Active at = active();
        if (at.view == nullptr) {
            return;
        }
        PdfView& view = *at.view;
        if (!at.settings->Tools.textSelect) {
            client().toolbar().btnTextSelect->click();
        }
        const std::optional<QRect> word = testing::visibleWord(view);
        if (word) {
            testing::dragAcross(view, *word);
        }
        const TextSelection selection = view.selection();
        if (word && selection.length > 0) {
            const int page = view.pageIndex();
            const std::string passage =
                view.pageText(page, selection.start, selection.length).toStdString();
            view.setFocus();
            QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
            const Json entry{{"page", pageLabel(page + 1, at.book->halaman_romawi)},
                             {"text", passage}};
            if (holds(at.settings->TextCopyObject["data"], entry)) {
                addOnce(loans_[at.book->id_baca].copies, entry);
            } else {
                ADD_FAILURE() << "the passage copied from " << at.book->id
                              << " is not recorded: " << entry.dump();
            }
        }
        view.clearSelection();
        client().toolbar().btnTextSelect->click();
    }

    void switchTab(int tab) {
        if (!client().tabs().isTabVisible(tab)) {
            return;
        }
        client().main().showReaderPanel();
        QTabBar* const bar = client().tabs().tabBar();
        if (waitUntil([&] { return bar->isVisible() && !bar->tabRect(tab).isEmpty(); })) {
            QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(tab).center());
        }
    }

    void returnByHand(bool answer, int stepsInside) {
        registerOpenLoans();
        Question question{Reader::kReturnQuestion, answer, stepsInside};
        ask(question, reader().activeView() != nullptr, [&] { reader().btnReturnClick(); });
    }

    void leaveIdle() {
        if (boxDepth_ > 0) {
            // Inside a box the books turn idle and their reports are made, but the returns
            // wait for the box.
            reader().setReadingLimits(kIdleSoon);
            idleArmed_ = true;
            need(waitUntil(
                     [&] {
                         for (const auto& [tab, settings] : reader().TabSettings()) {
                             if (settings.ReadStatus != 0) {
                                 return false;
                             }
                         }
                         return true;
                     },
                     kPatience),
                 "the open books never turned idle");
            return;
        }
        const Active at = active();
        if (at.view == nullptr) {
            return;
        }
        const std::string loan = at.settings->IdBaca;
        const std::size_t mark = boxes_.size();
        reader().setReadingLimits(kIdleSoon);
        // The other books are read meanwhile: the pointer moves over them.
        const bool returned = waitUntil(
            [&] {
                for (int tab = 0; tab < client().tabs().count(); ++tab) {
                    PdfView* const view = reader().viewOf(tab);
                    if (view == nullptr || view == reader().activeView()) {
                        continue;
                    }
                    QMouseEvent move(QEvent::MouseMove, QPointF(20, 20),
                                     view->mapToGlobal(QPointF(20, 20)), Qt::NoButton, Qt::NoButton,
                                     Qt::NoModifier);
                    QCoreApplication::sendEvent(view, &move);
                }
                return !loanOpen(loan);
            },
            kPatience);
        reader().setReadingLimits(kReading);
        if (!need(returned, "the idle book " + loan + " was never returned")) {
            return;
        }
        EXPECT_TRUE(std::find(boxes_.begin() + static_cast<std::ptrdiff_t>(mark), boxes_.end(),
                              Reader::kAutoReturnText) != boxes_.end())
            << "no box told of the idle return";
    }

    void setFaults(int index) {
        const auto& rules = road::kFaultSets.at(static_cast<std::size_t>(index));
        for (const std::string& rule : rules) {
            // A return slower than the settle limit is stopped and sent again later, too.
            if (startsWith(rule, "/api/wl/bookReturn:")) {
                returnFaults_ = true;
            }
            if (rule.ends_with(":auth-failed")) {
                authFaults_ = true;
            }
        }
        faults_ = index;
        Suite::writeFaults(rules);
    }

    // --- the road -------------------------------------------------------------------------

    void begin() {
        Suite::writeFaults({});
        firstLoan_ = Suite::db("SELECT COALESCE(MAX(id), 0) FROM loans").at(0).at(0);
        streamMarks_.clear();
        for (const std::string& stream : Suite::proxy_->streams()) {
            streamMarks_.push_back(testing::splitRequests(stream).size());
        }
        logMark_ = Suite::service_->errorLog().size();
        for (const std::string& member : Suite::memberIds_) {
            need(!fs::exists(Suite::journalFile(member)),
                 "a journal is left from an earlier road: " + Suite::journalFile(member).string());
        }
        if (!client_ && !startClient()) {
            return;
        }
        client().dialogs.clear();
        holdBoxes();
        watchOpenings();
        logIn(plan_.firstMember);
    }

    void step(const road::Step& step) {
        using road::Act;
        switch (step.act) {
            case Act::Borrow:
                borrow(step);
                break;
            case Act::Turn:
                turn(step);
                break;
            case Act::Rectangle:
                rectangle(step);
                break;
            case Act::Copy:
                copy();
                break;
            case Act::SwitchTab:
                switchTab(step.tab);
                break;
            case Act::Faults:
                setFaults(step.faults);
                break;
            case Act::ReturnByHand:
                returnByHand(step.answer, step.stepsInside);
                break;
            case Act::Idle:
                leaveIdle();
                break;
            case Act::Logout:
                if (logOut(step.answer, step.stepsInside) && step.answer && alive_) {
                    logIn(step.member);
                }
                break;
        }
    }

    void afterStep() {
        if (idleArmed_) {
            // Every book left idle while a box was open goes back once it has closed.
            settleBorrowings();
            need(waitUntil([&] { return reader().OpenBookCount() == 0; }, kPatience),
                 "books left idle while a box was open were never returned");
            reader().setReadingLimits(kReading);
            idleArmed_ = false;
        }
        refreshPages();
        EXPECT_EQ(client().dialogs.openBoxes(), 0) << "a box is open between steps";
        int tabsWithBooks = 0;
        for (int tab = 0; tab < client().tabs().count(); ++tab) {
            tabsWithBooks += reader().viewOf(tab) != nullptr ? 1 : 0;
        }
        EXPECT_EQ(reader().OpenBookCount(), tabsWithBooks)
            << "the open-book count is not the books";
        EXPECT_LE(reader().OpenBookCount(), Reader::kMaximumBooks);
    }

    // One more "BACA", and the member leaves as soon as the loan is asked for, before the book
    // has opened.
    void hurry() {
        const std::string& book = Suite::books_.at(static_cast<std::size_t>(plan_.lastBook)).id;
        if (isOpen(book) || !showDetail(book)) {
            return;
        }
        const auto asked = [&] {
            int count = 0;
            for (const testing::RawRequest& request : roadRequests()) {
                count +=
                    request.target() == "/api/wl/requestBaca" && request.body == "id_konten=" + book
                        ? 1
                        : 0;
            }
            return count;
        };
        const int before = asked();
        const std::size_t mark = boxes_.size();
        // The grant trickles back slowly: the member is gone before it arrives.
        std::vector<std::string> rules = road::kFaultSets.at(static_cast<std::size_t>(faults_));
        rules.push_back(std::string(kSlowGrant));
        Suite::writeFaults(rules);
        expectBorrowing(book, mark);
        sendBaca(road::Way::Detail, book, "0");
        waitUntil(
            [&] {
                return asked() > before || isOpen(book) ||
                       std::any_of(boxes_.begin() + static_cast<std::ptrdiff_t>(mark), boxes_.end(),
                                   endsBorrowing);
            },
            kPatience);
    }

    // Every book back by hand: a client that cannot be wedged gives each one back.
    bool returnEverything() {
        return need(waitUntil(
                        [&] {
                            if (reader().OpenBookCount() == 0) {
                                return true;
                            }
                            const auto& first = *reader().OpenBooks().begin();
                            if (first.second.TabSheet != nullptr) {
                                client().tabs().setCurrentWidget(first.second.TabSheet);
                            }
                            refreshPages();
                            returnByHand(true, 0);
                            return reader().OpenBookCount() == 0;
                        },
                        kPatience),
                    "the open books cannot be returned");
    }

    void end() {
        if (plan_.hurriedEnd) {
            hurry();
        } else {
            settleBorrowings();
        }
        if (!alive_ || !returnEverything()) {
            return;
        }
        if (!plan_.closeAtEnd) {
            logOut(true, 0);
            return;
        }
        // The window refuses to close while a book is open: they are returned first.
        client().main().close();
        const bool closed = waitUntil(
            [&] {
                if (!client().closed && reader().OpenBookCount() > 0) {
                    returnEverything();
                    client().main().close();
                }
                return client().closed;
            },
            kPatience);
        if (!need(closed, "the window never closed with every book back")) {
            return;
        }
        EXPECT_EQ(client().dialogs.openBoxes(), 0);
        member_ = -1;
        client().dialogs.stopHoldingBoxes();
        // Ends every task: whatever the client still owed is in the journals now.
        client_.reset();
    }

    // Nothing of the road is on its way any more: no return, no borrowing on the wire, and every
    // loan granted is back, open in the window or in its member's journal.
    bool quiet() {
        bool settled = false;
        waitUntil(
            [&] {
                const bool running = client_ && !client().closed;
                if (running &&
                    (reader().returnsInFlight() || client().main().boxGate().waiting() > 0 ||
                     client().main().currentRequestTask() != nullptr)) {
                    return false;
                }
                if (!wireQuiet()) {
                    return false;
                }
                settled = everyLoanAccountedFor();
                // With the window gone and the service done, nothing will change any more.
                return settled || !running;
            },
            kPatience);
        if (!settled) {
            ADD_FAILURE() << "the road never came to rest: "
                          << (wireQuiet()
                                  ? "a loan is neither back nor kept"
                                  : "requests sent " + std::to_string(wireCounts().first) +
                                        ", answered " + std::to_string(wireCounts().second));
        }
        return settled;
    }

    // Every request the client ever sent has been answered by the service (counted over the
    // whole run: a request sent late in an earlier road may be answered in this one). A return
    // the client stopped waiting for is still carried out by the service, when its delay ends.
    static bool wireQuiet() { return wireCounts().first == wireCounts().second; }

    // The requests sent (through the proxy, and straight to the service when a run starts
    // afresh) and those the service's log says it answered; the pictures of the pages aside.
    static std::pair<int, int> wireCounts() {
        int sent = Suite::directRequests_;
        for (const testing::RawRequest& request : Suite::proxy_->requests()) {
            sent += startsWith(request.target(), "/prod/img/") ? 0 : 1;
        }
        std::istringstream log(Suite::service_->errorLog());
        int answered = 0;
        for (std::string line; std::getline(log, line);) {
            const bool request = startsWith(line, "GET ") || startsWith(line, "POST ");
            answered += request && line.find(" /prod/img/") == std::string::npos ? 1 : 0;
        }
        return {sent, answered};
    }

    // The requests of this road: those after the marks of the connections open when it began,
    // and those of every connection opened since.
    std::vector<testing::RawRequest> roadRequests() const {
        std::vector<testing::RawRequest> requests;
        const std::vector<std::string> streams = Suite::proxy_->streams();
        for (std::size_t i = 0; i < streams.size(); ++i) {
            const std::vector<testing::RawRequest> sent = testing::splitRequests(streams[i]);
            const std::size_t from = i < streamMarks_.size() ? streamMarks_[i] : 0;
            requests.insert(requests.end(),
                            sent.begin() + static_cast<std::ptrdiff_t>(std::min(from, sent.size())),
                            sent.end());
        }
        return requests;
    }

    bool everyLoanAccountedFor() const {
        for (const auto& row :
             Suite::db("SELECT id, member_id FROM loans WHERE returned_at IS NULL AND id > " +
                       firstLoan_)) {
            const bool open = client_ && !client().closed && loanOpen(row[0]);
            if (!open && !journalEntry(row[1], row[0])) {
                return false;
            }
        }
        return true;
    }

    // The member's journal entries, as the file holds them.
    static std::vector<Json> journalEntries(const std::string& memberId) {
        const fs::path file = Suite::journalFile(memberId);
        std::ifstream in(file);
        if (!in) {
            return {};
        }
        const Json document = Json::parse(in, nullptr, false);
        if (document.is_discarded() || !document.contains("entries") ||
            !document["entries"].is_array()) {
            ADD_FAILURE() << "the journal " << file << " cannot be read";
            return {};
        }
        return document["entries"].get<std::vector<Json>>();
    }

    static std::optional<Json> journalEntry(const std::string& memberId, const std::string& loan) {
        for (const Json& entry : journalEntries(memberId)) {
            if (entry.value("id_baca", "") == loan) {
                return entry;
            }
        }
        return std::nullopt;
    }

    bool named(const std::string& book) const {
        const std::string judul = title(book);
        return std::any_of(boxes_.begin(), boxes_.end(),
                           [&](const std::string& text) { return namesTitle(text, judul); });
    }

    // A document of the member for the book, kept for this loan or a later one (the service
    // files a document under the member's newest loan of the book), holding every entry.
    bool atService(const LoanModel& model, const std::string& loan, const char* kind,
                   const std::vector<Json>& entries) const {
        if (entries.empty()) {
            return true;
        }
        for (const auto& row :
             Suite::db("SELECT body FROM member_documents WHERE member_id = " + model.memberId +
                       " AND book_id = '" + model.book + "' AND kind = '" + kind +
                       "' AND loan_id >= " + loan + " ORDER BY id DESC")) {
            const Json body = Json::parse(row[0], nullptr, false);
            if (!body.is_discarded() && body.contains("data") && holdsAll(body["data"], entries)) {
                return true;
            }
        }
        return false;
    }

    // Every loan the service granted during the road: back with its page and everything the
    // member made, or named to the member and kept in their journal. After the journals are
    // settled, back with everything and nothing kept.
    void checkLoans(bool settled) {
        for (const auto& row :
             Suite::db("SELECT id, member_id, book_id, returned_at IS NOT NULL, page_index FROM "
                       "loans WHERE id > " +
                       firstLoan_ + " ORDER BY id")) {
            const std::string& loan = row[0];
            const std::string& member = row[1];
            const std::string& book = row[2];
            const bool returned = row[3] == "1";
            const std::string what = "loan " + loan + " of member " + member + " for book " + book +
                                     " (\"" + title(book) + "\")";
            const std::optional<Json> kept = journalEntry(member, loan);
            const auto model = loans_.find(loan);
            if (!settled) {
                ++coverage_.loans;
                coverage_.keptAtEnd += kept ? 1 : 0;
                coverage_.refusedAtEnd += kept && kept->value("refused", false) ? 1 : 0;
            }
            if (model != loans_.end()) {
                EXPECT_EQ(model->second.memberId, member) << what << " went to another member";
            }
            if (kept) {
                if (settled) {
                    ADD_FAILURE() << what << " is still in the journal: " << kept->dump();
                    continue;
                }
                EXPECT_TRUE(named(book)) << what << " is in the journal, but no box named it";
            } else if (!returned) {
                ADD_FAILURE() << what << " is neither back at the service nor in the journal";
                continue;
            }
            if (model == loans_.end()) {
                continue;  // handed straight back: nothing was made in it
            }
            const LoanModel& made = model->second;
            if (returned) {
                EXPECT_EQ(row[4], std::to_string(made.lastPage))
                    << what << " came back with another page than the last one shown";
            } else {
                EXPECT_EQ(kept->value("page_index", -1), made.lastPage)
                    << what << " is kept with another page than the last one shown";
            }
            const bool annotations =
                atService(made, loan, "annotations", made.annotations) ||
                (kept && holdsAll(kept->value("annotations", Json::array()), made.annotations));
            EXPECT_TRUE(annotations)
                << what << ": rectangles lost, made " << Json(made.annotations).dump();
            const bool copies =
                atService(made, loan, "copied_texts", made.copies) ||
                (kept && holdsAll(kept->value("copiedTexts", Json::array()), made.copies));
            EXPECT_TRUE(copies) << what << ": copied passages lost, made "
                                << Json(made.copies).dump();
        }
        if (settled) {
            for (const std::string& member : Suite::memberIds_) {
                EXPECT_FALSE(fs::exists(Suite::journalFile(member)))
                    << "the journal of member " << member << " is not empty";
            }
        }
    }

    // What the boxes of the road told the member.
    void checkBoxes() const {
        for (const std::string& text : boxes_) {
            // The service refuses a second return of a loan; a client that has lost the answer
            // to the first must take that refusal as the return done, not as a refusal.
            EXPECT_EQ(text.find("Buku sudah dikembalikan"), std::string::npos)
                << "a return the service had already taken was shown as refused: " << text;
            // Without an injected authentication fault, only a request under a login that had
            // already ended can be refused so.
            if (!authFaults_) {
                EXPECT_TRUE(text.find("Auth Failed") == std::string::npos &&
                            text != Reader::kAuthText)
                    << "a request went out under a login the service had already ended: " << text;
            }
        }
    }

    // Nothing went out under another member's token, and without faults on the return each
    // loan went back once.
    void checkWire() {
        std::map<std::string, int> returnsOf;
        for (const testing::RawRequest& request : roadRequests()) {
            const std::string target = request.target();
            const std::string sender = request.header("USERID").value_or("");
            if (target == "/api/wl/bookReturn") {
                std::string loan;
                for (const auto& [name, value] : testing::formFields(request.body)) {
                    if (name == "id_baca") {
                        loan = value;
                    }
                }
                ++returnsOf[loan];
                const auto owner = Suite::db("SELECT member_id FROM loans WHERE id = " +
                                             (loan.empty() ? std::string("0") : loan));
                EXPECT_TRUE(!owner.empty() && owner[0][0] == sender)
                    << "the return of loan " << loan << " went out under member " << sender;
            } else if (target == "/api/wl/saveAnotasi" || target == "/api/wl/copyText") {
                const Json body = Json::parse(request.body, nullptr, false);
                const std::string book = body.is_object() ? body.value("id_konten", "") : "";
                EXPECT_FALSE(Suite::db("SELECT id FROM loans WHERE member_id = " +
                                       (sender.empty() ? std::string("0") : sender) +
                                       " AND book_id = '" + book + "'")
                                 .empty())
                    << target << " for book " << book << " went out under member " << sender
                    << ", who never borrowed it";
                const bool annotations = target == "/api/wl/saveAnotasi";
                for (const Json& entry : body.value("data", Json::array())) {
                    expectOwnEntry(entry, book, sender, annotations, target);
                }
            }
        }
        if (!returnFaults_) {
            for (const auto& [loan, count] : returnsOf) {
                EXPECT_EQ(count, 1) << "loan " << loan << " was returned " << count << " times";
            }
        }
    }

    void expectOwnEntry(const Json& entry, const std::string& book, const std::string& sender,
                        bool annotation, const std::string& target) const {
        bool ours = false;
        std::string other;
        for (const auto& [loan, model] : loans_) {
            const auto& entries = annotation ? model.annotations : model.copies;
            if (model.book != book ||
                std::find(entries.begin(), entries.end(), entry) == entries.end()) {
                continue;
            }
            if (model.memberId == sender) {
                ours = true;
            } else {
                other = model.memberId;
            }
        }
        EXPECT_TRUE(ours || other.empty())
            << target << " under member " << sender << " carried what member " << other
            << " made: " << entry.dump();
    }

    // The journals are delivered at each member's next login; a refused entry goes with the
    // next loan of its book.
    void settleJournals() {
        Suite::writeFaults({});
        // The member comes back later: whatever the service was still doing is done.
        if (!quiet()) {
            alive_ = false;
            return;
        }
        for (int member = 0; member < 2 && alive_; ++member) {
            std::vector<Json> entries = journalEntries(memberId(member));
            if (entries.empty()) {
                continue;
            }
            if (!client_ && !startClient()) {
                return;
            }
            const std::size_t mark = boxes_.size();
            if (!logIn(member)) {
                return;
            }
            std::vector<std::string> owed;
            std::set<std::string> refusedBooks;
            for (const Json& entry : entries) {
                if (entry.value("refused", false)) {
                    refusedBooks.insert(entry.value("id_konten", ""));
                } else {
                    owed.push_back(entry.value("judul", ""));
                }
            }
            if (!owed.empty()) {
                const bool delivered = waitUntil(
                    [&] {
                        return std::any_of(boxes_.begin() + static_cast<std::ptrdiff_t>(mark),
                                           boxes_.end(), [&](const std::string& text) {
                                               return startsWith(text, Reader::kDeliveredText) &&
                                                      std::all_of(owed.begin(), owed.end(),
                                                                  [&](const std::string& judul) {
                                                                      return namesTitle(text,
                                                                                        judul);
                                                                  });
                                           });
                    },
                    kPatience);
                EXPECT_TRUE(delivered) << "no box named every book delivered at the login";
            }
            if (!quiet()) {
                alive_ = false;
                return;
            }
            for (const std::string& book : refusedBooks) {
                if (!need(waitUntil([&] { return client().main().currentRequestTask() == nullptr; },
                                    kPatience) &&
                              showDetail(book),
                          "the refused book " + book + " cannot be shown again")) {
                    return;
                }
                expectBorrowing(book, boxes_.size());
                client().send("baca", {book}, View::Chromium3);
                settleBorrowings();
                if (!alive_ || !returnEverything() || !quiet()) {
                    return;
                }
            }
            logOut(true, 0);
        }
    }

    const road::Plan& plan_;
    // The client of the run: a road may close it and start another.
    std::unique_ptr<RoadClient>& client_ = Suite::client_;
    std::size_t next_ = 0;
    bool alive_ = true;
    int member_ = -1;
    int boxDepth_ = 0;
    Question* question_ = nullptr;
    std::vector<Pending> pending_;
    std::vector<std::string> boxes_;
    std::map<std::string, LoanModel> loans_;
    std::string firstLoan_ = "0";
    // Per connection of the proxy, the requests it had carried when the road began.
    std::vector<std::size_t> streamMarks_;
    std::size_t logMark_ = 0;
    int faults_ = 0;  // the fault set switched on last
    bool returnFaults_ = false;
    bool authFaults_ = false;
    bool idleArmed_ = false;
    Coverage coverage_;
    std::string journalsAtEnd_;
    // The content ids of the books opened, in order.
    std::vector<std::string> openings_;
    OpeningWatch openingWatch_{[this](QWidget* tab) { noteOpening(tab); }};
    std::vector<QPointer<PdfView>> watchedViews_;
};

std::string describe(const road::Plan& plan) {
    std::string text = "seed " + std::to_string(plan.seed) + ": member " +
                       std::to_string(plan.firstMember) + " logs in; boxes " +
                       (plan.holdBoxes ? "stay open while steps run" : "are answered at once") +
                       "; resume " + (plan.resume ? "Yes" : "No") + "; ends with " +
                       (plan.closeAtEnd ? "close" : "logout");
    if (plan.hurriedEnd) {
        text += " as soon as the loan of book #" + std::to_string(plan.lastBook) +
                " is asked for (\"BACA\" from its detail page, " + std::string(kSlowGrant) + ")";
    }
    text += "\n";
    for (std::size_t i = 0; i < plan.steps.size(); ++i) {
        text += "  " + std::to_string(i + 1) + ". " + road::describe(plan.steps[i]) + "\n";
    }
    return text;
}

// After a failed road: the next one starts from a fresh client, fresh journals and no loan open
// at the service.
void startAfresh() {
    if (ReaderRandomRoad::client_) {
        ReaderRandomRoad::client_->dialogs.stopHoldingBoxes();
        ReaderRandomRoad::client_.reset();
    }
    ReaderRandomRoad::writeFaults({});
    for (std::size_t member = 0; member < 2; ++member) {
        const std::string& id = ReaderRandomRoad::memberIds_[member];
        std::error_code ignored;
        fs::remove(ReaderRandomRoad::journalFile(id), ignored);
        httplib::Client http = ReaderRandomRoad::service_->client();
        ++ReaderRandomRoad::directRequests_;
        const auto answer = reference_service::testing::login(
            http, kAccounts[member].email, kAccounts[member].password, "ROAD-RESET");
        const auto headers = reference_service::testing::sixHeaders(
            answer.value("data", Json::object()), "ROAD-RESET");
        for (const auto& row : ReaderRandomRoad::db(
                 "SELECT id, book_id FROM loans WHERE returned_at IS NULL AND member_id = " + id)) {
            ++ReaderRandomRoad::directRequests_;
            reference_service::testing::postForm(
                http, "/api/wl/bookReturn",
                {{"id_konten", row[1]}, {"id_baca", row[0]}, {"page_index", "0"}}, headers);
        }
    }
}

TEST_F(ReaderRandomRoad, EveryLoanComesBackWithWhatTheMemberMadeOrIsKeptByName) {
    ASSERT_EQ(books_.size(), 5u);
    ASSERT_EQ(memberIds_.size(), 2u);
    ASSERT_FALSE(memberIds_[0].empty());
    ASSERT_FALSE(memberIds_[1].empty()) << "the reference service has no second demo member";

    const std::optional<int> replay = environmentNumber("READER_RANDOM_SEED");
    // Every road's steps, boxes and requests, not only a failed one's.
    const bool verbose = environmentNumber("READER_RANDOM_VERBOSE").value_or(0) != 0;
    const int minutes = environmentNumber("READER_RANDOM_MINUTES").value_or(kDefaultMinutes);
    const auto started = std::chrono::steady_clock::now();
    const auto budget = std::chrono::minutes(minutes);
    std::vector<std::uint32_t> failedSeeds;
    int roads = 0;
    Coverage coverage;
    const auto failures = [] {
        return ::testing::UnitTest::GetInstance()
            ->current_test_info()
            ->result()
            ->total_part_count();
    };
    for (std::uint32_t seed = replay ? static_cast<std::uint32_t>(*replay) : 1;; ++seed) {
        const road::Plan plan = road::makePlan(seed, static_cast<int>(books_.size()));
        const int failuresBefore = failures();
        Road road(plan);
        {
            SCOPED_TRACE("road of READER_RANDOM_SEED=" + std::to_string(seed));
            road.run();
        }
        const bool failed = failures() != failuresBefore;
        ++roads;
        coverage.add(road.coverage());
        if ((failed && static_cast<int>(failedSeeds.size()) < kFailedRoadsShown) || verbose) {
            std::string boxes;
            for (const std::string& text : road.boxes()) {
                boxes += "    " + text + "\n";
            }
            std::cout << (failed ? "FAILED road " : "road ") << describe(plan) << "  boxes shown:\n"
                      << boxes << road.wire();
        }
        std::cout << "road seed " << seed << ": " << plan.steps.size() << " steps, " << road.loans()
                  << " loans modelled, " << (failed ? "FAILED" : "ok") << std::endl;
        if (failed) {
            failedSeeds.push_back(seed);
            startAfresh();
        }
        const auto elapsed = std::chrono::steady_clock::now() - started;
        if (replay || (roads >= kMinimumRoads && elapsed >= budget) ||
            elapsed >= budget + kOvertime) {
            break;
        }
    }
    std::string seeds;
    for (const std::uint32_t seed : failedSeeds) {
        seeds += " " + std::to_string(seed);
    }
    std::cout << roads << " roads, " << failedSeeds.size() << " failed"
              << (seeds.empty() ? "" : ": READER_RANDOM_SEED=" + seeds) << "\n"
              << coverage.text() << std::endl;
}

}  // namespace
}  // namespace library
