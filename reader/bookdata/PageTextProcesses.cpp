#include "reader/bookdata/PageTextProcesses.h"

#include <QMetaObject>
#include <QObject>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <utility>

#include "reader/bookdata/PageTexts.h"

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

// A sanitizer's shadow memory takes terabytes of address space: an instrumented process
// under an address-space limit does not start.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LIBRARY_INSTRUMENTED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define LIBRARY_INSTRUMENTED 1
#endif
#endif

namespace library {
namespace {

constexpr int kPagesAskedAhead = 2;  // so a process never waits for its next page
constexpr int kMostProcesses = 4;
constexpr int kEndWait = 2000;  // ms
constexpr int kMostEndsBeforeOpening = 3;
// The longest line the reader writes ("pages <count>", "<page> <size>").
constexpr qsizetype kMostLineBytes = 64;

struct Worker {
    QProcess process;
    QTimer deadline;  // the page asked first, else the end once nothing is left to ask
    QByteArray received;
    std::deque<int> asked;  // pages asked for and not answered, oldest first
    bool opened = false;
    bool killed = false;  // past a limit, or not our reader's output: what it writes is dropped
    bool ended = false;
};

qint64 addressSpaceFor(const PageTextLimits& limits, qsizetype bookBytes) {
#ifdef LIBRARY_INSTRUMENTED
    (void)limits;
    (void)bookBytes;
    return 0;
#else
    return limits.addressSpace > 0 ? limits.addressSpace + 2 * qint64{bookBytes} : 0;
#endif
}

class Conductor final : public QObject {
public:
    Conductor(PageTextReader reader, QByteArray bytes, PageTexts& texts)
        : program_(std::move(reader.program)),
          limits_(reader.limits),
          addressSpace_(addressSpaceFor(limits_, bytes.size())),
          bytes_(std::move(bytes)),
          texts_(texts) {}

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
#ifdef Q_OS_UNIX
        if (addressSpace_ > 0) {
            // In the child, before the program runs: only a system call.
            process.setChildProcessModifier([limit = static_cast<rlim_t>(addressSpace_)] {
                const rlimit space{limit, limit};
                (void)setrlimit(RLIMIT_AS, &space);
            });
        }
#endif
        worker.deadline.setSingleShot(true);
        worker.deadline.setInterval(limits_.pageTime);
        connect(&worker.deadline, &QTimer::timeout, this, [&worker] { kill(worker); });
        connect(&process, &QProcess::readyReadStandardOutput, this,
                [this, &worker] { received(worker); });
        connect(&process, &QProcess::finished, this, [this, &worker] { ended(worker); });
        connect(&process, &QProcess::errorOccurred, this,
                [this, &worker](QProcess::ProcessError error) {
                    if (error == QProcess::FailedToStart) {
                        ended(worker);
                    }
                });
        worker.deadline.start();
        process.start(program_, {}, QIODevice::ReadWrite);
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

    // Ends the process; it counts as gone on the page it has.
    static void kill(Worker& worker) {
        worker.killed = true;
        worker.received.clear();
        worker.received.squeeze();
        worker.deadline.stop();
        worker.process.kill();
    }

    void received(Worker& worker) {
        if (worker.killed) {
            (void)worker.process.readAllStandardOutput();
            return;
        }
        worker.received += worker.process.readAllStandardOutput();
        while (true) {
            const qsizetype lineEnd = worker.received.indexOf('\n');
            if (lineEnd < 0) {
                if (worker.received.size() > kMostLineBytes) {
                    kill(worker);  // a line that never ends
                }
                return;
            }
            const QByteArray line = worker.received.left(lineEnd);
            if (!worker.opened) {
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
            if (size < 0 || size > limits_.pageBytes || worker.asked.empty()) {
                kill(worker);  // not our reader's output, or too much: its pages go to another
                return;
            }
            if (worker.received.size() < lineEnd + 1 + size) {
                return;  // the rest of the text is still on its way
            }
            const int page = worker.asked.front();
            worker.asked.pop_front();
            texts_.store(page, QString::fromUtf8(worker.received.mid(lineEnd + 1, size)));
            worker.received.remove(0, lineEnd + 1 + size);
            worker.deadline.start();  // the next page's time, or the end's
            askMore(worker);
        }
    }

    void ended(Worker& worker) {
        if (worker.ended) {
            return;
        }
        received(worker);  // what it wrote before it ended
        if (failed_) {
            return;
        }
        worker.ended = true;
        worker.deadline.stop();
        if (!worker.opened) {
            // Gone before it said whether it could open the document (it said so when it could
            // not): killed, or the program would not start. Its pages go to the next one, a few
            // times over.
            if (++endsBeforeOpening_ >= kMostEndsBeforeOpening) {
                failAll();
                return;
            }
        } else if (!worker.asked.empty() && ++endsOnPage_[worker.asked.front()] >= 2) {
            // Twice gone on the same page: one its library cannot read, given up on.
            texts_.skip(worker.asked.front());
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
        for (Worker& worker : workers_) {
            worker.ended = true;
            worker.deadline.stop();
            worker.process.disconnect();
            worker.process.kill();
        }
        texts_.fail("Teks buku tidak dapat dibaca");
    }

    const QString program_;
    const PageTextLimits limits_;
    const qint64 addressSpace_;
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
    Thread(PageTextReader reader, QByteArray bytes, PageTexts& texts)
        : reader_(std::move(reader)), bytes_(std::move(bytes)), texts_(texts) {}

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
        Conductor conductor(reader_, bytes_, texts_);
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
    const PageTextReader reader_;
    const QByteArray bytes_;
    PageTexts& texts_;
    std::mutex mutex_;
    Conductor* conductor_ = nullptr;
};

PageTextProcesses::PageTextProcesses(PageTextReader reader, QByteArray bytes, PageTexts& texts)
    : thread_(std::make_unique<Thread>(std::move(reader), std::move(bytes), texts)) {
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
