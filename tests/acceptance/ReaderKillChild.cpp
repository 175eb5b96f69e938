// The real client in this process, driven as the member drives it, for the kill test. It reads
// and annotates a book and then runs until it is killed, or it logs in and reports what the login
// delivered. Lines on standard output tell the parent where it is:
//
//   reader_kill_child read|read-return BASE_URL EMAIL PASSWORD BOOK_ID PAGES
//     JOURNAL <file>, COPIED <passage>, READY <id_baca> <page_index>, then (read-return) RETURNING
//   reader_kill_child login BASE_URL EMAIL PASSWORD
//     BOX <text> for every box shown, then DONE; exits 0 once the main window has closed
//
// Anything that goes wrong is one line FAIL <why>, and the exit status 2.
//
// The journal folder must outlive this process: the parent names it in READER_KILL_STATE_HOME.
#include <sys/prctl.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/FormMain.h"
#include "reader/bookdata/AnnotationDocument.h"
#include "reader/bookdata/ReadingJournal.h"
#include "reader/loans/Reader.h"
#include "reader/pageview/PdfView.h"
#include "reader/windows/ReaderToolbar.h"
#include "service/FoliraLib.h"
#include "service/ServiceAnswer.h"
#include "tests/app/ReaderClient.h"
#include "tests/app/ReaderPointer.h"
#include "tests/support/EventLoop.h"
#include "tests/support/IsolatedEnvironment.h"

namespace library {
namespace {

using testing::waitUntil;
using namespace std::chrono_literals;

// A loaded two-core machine starts the web views slowly; a delivery may wait for retries.
constexpr auto kLoadedPatience = 90s;
constexpr const char* kStateHomeVariable = "READER_KILL_STATE_HOME";

void say(const std::string& line) {
    std::cout << line << '\n' << std::flush;
}

int fail(const std::string& why) {
    say("FAIL " + why);
    return 2;
}

// One line of output, whatever the text holds.
std::string oneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    return text;
}

class Member : public ReaderClient {
public:
    explicit Member(const std::string& baseUrl)
        : ReaderClient(baseUrl, "killed-member", kLoadedPatience) {}

    // Borrows from the detail page and waits until the book's view is there.
    bool borrowIntoView(const std::string& id) {
        if (!showDetail(id)) {
            return false;
        }
        send("baca", {id}, BrowserViewId::Chromium3);
        return waitUntil([&] { return reader().OpenBooks().contains(id); }, kLoadedPatience) &&
               waitUntil([&] { return reader().activeView() != nullptr; }, kLoadedPatience);
    }
    const Json* annotationsOf(const std::string& loan) const {
        for (const auto& [tab, settings] : reader().TabSettings()) {
            if (settings.IdBaca == loan) {
                return &settings.AnnotationObject.json();
            }
        }
        return nullptr;
    }
};

bool holdsRectangle(const Json& entries) {
    return entries.is_array() && std::any_of(entries.begin(), entries.end(), [](const Json& e) {
               return e.is_object() && e.value("type", std::string()) == kRectangleType;
           });
}

// The journal as it is on disk shows the loan at the page, with the rectangle and the passage.
bool journalShows(const std::filesystem::path& file, const std::string& loan, int page,
                  const std::string& passage) {
    std::ifstream in(file, std::ios::binary);
    const Json journal = Json::parse(in, nullptr, false);
    if (journal.is_discarded() || !journal.is_object() || !journal.contains("entries")) {
        return false;
    }
    for (const Json& entry : journal["entries"]) {
        if (!entry.is_object() || entry.value("id_baca", std::string()) != loan) {
            continue;
        }
        const Json& copies = entry.value("copiedTexts", Json::array());
        const bool copied =
            copies.is_array() && std::any_of(copies.begin(), copies.end(), [&](const Json& copy) {
                return copy.is_object() && copy.value("text", std::string()) == passage;
            });
        return entry.value("page_index", -1) == page &&
               holdsRectangle(entry.value("annotations", Json::array())) && copied;
    }
    return false;
}

// Borrows the book, turns pages, frames a rectangle, copies a word; READY once the journal on
// disk holds all of it. With `thenReturn` the book then goes back by hand.
int read(Member& member, const std::string& book, int pages, bool thenReturn) {
    const ReadingJournal* const journal = member.reader().journal();
    if (journal == nullptr) {
        return fail("no journal after the login");
    }
    say("JOURNAL " + journal->file().string());
    // A book borrowed before asks where to go on: from the first page.
    member.dialogs.scriptConfirmation(false);
    if (!member.borrowIntoView(book)) {
        return fail("the book did not open");
    }
    const std::string loan = member.reader().OpenBooks().at(book).id_baca;
    PdfView& view = *member.reader().activeView();
    const ReaderToolbar& bar = member.toolbar();

    const int first = view.pageIndex();
    for (int turn = 1; turn <= pages; ++turn) {
        member.clickButton(bar.btnNext);
        if (!waitUntil([&] { return view.pageIndex() == first + turn; })) {
            return fail("page turn " + std::to_string(turn) + " did not happen");
        }
    }
    const int page = view.pageIndex();

    member.clickButton(bar.btnAnnotRect);
    testing::drag(view, testing::onPage(view, 150, 420), testing::onPage(view, 70, 360));
    const Json* const annotations = member.annotationsOf(loan);
    if (annotations == nullptr || !holdsRectangle(annotations->value("data", Json::array()))) {
        return fail("the rectangle was not drawn");
    }

    member.clickButton(bar.btnTextSelect);
    const std::optional<QRect> word = testing::visibleWord(view);
    if (!word) {
        return fail("no word to copy on page " + std::to_string(page));
    }
    testing::dragAcross(view, *word);
    const TextSelection selection = view.selection();
    if (selection.length <= 0) {
        return fail("the drag selected nothing");
    }
    const std::string passage =
        view.pageText(page, selection.start, selection.length).toStdString();
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    member.clickButton(bar.btnTextSelect);
    say("COPIED " + oneLine(passage));

    if (!waitUntil([&] { return journalShows(journal->file(), loan, page, passage); },
                   kLoadedPatience)) {
        return fail("the journal on disk never showed the page, the rectangle and the copy");
    }
    say("READY " + loan + " " + std::to_string(page));

    if (thenReturn) {
        member.dialogs.clear();
        member.dialogs.scriptConfirmation(true);
        member.clickButton(bar.btnReturn);
        if (!waitUntil([&] { return member.reader().OpenBookCount() == 0; }, kLoadedPatience)) {
            return fail("the return did not start");
        }
        say("RETURNING");
    }
    // Reading on until the parent kills this process.
    return QApplication::exec();
}

// Logs in, waits for whatever the login delivers, reports the boxes and closes the window.
int logIn(Member& member) {
    const auto settled = [&] {
        return !member.reader().returnsInFlight() && member.main().boxGate().waiting() == 0;
    };
    if (!waitUntil(settled, kLoadedPatience)) {
        return fail("the returns of the login never ended");
    }
    for (const std::string& text : member.dialogs.texts()) {
        say("BOX " + oneLine(text));
    }
    say("DONE");
    bool closed = false;
    QObject::connect(&member.main(), &TFormMain::closed, [&closed] { closed = true; });
    member.main().close();
    return waitUntil([&] { return closed; }, kLoadedPatience) ? 0
                                                              : fail("the window did not close");
}

int run(const std::vector<std::string>& arguments) {
    const bool reading = !arguments.empty() && arguments[0].starts_with("read");
    if (arguments.size() != (reading ? 6u : 4u) ||
        (arguments[0] != "read" && arguments[0] != "read-return" && arguments[0] != "login")) {
        return fail(
            "usage: read|read-return URL EMAIL PASSWORD BOOK PAGES | login URL EMAIL "
            "PASSWORD");
    }
    Member member(arguments[1]);
    if (!member.startAndShowLogin()) {
        return fail("the login page did not show");
    }
    if (!member.logInToHomePage(arguments[2], arguments[3])) {
        return fail("the login did not reach the home page");
    }
    if (!reading) {
        return logIn(member);
    }
    return read(member, arguments[4], std::stoi(arguments[5]), arguments[0] == "read-return");
}

}  // namespace
}  // namespace library

int main(int argc, char* argv[]) {
    // A parent that dies without killing this process (a test time-out) takes it along.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const library::testing::IsolatedEnvironment environment;
    // The environment has a state folder of its own; the journal must outlive this process.
    const char* const stateHome = std::getenv(library::kStateHomeVariable);
    if (stateHome == nullptr || *stateHome == '\0') {
        return library::fail(std::string(library::kStateHomeVariable) + " is not set");
    }
    setenv("XDG_STATE_HOME", stateHome, 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    return library::run(std::vector<std::string>(argv + 1, argv + argc));
}
