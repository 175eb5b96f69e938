/*
 * Makes one chosen request fail in a chosen way and turns what the client then shows into a table
 * cell. A fault becomes a text rule in a file that the service process was given at start, and
 * replacing that file changes the fault while the service runs. The client side reduces the
 * member's position to a short string, which outcomeOf joins with the box texts for MatrixTable to
 * store. Writing a table saves its group and then rebuilds the combined page from the group files
 * on disk. A watchdog thread guards each cell and ends the whole process if it hangs.
 */
#include "tests/faults/FaultMatrix.h"

#include <unistd.h>

#include <QWebEngineView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "app/HeaderBar.h"
#include "tests/app/ServiceDatabase.h"
#include "tests/support/EventLoop.h"
#include "tests/support/IsolatedEnvironment.h"

namespace library::testing {

namespace fs = std::filesystem;

std::string faultLabel(Fault fault) {
    switch (fault) {
        case Fault::Refused:
            return "refused (closed at once)";
        case Fault::TimedOut:
            return "no answer (time-out)";
        case Fault::Http500:
            return "HTTP 500";
        case Fault::NotJson:
            return "not JSON";
        case Fault::Dropped:
            return "dropped mid-body";
        case Fault::AuthFailed:
            return "\"Auth Failed\"";
    }
    return {};
}

// The path comes first, then the kind of fault and any value: "/api/wl/menu" with TimedOut gives
// "/api/wl/menu:latency:4000". Those 4000 ms exceed the client's read time-out of 2000 ms, so the
// client gives up first.
std::string faultRule(Fault fault, const std::string& path) {
    switch (fault) {
        case Fault::Refused:
            return path + ":close";
        case Fault::TimedOut:
            return path + ":latency:" + std::to_string(kServiceLatency.count());
        case Fault::Http500:
            return path + ":status:500";
        case Fault::NotJson:
            return path + ":not-json";
        case Fault::Dropped:
            return path + ":drop";
        case Fault::AuthFailed:
            return path + ":auth-failed";
    }
    return path;
}

// The process id in the file name keeps test processes that run side by side from changing each
// other's faults.
FaultyService::FaultyService()
    : ruleFile_(IsolatedEnvironment::current().root() /
                ("faults-" + std::to_string(::getpid()) + ".txt")) {
    // Creates the empty rule file before the service is started with its path.
    clear();
    process_ = std::make_unique<reference_service::testing::ServiceProcess>(
        std::vector<std::string>{"--fault-file", ruleFile_.string()});
}

void FaultyService::set(Fault fault, const std::string& path) {
    set(std::vector<std::string>{faultRule(fault, path)});
}

void FaultyService::set(const std::vector<std::string>& rules) {
    // Replaced in one step: the service never reads half a file.
    const fs::path next = ruleFile_.string() + ".next";
    {
        // The inner scope closes the stream, so all rules are written out before the rename. An
        // empty list leaves an empty file, which is how clear lifts the faults.
        std::ofstream out(next, std::ios::trunc);
        for (const std::string& rule : rules) {
            out << rule << '\n';
        }
    }
    fs::rename(next, ruleFile_);
}

std::vector<std::vector<std::string>> FaultyService::query(const std::string& sql) const {
    // Qualified because the member function hides the free one. It reads the database file
    // directly, so faults set on request paths do not affect it.
    return library::testing::query(process_->databaseFile(), sql);
}

namespace {

ServiceOptions matrixOptions(const std::string& baseUrl) {
    ServiceOptions options;
    options.baseUrl = baseUrl;
    options.timeouts.connect = std::chrono::milliseconds(2000);
    options.timeouts.read = kReadTimeout;
    options.timeouts.total = std::chrono::seconds(20);
    return options;
}

}  // namespace

MatrixClient::MatrixClient(const std::string& baseUrl)
    : ClientRun(matrixOptions(baseUrl), "matrix", kPatience) {}

bool MatrixClient::logIn() {
    return logInToHomePage(reference_service::testing::DemoEmail,
                           reference_service::testing::DemoPassword);
}

std::string MatrixClient::whereTheMemberIs() const {
    // Checked first, because a browser view has an address even while the reader covers it.
    if (!main().isBrowserPanelInFront()) {
        return "reader";
    }
    const BrowserViewId front = main().frontView();
    const std::string address = url(front);
    // Without a slash, find_last_of gives npos, and adding 1 wraps to 0, so the whole address is
    // kept. An empty address or one ending in a slash yields "(nothing)".
    const std::string page = address.substr(address.find_last_of('/') + 1);
    const std::string view = "Chromium" + std::to_string(static_cast<int>(front) + 1);
    return view + " " + (page.empty() ? std::string("(nothing)") : page);
}

bool MatrixClient::stuckOnLoadingPage() const {
    return main().isBrowserPanelInFront() && url(main().frontView()).ends_with("/loading.html") &&
           !main().header().PanelHeader->isVisible();
}

// The thread uses the mutex, the condition and the flag at once, so `thread_` must stay the last
// member declared: members are initialised in that order.
CellWatchdog::CellWatchdog(std::string cell, std::chrono::seconds limit)
    : thread_([this, cell = std::move(cell), limit] {
          std::unique_lock lock(mutex_);
          // The predicate covers a cell that finishes before the wait begins, as well as spurious
          // wake-ups.
          if (!finished_.wait_for(lock, limit, [this] { return done_; })) {
              std::fprintf(stderr, "fault matrix: the cell \"%s\" hangs (over %llds)\n",
                           cell.c_str(), static_cast<long long>(limit.count()));
              std::fflush(stderr);
              // Leaves without running destructors or exit handlers, which could block on the
              // hanging thread. Buffers are not flushed either, hence the explicit fflush.
              std::_Exit(3);
          }
      }) {}

CellWatchdog::~CellWatchdog() {
    {
        // The lock is released before the join, since the thread needs the mutex to return from
        // its wait; joining while holding it would deadlock.
        std::lock_guard lock(mutex_);
        done_ = true;
    }
    finished_.notify_one();
    thread_.join();
}

std::string outcomeOf(const std::vector<std::string>& boxes, const std::string& where) {
    std::string text;
    for (const std::string& box : boxes) {
        // Byte counts and waits vary from run to run and build to build.
        std::string shown =
            std::regex_replace(box, std::regex("[0-9]+ (bytes|milliseconds)"), "N $1");
        // A vertical bar would end the Markdown table cell early.
        shown = std::regex_replace(shown, std::regex("\\|"), "/");
        // Up to 90 bytes stay whole; longer texts keep 87 plus three dots, again 90.
        if (shown.size() > 90) {
            shown = shown.substr(0, 87) + "...";
        }
        text += (text.empty() ? "" : " + ") + ("\"" + shown + "\"");
    }
    return (text.empty() ? std::string("no box") : text) + " → " + where;
}

// Rows keep the order in which their requests were first recorded. Recording the same request and
// fault again overwrites the cell.
void MatrixTable::record(const std::string& request, Fault fault, const std::string& outcome) {
    auto row = std::find_if(rows_.begin(), rows_.end(),
                            [&](const Row& candidate) { return candidate.request == request; });
    if (row == rows_.end()) {
        rows_.push_back({request, {}});
        // push_back may move the rows, so the iterator is taken anew.
        row = rows_.end() - 1;
    }
    // The position in kFaults is the column, so TimedOut lands in column 1, the same order in
    // which write prints the headings.
    const auto column = std::find(kFaults.begin(), kFaults.end(), fault) - kFaults.begin();
    row->outcomes.at(static_cast<std::size_t>(column)) = outcome;
}

void MatrixTable::write() const {
    const fs::path folder = fs::path(FAULT_MATRIX_DIR) / "fault-matrix";
    fs::create_directories(folder);
    {
        // Scoped so that the file is closed before the folder is read back below.
        std::ofstream out(folder / (order_ + "-" + group_ + ".md"), std::ios::trunc);
        out << "| " << group_ << " |";
        for (const Fault fault : kFaults) {
            out << ' ' << faultLabel(fault) << " |";
        }
        out << "\n|---|";
        for (std::size_t i = 0; i < kFaults.size(); ++i) {
            out << "---|";
        }
        out << '\n';
        for (const Row& row : rows_) {
            out << "| " << row.request << " |";
            for (const std::string& outcome : row.outcomes) {
                out << ' ' << (outcome.empty() ? "—" : outcome) << " |";
            }
            out << '\n';
        }
    }
    std::vector<fs::path> parts;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".md") {
            parts.push_back(entry.path());
        }
    }
    // Directory order is unspecified. Paths sort as text, so "3-" comes before "4-", but "10-"
    // would come before "2-".
    std::sort(parts.begin(), parts.end());
    // Lies beside the folder, not in it, so it never gathers itself.
    std::ofstream all(fs::path(FAULT_MATRIX_DIR) / "fault-matrix.md", std::ios::trunc);
    all << "# Fault matrix: what the member sees\n\nEach request fails in one of six ways while "
           "the member drives it; a cell gives the boxes shown and where the member ends up "
           "(the view in front and its page, or the reader).\n";
    for (const fs::path& part : parts) {
        std::ifstream in(part);
        all << '\n' << in.rdbuf();
    }
}

void expectBoxes(const std::vector<std::string>& shown, const std::vector<std::string>& prefixes) {
    // Stops here on a different count, which keeps prefixes[i] within range below. Prefixes
    // suffice because some texts end in varying details: "transfer closed with" matches whatever
    // follows it.
    ASSERT_EQ(shown.size(), prefixes.size()) << ::testing::PrintToString(shown);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_TRUE(shown[i].starts_with(prefixes[i]))
            << "box " << i << ": \"" << shown[i] << "\" does not start with \"" << prefixes[i]
            << "\"";
    }
}

}  // namespace library::testing
