/*
 * Reads page texts by driving at most four child processes of one program, each given the whole
 * document on standard input and then page numbers, and answering on standard output. A thread of
 * its own runs the event loop in which the Conductor lives, so the workers' state is touched on
 * that thread alone and hurry reaches it through a queued call. Pages come from takePageToRead and
 * end in store, or in giveBack when a process goes before answering. balance starts processes,
 * askMore keeps each supplied, received takes answers apart, and ended clears up and has balance
 * run again.
 */
#include "reader/bookdata/PageTextProcesses.h"

#include <QMetaObject>
#include <QObject>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <utility>

#include "reader/bookdata/PageTexts.h"

namespace library {
namespace {

constexpr int kPagesAskedAhead = 2;  // so a process never waits for its next page
constexpr int kMostProcesses = 4;
constexpr int kEndWait = 2000;  // ms
constexpr int kMostEndsBeforeOpening = 3;

// One child process and its side of the conversation. Answers are matched to pages by order alone,
// so `asked` must follow exactly the order in which the numbers were written.
struct Worker {
    QProcess process;
    QByteArray received;
    std::deque<int> asked;  // pages asked for and not answered, oldest first
    bool opened = false;
    bool ended = false;
};

class Conductor final : public QObject {
public:
    Conductor(QString program, QByteArray bytes, PageTexts& texts)
        : program_(std::move(program)), bytes_(std::move(bytes)), texts_(texts) {}

    ~Conductor() override {
        for (Worker& worker : workers_) {
            // Disconnected before the kill, so that ended does not run and queue work on a
            // conductor being destroyed.
            worker.process.disconnect();
            worker.process.kill();
            worker.process.waitForFinished(kEndWait);
        }
    }

    Conductor(const Conductor&) = delete;
    Conductor& operator=(const Conductor&) = delete;

    void balance() {
        if (failed_) {
            return;
        }
        // One process until prefer has been called, then one per core within 2 to 4: a single core
        // gives 2, sixteen give 4.
        const int wanted =
            texts_.hurried() ? std::clamp(QThread::idealThreadCount(), 2, kMostProcesses) : 1;
        while (running() < wanted) {
            // Taken before starting, so that no process is launched without a page to read.
            const int page = texts_.takePageToRead();
            if (page < 0) {
                return;
            }
            start(page);
        }
    }

private:
    int running() const {
        return static_cast<int>(std::count_if(workers_.begin(), workers_.end(),
                                              [](const Worker& worker) { return !worker.ended; }));
    }

    void start(int firstPage) {
        Worker& worker = workers_.emplace_back();
        worker.asked.push_back(firstPage);
        QProcess& process = worker.process;
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.setStandardErrorFile(QProcess::nullDevice());
        connect(&process, &QProcess::readyReadStandardOutput, this,
                [this, &worker] { received(worker); });
        connect(&process, &QProcess::finished, this, [this, &worker] { ended(worker); });
        // A program that could not be started emits no finished signal, so its end is reported
        // from here.
        connect(&process, &QProcess::errorOccurred, this,
                [this, &worker](QProcess::ProcessError error) {
                    if (error == QProcess::FailedToStart) {
                        ended(worker);
                    }
                });
        process.start(program_, {}, QIODevice::ReadWrite);
        // The request is the byte count on a line, that many raw bytes, then one page number per
        // line. QProcess buffers the writes and sends them from the event loop, so a large
        // document does not block here.
        process.write(QByteArray::number(bytes_.size()) + '\n');
        process.write(bytes_);
        process.write(QByteArray::number(firstPage) + '\n');
        askMore(worker);
    }

    void askMore(Worker& worker) {
        while (!worker.ended && static_cast<int>(worker.asked.size()) < kPagesAskedAhead) {
            const int page = texts_.takePageToRead();
            if (page < 0) {
                break;
            }
            worker.asked.push_back(page);
            worker.process.write(QByteArray::number(page) + '\n');
        }
        // While an answer is outstanding the channel stays open, so that pages given back
        // meanwhile can still be asked for afterwards.
        if (worker.asked.empty()) {
            worker.process.closeWriteChannel();  // nothing left: it ends
        }
    }

    void received(Worker& worker) {
        // Output comes in arbitrary pieces, so it is gathered and only whole messages are taken
        // off the front. What is incomplete waits for the next signal.
        worker.received += worker.process.readAllStandardOutput();
        while (true) {
            const qsizetype lineEnd = worker.received.indexOf('\n');
            if (lineEnd < 0) {
                return;
            }
            const QByteArray line = worker.received.left(lineEnd);
            if (!worker.opened) {
                // Each process gets the same bytes, so a document that one cannot open is given up
                // for all of them.
                if (!line.startsWith("pages ")) {
                    failAll();
                    return;
                }
                worker.opened = true;
                endsBeforeOpening_ = 0;  // counted in a row: the document opens
                worker.received.remove(0, lineEnd + 1);
                continue;
            }
            const QList<QByteArray> fields = line.split(' ');
            const qsizetype size = fields.size() == 2 ? fields[1].toLongLong() : -1;
            if (size < 0 || worker.asked.empty()) {
                worker.process.kill();  // not our reader's output: its pages go to another
                return;
            }
            // The header's second field counts the bytes after its newline: header "x 5" has
            // lineEnd 3, so the whole message is 3 + 1 + 5 = 9 bytes. The cut is made in bytes,
            // before the UTF-8 is decoded.
            if (worker.received.size() < lineEnd + 1 + size) {
                return;  // the rest of the text is still on its way
            }
            const int page = worker.asked.front();
            worker.asked.pop_front();
            texts_.store(page, QString::fromUtf8(worker.received.mid(lineEnd + 1, size)));
            worker.received.remove(0, lineEnd + 1 + size);
            askMore(worker);
        }
    }

    void ended(Worker& worker) {
        if (worker.ended) {
            return;
        }
        // Must come before the pages are given back: answers still in the pipe take theirs out of
        // `asked`, and pages that askMore adds during this call are returned below with the rest.
        // It can also end in failAll, which leaves nothing to do here.
        received(worker);  // what it wrote before it ended
        if (failed_) {
            return;
        }
        worker.ended = true;
        if (!worker.opened) {
            // Gone before it said whether it could open the document (it said so when it could
            // not): killed, or the program would not start. Its pages go to the next one, a few
            // times over.
            if (++endsBeforeOpening_ >= kMostEndsBeforeOpening) {
                failAll();
                return;
            }
        } else if (!worker.asked.empty() && ++endsOnPage_[worker.asked.front()] >= 2) {
            // Twice gone on the same page: one its library cannot read, left empty.
            texts_.store(worker.asked.front(), QString());
            // Taken out so that the loop below does not give back a page already stored. Only the
            // front page is counted against, since the one behind it was still waiting its turn.
            worker.asked.pop_front();
        }
        for (const int page : worker.asked) {
            texts_.giveBack(page);
        }
        worker.asked.clear();
        // Gone once its signal has returned.
        QMetaObject::invokeMethod(
            this,
            [this, process = &worker.process] {
                // Removed first, so that balance, which may start a replacement for the returned
                // pages, works on the remaining workers.
                workers_.remove_if([process](const Worker& w) { return &w.process == process; });
                balance();
            },
            Qt::QueuedConnection);
    }

    void failAll() {
        if (failed_) {
            return;
        }
        failed_ = true;
        // Marked and killed but not erased: this runs inside a signal of one of these processes,
        // which must outlive the call.
        for (Worker& worker : workers_) {
            worker.ended = true;
            worker.process.disconnect();
            worker.process.kill();
        }
        texts_.fail("Teks buku tidak dapat dibaca");
    }

    const QString program_;
    const QByteArray bytes_;
    PageTexts& texts_;
    std::list<Worker> workers_;  // stable addresses for the connections
    bool failed_ = false;
    int endsBeforeOpening_ = 0;
    std::map<int, int> endsOnPage_;  // page -> processes gone while reading it
};

}  // namespace

class PageTextProcesses::Thread final : public QThread {
public:
    Thread(QString program, QByteArray bytes, PageTexts& texts)
        : program_(std::move(program)), bytes_(std::move(bytes)), texts_(texts) {}

    void hurry() {
        // run clears the pointer under this same lock before the conductor is destroyed, so it
        // cannot go away while the call is posted. A hurry that comes before the pointer is set is
        // not lost, since run calls balance after setting it.
        const std::lock_guard lock(mutex_);
        if (conductor_ != nullptr) {
            QMetaObject::invokeMethod(
                conductor_, [c = conductor_] { c->balance(); }, Qt::QueuedConnection);
        }
    }

protected:
    void run() override {
        // Created here and not in the constructor, so that the conductor and its processes belong
        // to this thread and its event loop.
        Conductor conductor(program_, bytes_, texts_);
        {
            const std::lock_guard lock(mutex_);
            conductor_ = &conductor;
        }
        conductor.balance();
        exec();
        const std::lock_guard lock(mutex_);
        conductor_ = nullptr;
    }

private:
    const QString program_;
    const QByteArray bytes_;
    PageTexts& texts_;
    std::mutex mutex_;
    Conductor* conductor_ = nullptr;
};

PageTextProcesses::PageTextProcesses(QString program, QByteArray bytes, PageTexts& texts)
    : thread_(std::make_unique<Thread>(std::move(program), std::move(bytes), texts)) {
    thread_->start();
}

PageTextProcesses::~PageTextProcesses() {
    // quit ends exec, and wait lasts until run has destroyed the conductor and with it the
    // processes. After that nothing calls into PageTexts from this thread.
    thread_->quit();
    thread_->wait();
}

void PageTextProcesses::hurry() {
    thread_->hurry();
}

}  // namespace library
