#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

#include "reader/bookdata/PageTextLimits.h"

namespace library {

class PageTexts;

// Runs the page-text-reader processes of one book from a thread of its own: hands each process
// the document and, two at a time, the pages PageTexts gives out, and stores what comes back.
// A process that ends in the middle of a page hands its pages to the next one; a page two
// processes ended on is given up on (one its library cannot read). One that cannot open the
// document fails the texts, and so do three in a row gone before opening it. A process past its
// limits (a page's time, a page's size) is killed: one more that ended on its page.
class PageTextProcesses {
public:
    PageTextProcesses(PageTextReader reader, QByteArray bytes, PageTexts& texts);
    // Ends the processes and the thread.
    ~PageTextProcesses();
    PageTextProcesses(const PageTextProcesses&) = delete;
    PageTextProcesses& operator=(const PageTextProcesses&) = delete;

    // From any thread: PageTexts was asked to hurry, so one process a core reads.
    void hurry();

private:
    class Thread;
    std::unique_ptr<Thread> thread_;
};

}  // namespace library
