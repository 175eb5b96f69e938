// The book check on hostile books made here and on ordinary ones: the program's own answer, the
// parent's guard over a program that hangs, crashes, floods or is missing, and the page-box and
// outline readers bounded on the same books.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <optional>
#include <string>

#include "reader/bookdata/BookCheck.h"
#include "reader/bookdata/BookOutline.h"
#include "reader/bookdata/PageBoxes.h"
#include "reader/bookdata/PageTreeWalk.h"
#include "tests/support/EventLoop.h"
#include "tests/support/pdf/GeneratedPdf.h"

namespace library {
namespace {

using namespace std::chrono_literals;
using testing::bodyTextBook;
using testing::deepPageTreeBook;
using testing::longOutlineBook;
using testing::pageCountLieBook;
using testing::sharedPageTreeBook;

// The program run as the reader runs it. Its word, or "(killed)" / "(exit n)" when it said none.
std::string programAnswer(const QByteArray& bytes) {
    QProcess program;
    // No arguments are passed, so the answer comes from the limits the program applies by itself,
    // without those the guard would add.
    program.start(BookCheckProgram::standard().program, {});
    // The length goes first as a decimal line and the bytes follow it, so an empty book is sent as
    // "0" and a line end with nothing after.
    program.write(QByteArray::number(bytes.size()) + '\n');
    program.write(bytes);
    // Marks the end of input once the queued bytes are written; a program reading to the end would
    // otherwise wait for more.
    program.closeWriteChannel();
    // The wait also returns false when the program could not be started, so "(killed)" covers a
    // missing program as well as a crash or 60 seconds without an end.
    if (!program.waitForFinished(60000) || program.exitStatus() != QProcess::NormalExit) {
        return "(killed)";
    }
    // A failing exit hides any word already printed, so a case can only match when the program
    // also ends with code 0.
    if (program.exitCode() != 0) {
        return "(exit " + std::to_string(program.exitCode()) + ")";
    }
    return program.readAll().trimmed().toStdString();
}

// The verdict through the parent's guard, and how often a 10 ms timer of the caller's thread
// fired meanwhile.
struct Verdict {
    // Empty until the callback runs, which keeps "no verdict yet" apart from BookFault::None, the
    // verdict on a good book.
    std::optional<BookFault> fault;
    int ticks = 0;
};
Verdict checked(const BookCheckProgram& program, const QByteArray& bytes) {
    Verdict verdict;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&verdict] { ++verdict.ticks; });
    ticker.start(10);
    // The check holds a view of the caller's bytes and a reference to the verdict. Both outlive
    // it: the check is declared last and so destroyed first.
    const BookCheck check(program, std::string_view(bytes.constData(), bytes.size()),
                          [&verdict](BookFault fault) { verdict.fault = fault; });
    // If no verdict comes within 60 seconds the fault stays empty, and an empty optional equals no
    // BookFault, so the caller's expectation fails.
    testing::waitUntil([&verdict] { return verdict.fault.has_value(); }, 60s);
    return verdict;
}

// The bytes rewritten by qpdf with these arguments.
QByteArray throughQpdf(const QByteArray& bytes, const QStringList& arguments) {
    // The folder and both files are removed on return, so the result has to be read into memory
    // before then.
    QTemporaryDir dir;
    QFile in(dir.filePath(QStringLiteral("in.pdf")));
    EXPECT_TRUE(in.open(QIODevice::WriteOnly));
    in.write(bytes);
    // Closing flushes what is still buffered; qpdf, a separate process, could otherwise read a
    // shortened file.
    in.close();
    const QString out = dir.filePath(QStringLiteral("out.pdf"));
    QProcess qpdf;
    // Options come before the two file names. An encryption group must therefore end with its own
    // "--", or qpdf would take the names as part of it.
    qpdf.start(QStringLiteral("qpdf"), QStringList(arguments) << in.fileName() << out);
    EXPECT_TRUE(qpdf.waitForFinished(60000)) << "qpdf (Debian package qpdf) did not run";
    QFile file(out);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

QByteArray userPasswordBook() {
    // After --encrypt come the user password, the owner password and the key length in bits. The
    // user password is not empty, so the book cannot be opened without one.
    return throughQpdf(bodyTextBook({.pages = 1}),
                       {QStringLiteral("--encrypt"), QStringLiteral("baca"),
                        QStringLiteral("pemilik"), QStringLiteral("256"), QStringLiteral("--")});
}

// The objects packed in compressed object streams, as most books since PDF 1.5 have them.
QByteArray inObjectStreams(const QByteArray& bytes) {
    return throughQpdf(bytes, {QStringLiteral("--object-streams=generate")});
}

struct BookCase {
    const char* name;
    QByteArray bytes;
    const char* word;
};

TEST(BookCheckProgram, RefusesHostileBooksOfItsOwnAccordAndPassesOrdinaryOnes) {
    // Limits are tested from both sides: an outline 64 deep passes and one 65 deep does not. The
    // shared tree's arguments are kids a node and levels, so (10, 6) gives 10^6 = 1,000,000 pages
    // from few objects and (10, 1) gives ten.
    const BookCase cases[] = {
        {"a page tree 1,025 deep", deepPageTreeBook(1025), "damaged"},
        {"a page tree 100,000 deep", deepPageTreeBook(100000), "damaged"},
        {"a million pages from one shared node a level", sharedPageTreeBook(10, 6), "damaged"},
        {"a root claiming a million pages", pageCountLieBook(1000000), "damaged"},
        {"a root claiming two pages for one", pageCountLieBook(2), "damaged"},
        {"an outline of 1,000,000 entries", longOutlineBook(1000000), "damaged"},
        {"a page tree 1,025 deep in object streams", inObjectStreams(deepPageTreeBook(1025)),
         "damaged"},
        {"a million pages in object streams", inObjectStreams(sharedPageTreeBook(10, 6)),
         "damaged"},
        {"an outline of 100,000 entries in object streams",
         inObjectStreams(longOutlineBook(100000)), "damaged"},
        {"a book written by Qt", bodyTextBook({.pages = 3}), "ok"},
        {"a book in object streams", inObjectStreams(bodyTextBook({.pages = 3})), "ok"},
        {"an outline of 1,000 entries in object streams", inObjectStreams(longOutlineBook(1000)),
         "ok"},
        {"a page tree 200 deep", deepPageTreeBook(200), "ok"},
        {"ten pages from shared nodes", sharedPageTreeBook(10, 1), "ok"},
        {"an outline of 10,000 entries", longOutlineBook(10000), "ok"},
        {"nothing", QByteArray(), "empty"},
        {"a web page", QByteArray("<html>not a book</html>"), "not-pdf"},
        {"an outline 65 deep", testing::deepOutlineBook(65), "damaged"},
        {"an outline 64 deep", testing::deepOutlineBook(64), "ok"},
        {"a page in a stream inflating to 100 MB", testing::inflatingBook(100 << 20), "ok"},
        {"a PDF cut short", bodyTextBook({.pages = 2}).left(700), "damaged"},
        {"a user password", userPasswordBook(), "password"},
    };
    for (const BookCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(programAnswer(c.bytes), c.word);
    }
}

TEST(BookCheckProgram, IsStoppedByItsAddressSpaceLimit) {
    // 100 << 20 is 104,857,600 bytes once inflated, more than the 64 MB allowed first and well
    // within the 1024 MB allowed second. The same book serves both runs, so only the limit can
    // change the verdict.
    const QByteArray book = testing::inflatingBook(100 << 20);
    BookCheckProgram limited = BookCheckProgram::standard();
    limited.arguments = {QStringLiteral("--memory-mb"), QStringLiteral("64")};
    EXPECT_EQ(checked(limited, book).fault, BookFault::Damaged);
    limited.arguments = {QStringLiteral("--memory-mb"), QStringLiteral("1024")};
    EXPECT_EQ(checked(limited, book).fault, BookFault::None);
}

TEST(BookCheck, GivesTheProgramsVerdictWhileTheCallersEventLoopRuns) {
    const Verdict ordinary = checked(BookCheckProgram::standard(), bodyTextBook({.pages = 2}));
    EXPECT_EQ(ordinary.fault, BookFault::None);
    const Verdict hostile = checked(BookCheckProgram::standard(), deepPageTreeBook(1025));
    EXPECT_EQ(hostile.fault, BookFault::Damaged);
    const Verdict locked = checked(BookCheckProgram::standard(), userPasswordBook());
    EXPECT_EQ(locked.fault, BookFault::Password);
}

TEST(BookCheck, AProgramThatHangsCrashesFloodsOrIsMissingMeansADamagedBook) {
    const QByteArray book = bodyTextBook({.pages = 1});
    struct Case {
        const char* name;
        BookCheckProgram program;
    };
    // The one-hour limits lie far beyond the 60 seconds that checked() waits, so a verdict that
    // needed the time limit would come too late and fail the case. The first case must stay the
    // hanging one, as it is run again by index below.
    const Case cases[] = {
        // Killed at its time limit, the caller's loop served meanwhile.
        {"hangs", {QStringLiteral("sleep"), {QStringLiteral("30")}, 300ms}},
        // The time limit far off: these end on their own account.
        {"crashes",
         {QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("kill -SEGV $$")}, 1h}},
        {"floods", {QStringLiteral("yes"), {}, 1h}},
        {"says ok and fails",
         {QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo ok; exit 3")}, 1h}},
        {"is missing", {QStringLiteral("/nonexistent/book-file-check"), {}, 1h}},
        {"is not installed", {QString(), {}, 1h}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Verdict verdict = checked(c.program, book);
        EXPECT_EQ(verdict.fault, BookFault::Damaged);
    }
    const Verdict hung = checked(cases[0].program, book);
    // In 300 ms a 10 ms timer can fire about 30 times. Asking for more than 5 leaves room for a
    // busy machine, while a guard that blocked the caller's thread would give almost none.
    EXPECT_GT(hung.ticks, 5);
}

TEST(BookStructureReaders, StayWithinTheirLimitsOnHostileBooks) {
    // These readers run inside the test process with no guard around them, so their own limits
    // must stop them. A page tree beyond the limits yields no pages at all, not a partial count.
    EXPECT_EQ(PageBoxes(deepPageTreeBook(100000)).pageCount(), 0);
    EXPECT_EQ(PageBoxes(sharedPageTreeBook(10, 6)).pageCount(), 0);
    EXPECT_EQ(PageBoxes(deepPageTreeBook(200)).pageCount(), 1);
    // An outline too long is cut at the limit and what was read is kept, although the check
    // program calls the same book damaged.
    EXPECT_EQ(BookOutline::read(longOutlineBook(1000000)).size(), BookLimits::outlineEntries);
    EXPECT_EQ(BookOutline::read(longOutlineBook(1000)).size(), 1000);
}

}  // namespace
}  // namespace library
