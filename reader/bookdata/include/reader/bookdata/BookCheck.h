#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <string_view>

#include "reader/bookdata/BookStructure.h"

namespace library {

// The program that checks a book's file, and how long it may take before it is killed.
struct BookCheckProgram {
    QString program;
    QStringList arguments;
    std::chrono::milliseconds timeLimit{std::chrono::seconds(20)};

    // book-file-check, beside the client or in the installed helper folder.
    static BookCheckProgram standard();
};

// One book's file checked in a child process, on the thread that made it (an event loop runs
// there; nothing blocks). `done` runs once, later, with the fault found: Damaged when the
// program could not start, crashed, said more than its word, or ran past its time limit.
class BookCheck {
public:
    BookCheck(const BookCheckProgram& program, std::string_view bytes,
              std::function<void(BookFault)> done);
    // Kills a check still running; `done` does not run then.
    ~BookCheck();
    BookCheck(const BookCheck&) = delete;
    BookCheck& operator=(const BookCheck&) = delete;

private:
    void finish(BookFault fault);

    std::function<void(BookFault)> done_;
    // Destroyed later than this object when a signal of theirs is what ends the check.
    std::unique_ptr<QProcess, void (*)(QProcess*)> process_;
    std::unique_ptr<QTimer, void (*)(QTimer*)> killTimer_;
};

}  // namespace library
