/*
 * Runs the separate book check program on a book held in memory and hands one BookFault to a
 * callback. The constructor starts the program and queues the book on its standard input. From
 * there Qt signals drive everything, so an event loop has to run. Too much output, an exit, a
 * failed start and the time-out each lead to finish(), where the first to arrive gives the answer.
 */
#include "reader/bookdata/BookCheck.h"

#include <QFileInfo>
#include <utility>

#include "service/HelperPrograms.h"

namespace library {

namespace {

// "damaged\n" is the longest word: more is a program gone wrong.
constexpr qint64 kLongestAnswer = 64;

// Disconnected before the kill, so that the finished signal cannot call into a BookCheck being
// destroyed. deleteLater, because the callback may destroy the check from inside a signal of this
// very process.
void endProcess(QProcess* process) {
    process->disconnect();
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(1000);  // SIGKILL: ends at once
    }
    process->deleteLater();
}

// deleteLater here too: on a time-out the check may be destroyed inside the timer's own signal.
void endTimer(QTimer* timer) {
    timer->stop();
    timer->deleteLater();
}

// Empty when no program is found, which the constructor turns into Damaged.
QString findCheckProgram() {
    if (QString found = findHelperProgram(QStringLiteral("book-file-check")); !found.isEmpty()) {
        return found;
    }
#ifdef LIBRARY_BOOK_FILE_CHECK_IN_BUILD
    // Tests and benchmarks run from other folders of the build.
    const QFileInfo inBuild(QStringLiteral(LIBRARY_BOOK_FILE_CHECK_IN_BUILD));
    if (inBuild.isFile() && inBuild.isExecutable()) {
        return inBuild.absoluteFilePath();
    }
#endif
    return {};
}

}  // namespace

BookCheckProgram BookCheckProgram::standard() {
    return {findCheckProgram(), {}, std::chrono::seconds(20)};
}

BookCheck::BookCheck(const BookCheckProgram& program, std::string_view bytes,
                     std::function<void(BookFault)> done)
    : done_(std::move(done)), process_(new QProcess, endProcess), killTimer_(new QTimer, endTimer) {
    QProcess& process = *process_;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &process, [this] {
        // Exactly 64 waiting bytes still pass, 65 do not. Nothing is read here, so the word stays
        // buffered until the exit.
        if (process_->bytesAvailable() > kLongestAnswer) {
            finish(BookFault::Damaged);
        }
    });
    QObject::connect(
        &process, &QProcess::finished, &process, [this](int exitCode, QProcess::ExitStatus status) {
            // A program ended by its memory or CPU limit lands here, whatever it had written.
            if (status != QProcess::NormalExit || exitCode != 0) {
                finish(BookFault::Damaged);
                return;
            }
            const QByteArray word = process_->readLine(kLongestAnswer).trimmed();
            finish(bookFaultOfWord(
                std::string_view(word.constData(), static_cast<std::size_t>(word.size()))));
        });
    QObject::connect(&process, &QProcess::errorOccurred, &process,
                     [this](QProcess::ProcessError error) {
                         // A program that never started emits no finished signal, so this is the
                         // only prompt report of it.
                         if (error == QProcess::FailedToStart) {
                             finish(BookFault::Damaged);
                         }
                     });
    killTimer_->setSingleShot(true);
    QObject::connect(killTimer_.get(), &QTimer::timeout, killTimer_.get(),
                     [this] { finish(BookFault::Damaged); });
    killTimer_->start(program.timeLimit);
    if (program.program.isEmpty()) {
        // No check program installed: no book is opened unchecked. Told on the next turn of the
        // event loop, as a check that ran.
        killTimer_->start(0);
        return;
    }
    process.start(program.program, program.arguments);
    // The program reads the size line first, then exactly that many bytes: a 3-byte book goes out
    // as "3", a newline and the 3 bytes.
    const QByteArray size = QByteArray::number(static_cast<qulonglong>(bytes.size())) + '\n';
    process.write(size);
    process.write(bytes.data(), static_cast<qint64>(bytes.size()));
    process.closeWriteChannel();
}

BookCheck::~BookCheck() = default;

// An empty done_ means the answer was already given.
void BookCheck::finish(BookFault fault) {
    if (!done_) {
        return;
    }
    killTimer_->stop();
    process_->disconnect();
    if (process_->state() != QProcess::NotRunning) {
        process_->kill();
    }
    // The caller may end this check from `done`: nothing of it is touched after.
    const auto done = std::exchange(done_, nullptr);
    done(fault);
}

}  // namespace library
