#pragma once

// The fault matrix: every request the client sends, driven as the member drives it, against the
// reference service told to fail that one request in each of six ways. Each cell records what
// the member saw; the rows are written out as a Markdown table under the build folder.
#include <gtest/gtest.h>

#include <QFrame>
#include <QUrl>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/ClientShell.h"
#include "app/FormMain.h"
#include "service/FoliraLib.h"
#include "tests/app/ClientRun.h"
#include "tests/server/ServiceProcess.h"
#include "tests/support/RecordingDialogs.h"

namespace library::testing {

enum class Fault { Refused, TimedOut, Http500, NotJson, Dropped, AuthFailed };

inline constexpr std::array kFaults{Fault::Refused, Fault::TimedOut, Fault::Http500,
                                    Fault::NotJson, Fault::Dropped,  Fault::AuthFailed};

// The column heading of the fault.
std::string faultLabel(Fault fault);
// The service's rule that makes `path` fail that way.
std::string faultRule(Fault fault, const std::string& path);

// The client's time-outs in the matrix; the service waits longer than these on a time-out cell.
inline constexpr std::chrono::milliseconds kReadTimeout{2000};
inline constexpr std::chrono::milliseconds kServiceLatency{4000};
inline constexpr auto kPatience = std::chrono::seconds(30);

// A reference service whose faults the test changes while it runs.
class FaultyService {
public:
    FaultyService();
    // Only this fault from now on (requests already running keep theirs).
    void set(Fault fault, const std::string& path);
    void set(const std::vector<std::string>& rules);
    void clear() { set(std::vector<std::string>{}); }

    reference_service::testing::ServiceProcess& process() { return *process_; }
    std::string baseUrl() const { return process_->baseUrl(); }
    std::vector<std::vector<std::string>> query(const std::string& sql) const;

private:
    std::filesystem::path ruleFile_;
    std::unique_ptr<reference_service::testing::ServiceProcess> process_;
};

// One run of the whole client (shell, windows, reader) with short time-outs.
class MatrixClient : public ClientRun {
public:
    explicit MatrixClient(const std::string& baseUrl);

    // Logs the demo member in and waits for the home page.
    bool logIn();
    // Where the member is: the view in front and the page it shows, or the reader.
    std::string whereTheMemberIs() const;
    // The front view shows the loading page and nothing leads away from it (no header bar).
    bool stuckOnLoadingPage() const;
};

// Ends the process with a message when a cell runs past its time: a hang fails loudly.
class CellWatchdog {
public:
    CellWatchdog(std::string cell, std::chrono::seconds limit);
    ~CellWatchdog();
    CellWatchdog(const CellWatchdog&) = delete;
    CellWatchdog& operator=(const CellWatchdog&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable finished_;
    bool done_ = false;
    std::thread thread_;
};

// What the member saw in a cell, as the table shows it: the boxes' texts and where they ended up.
std::string outcomeOf(const std::vector<std::string>& boxes, const std::string& where);

// The rows of one group of requests, written as "fault-matrix/<order>-<group>.md" under the build
// folder; every write also gathers the groups written so far into "fault-matrix.md".
class MatrixTable {
public:
    MatrixTable(std::string order, std::string group)
        : order_(std::move(order)), group_(std::move(group)) {}
    void record(const std::string& request, Fault fault, const std::string& outcome);
    void write() const;

private:
    struct Row {
        std::string request;
        std::array<std::string, kFaults.size()> outcomes;
    };
    std::string order_;
    std::string group_;
    std::vector<Row> rows_;
};

// The boxes' texts start with these, in this order.
void expectBoxes(const std::vector<std::string>& shown, const std::vector<std::string>& prefixes);

}  // namespace library::testing
