// Memory of the client and its engine processes (proportional set size, so shared pages count
// once) with all seven views used and three long books open in the reader, against the full demo
// library; beside it, the same client just logged in.
//   reader_memory
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/client/ClientProgram.h"
#include "reader/loans/Reader.h"
#include "reader/pageview/PdfView.h"
#include "service/FoliraLib.h"

using namespace library;
using namespace library::bench;

namespace {

// PSS in kB of one process, from /proc/PID/smaps_rollup.
long pssOf(const QString& pid) {
    // A process that has ended since it was listed, or whose rollup cannot be read, counts as 0
    // instead of stopping the measurement.
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : rollup.readAll().split('\n')) {
        // The colon belongs to the match: it keeps out longer field names that also begin with
        // Pss. From "Pss:    1234 kB", cutting 4 characters and trimming leaves "1234 kB", whose
        // first word gives 1234.
        if (line.startsWith("Pss:")) {
            return line.mid(4).trimmed().split(' ').first().toLong();
        }
    }
    return 0;
}

// What a process is: the engine names its helpers' role with --type= on their command line.
QString roleOf(const QString& pid, const QString& self) {
    if (pid == self) {
        return QStringLiteral("client");
    }
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) {
        return QStringLiteral("?");
    }
    // The kernel separates the arguments with zero bytes. "--type=renderer" gives "renderer", 7
    // being the length of the prefix; a process without such an argument is reported as "other".
    for (const QByteArray& argument : file.readAll().split('\0')) {
        if (argument.startsWith("--type=")) {
            return QString::fromLatin1(argument.mid(7));
        }
    }
    return QStringLiteral("other");
}

// This process and every process whose parent chain leads to it (the engine's helpers), in MB,
// leaving out the reference service this process started, which stands in for the online service;
// `own` receives this process's share. With `breakdown`, each process's role and share is printed.
long totalPssMegabytes(const ReferenceService& service, long* own = nullptr,
                       bool breakdown = false) {
    const QString self = QString::number(QCoreApplication::applicationPid());
    const QString leftOut = QString::number(service.processId());
    std::vector<QString> family{self};
    // The process list is read once, so a helper started after this point is not counted.
    const QStringList all = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    bool grew = true;
    // A child may be listed before its parent, and one pass would then miss it. The passes repeat
    // until one adds nothing; each pid is added at most once, so the loop ends.
    while (grew) {
        grew = false;
        for (const QString& pid : all) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly)) {
                continue;
            }
            const QByteArray text = stat.readAll();
            // The process name stands in parentheses and may itself hold spaces or parentheses, so
            // the split starts after the last ")". From "4711 (a (b) c) S 4700 ..." the remaining
            // fields are "S", "4700" and so on, and fields[1] is the parent pid.
            const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
            const QString parent = fields.size() > 1 ? QString::fromLatin1(fields[1]) : QString();
            // Since the service never joins the family, processes it started are not reached
            // through it either.
            if (pid != leftOut && std::find(family.begin(), family.end(), parent) != family.end() &&
                std::find(family.begin(), family.end(), pid) == family.end()) {
                family.push_back(pid);
                grew = true;
            }
        }
    }
    long kilobytes = 0;
    for (const QString& pid : family) {
        const long share = pssOf(pid);
        kilobytes += share;
        if (breakdown) {
            std::printf("    %-10s pid %-8s %6ld MB\n", qPrintable(roleOf(pid, self)),
                        qPrintable(pid), share / 1024);
        }
    }
    // The own share is read a second time here, so it can differ slightly from the one summed and
    // printed above.
    if (own != nullptr) {
        *own = pssOf(self) / 1024;
    }
    // Kilobytes are summed first and divided once, so rounding costs the total less than 1 MB. The
    // breakdown lines are each rounded down and may add up to less.
    return kilobytes / 1024;
}

// Sends the message, checks that the view shows the page file, and settles in either case, so that
// a measurement that follows finds the page at rest. The result says only whether the page was
// shown.
bool openPage(ClientDriver& client, const std::string& message, std::vector<TaskValue> arguments,
              BrowserViewId view, const std::string& file) {
    client.send(message, std::move(arguments));
    const bool shown = shows(client.main(), view, file);
    settle(1500);
    return shown;
}

// Takes three totals in a fixed order: just logged in, after the page visits, and with the books
// open. Each builds on the state the one before left, so moving a step changes what the later
// figures contain. The books are returned only after the last total.
int measure(ClientRun& run) {
    ClientDriver& client = run.client;
    const ReferenceService& service = run.service;
    TFormMain& window = client.main();
    // Lets the start-up work die down, so that it does not inflate the baseline.
    settle(2000);
    const long loggedIn = totalPssMegabytes(service);

    // The three longest books the demo has, by asking the service for each book's detail.
    std::vector<std::pair<int, std::string>> books;
    // Ids the service does not answer with code 200 are passed over, so gaps in the numbering do
    // no harm. The requests go to the service directly and leave the views as they are.
    for (int id = 1; id <= 90; ++id) {
        const Json detail = window.service().DetailContentRequest(std::to_string(id));
        if (answerText(detail, "code") == "200") {
            books.emplace_back(std::stoi(answerText(detail.at("data"), "halaman_total")),
                               std::to_string(id));
        }
    }
    // Sorting through reverse iterators puts the largest page count first. Equal counts are
    // ordered by id as text, also descending, so "9" comes before "10".
    std::sort(books.rbegin(), books.rend());
    // The report below reads books[0] to books[2], so fewer than three books end the run here.
    if (books.size() < 3) {
        return 1;
    }
    const Json& sections = window.service().HomeContentJson->at("data");
    // The chain stops at the first page that does not show, and the views after it stay unused.
    // The measurement still goes on, but the report then says "not all" and the exit code is 1.
    const bool pages =
        openPage(client, "homeDetail",
                 {answerText(sections.at(0), "id"), answerText(sections.at(0), "judul_section")},
                 BrowserViewId::Chromium2, "index_detail.html") &&
        openPage(client, "loadKategori", {}, BrowserViewId::Chromium4, "category.html") &&
        openPage(client, "topChart", {}, BrowserViewId::Chromium6, "topChart.html") &&
        openPage(client, "searching", {std::string("Budaya"), std::string("Semua"), 1},
                 BrowserViewId::Chromium7, "search_result.html");
    const Json& menu = window.service().CategoryJson->at("data_departemen").at(0);
    const Json& category = menu.at("data_kategori").at(0);
    const bool content =
        openPage(client, "kategoriKonten",
                 {answerText(menu, "id_departemen"), answerText(category, "id_kategori"),
                  std::string("1"), answerText(category, "nama_kategori")},
                 BrowserViewId::Chromium5, "category_detail.html");
    long viewsOwn = 0;
    const long viewsUsed = totalPssMegabytes(service, &viewsOwn);
    int opened = 0;
    for (int i = 0; i < 3; ++i) {
        const std::string& id = books[static_cast<std::size_t>(i)].second;
        if (!openPage(client, "detail", {id}, BrowserViewId::Chromium3, "detail.html")) {
            break;
        }
        // Hands the window the detail view's "baca" message directly, in place of a click in the
        // page. The detail page of the same book has to be shown first, which the check above
        // ensures.
        window.ProcessMessageReceived(BrowserViewId::Chromium3, ProcessMessage{"baca", {id}});
        // The count must reach exactly i + 1 before the next book is asked for, so the loans are
        // opened one after another and viewOf(i) below finds i + 1 open books.
        if (!waitUntil([&] { return window.reader().OpenBookCount() == i + 1; })) {
            break;
        }
        // Read a little: a few pages rendered ahead.
        for (int page = 1; page <= 5; ++page) {
            // Jumps to page indexes 20, 40, 60, 80 and 100, with a pause after each so that
            // rendering can begin before the next jump.
            window.reader().viewOf(i)->setPageIndex(page * 20);
            settle(200);
        }
        ++opened;
    }
    settle(2000);
    long everythingOwn = 0;
    std::printf("renderer process of each view:");
    // Views printed with the same pid share one renderer process. The pids can be looked up in the
    // per-process lines that follow, which show each process's memory.
    for (const BrowserViewId id : kAllBrowserViews) {
        std::printf(" Chromium%d=%lld", static_cast<int>(id) + 1,
                    static_cast<long long>(window.Chromium(id)->page()->renderProcessPid()));
    }
    std::printf("\nper process, seven views used and three books open:\n");
    const long everything = totalPssMegabytes(service, &everythingOwn, true);
    std::printf("views used: %s; books open: %d (%d, %d, %d pages)\n",
                pages && content ? "all seven" : "not all", opened, books[0].first, books[1].first,
                books[2].first);
    std::printf("%-52s %6ld MB\n", "logged in, home page only (baseline)", loggedIn);
    std::printf("%-52s %6ld MB (client process %ld MB)\n", "seven views used, no book", viewsUsed,
                viewsOwn);
    std::printf("%-52s %6ld MB (client process %ld MB)\n",
                "seven views used, three books open (goal <= 350)", everything, everythingOwn);
    // The return runs on after this call, so the wait and the pause keep the client alive until
    // the loans are gone. How the return ends does not affect the exit code.
    window.reader().returnAllBooks([] {});
    waitUntil([&] { return window.reader().OpenBookCount() == 0; });
    settle(1500);
    // The exit code tells whether the whole scenario was reached: every page shown and three books
    // open. The memory goal is only printed, not checked.
    return pages && content && opened == 3 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    return runClientProgram(argc, argv, {.name = "reader_memory", .outputFolder = false}, measure);
}
