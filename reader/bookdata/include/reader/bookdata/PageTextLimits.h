#pragma once

#include <QString>
#include <QtGlobal>
#include <chrono>

namespace library {

// What one page-text-reader process may take. A process past a limit is killed and counts as
// one that ended on its page. The book is untrusted: a page can hang the PDF library, or give
// an endless text. A real page of 20 MB of text came back in 220 ms, so the limits leave room.
struct PageTextLimits {
    // From a page being asked to its whole text having come back; the first page's time
    // includes handing over and opening the document.
    std::chrono::milliseconds pageTime{30'000};
    // One page's text in UTF-8; it also bounds what is kept of a process's output.
    qsizetype pageBytes = qsizetype{64} << 20;
    // The address space a process may map, beyond twice the book's bytes; 0 for no limit.
    qint64 addressSpace = qint64{4} << 30;
};

// The program that reads the page texts (empty: read in this process, without limits) and the
// limits its processes keep.
struct PageTextReader {
    QString program;
    PageTextLimits limits;
};

}  // namespace library
