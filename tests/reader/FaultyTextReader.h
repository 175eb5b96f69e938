#pragma once

// The faulty page-text reader (FaultyTextReader.cpp) as the tests start it, the books it fails
// on, and what the test process has running and holding.
#include <unistd.h>
#include <QString>
#include <QVector>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "reader/bookdata/PageTextLimits.h"
#include "tests/support/pdf/GeneratedPdf.h"

namespace library::testing {

// Short enough for a test, long enough for an ordinary page on a busy machine.
inline PageTextLimits testLimits() {
    return {.pageTime = std::chrono::milliseconds(1000),
            .pageBytes = qsizetype{1} << 20,
            .addressSpace = qint64{1} << 30};
}

inline PageTextReader faultyReader(PageTextLimits limits = testLimits()) {
    return {QStringLiteral(FAULTY_TEXT_READER), limits};
}

inline constexpr int kFaultyPage = 2;
inline constexpr int kFaultyBookPages = 6;

// Six pages, the fault's word on page 2 and "kucing" on page 4 only.
inline FixturePdf faultyBook(const QString& fault) {
    const QString lines[kFaultyBookPages] = {
        QStringLiteral("Sampul buku"),        QStringLiteral("Halaman satu"),
        QStringLiteral("Halaman ") + fault,   QStringLiteral("Halaman tiga"),
        QStringLiteral("Ada kucing di sini"), QStringLiteral("Halaman penutup")};
    QVector<FixturePage> pages;
    for (const QString& line : lines) {
        pages.append({{420, 300}, {{{40, 80}, line}}});
    }
    return FixturePdf(pages);
}

// The live children of this process whose name starts so (names are cut to 15 characters).
inline std::vector<pid_t> childProcesses(const std::string& name) {
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line) || line.find("(" + name) == std::string::npos) {
            continue;
        }
        // pid (comm) state ppid ...
        std::istringstream fields(line.substr(line.rfind(')') + 1));
        std::string state;
        pid_t parent = 0;
        fields >> state >> parent;
        if (parent == getpid() && state != "Z") {
            found.push_back(static_cast<pid_t>(std::stoi(entry.path().filename().string())));
        }
    }
    return found;
}

inline std::vector<pid_t> faultyReaders() {
    return childProcesses("faulty-text-rea");
}

// A field of /proc/<pid>/status in kB ("VmHWM", "VmPeak"), -1 when missing.
inline long long statusKilobytes(const std::string& pid, const std::string& field) {
    std::ifstream status("/proc/" + pid + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::stoll(line.substr(field.size() + 1));
        }
    }
    return -1;
}

}  // namespace library::testing
