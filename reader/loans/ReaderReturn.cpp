// Reading activity and returning: the two timers of every open book, the read-status report,
// the automatic return after idling, the manual return, and the returns at logout.
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <memory>

#include "reader/loans/Reader.h"
#include "reader/loans/ReaderAnnotations.h"
#include "reader/loans/ReaderHost.h"
#include "reader/pageview/PdfView.h"
#include "service/BoxGate.h"
#include "service/Dialogs.h"
#include "service/FoliraLib.h"

namespace library {

void Reader::TimerTick(QTimer* timer) {
    const QString name = timer->objectName();
    const qsizetype separator = name.indexOf(QLatin1Char('_'));
    const std::string tabName = name.left(separator).toStdString();
    const QString role = name.mid(separator + 1);
    const auto found = TabSettings_.find(tabName);
    if (found == TabSettings_.end()) {
        timer->stop();
        return;
    }
    TReaderSettings& settings = found->second;
    if (role == QLatin1String("TimerIdle")) {
        if (tickIdle(settings, limits_) == TickOutcome::BecameIdle) {
            timer->stop();
        }
        return;
    }
    if (tickChecking(settings, limits_) != TickOutcome::ReportDue) {
        return;
    }
    timer->stop();
    // RequestReadStatus: the status is taken now; the record stays on the main thread.
    const std::string idBaca = settings.IdBaca;
    const int status = settings.ReadStatus;
    auto task = BackgroundTask::create(
        "Update",
        [this](TaskContext& context) {
            (void)host_.service().UpdateReadStatusRequest(context.parameters().text("id_baca"),
                                                          context.parameters().text("status"));
        },
        host_.taskOwner());
    task->setParameter("id_baca", idBaca)
        .setParameter("key", tabName)
        .setParameter("status", std::to_string(status));
    task->onCompleted([this, tabName, idBaca, status](const BackgroundTask&) {
        // An automatic return waits for the box open (the return question, say).
        host_.boxGate().whenClosed([this, tabName, idBaca, status] {
            RequestReadStatusTerminated(tabName, idBaca, status);
        });
    });
    settings.TimerTask = task;
    task->run();
}

void Reader::RequestReadStatusTerminated(const std::string& tabName, const std::string& idBaca,
                                         int reportedStatus) {
    if (host_.isClosing()) {
        return;
    }
    try {
        const auto found = TabSettings_.find(tabName);
        // The book was returned meanwhile (and the tab perhaps reused): the report is detached.
        if (found == TabSettings_.end() || found->second.IdBaca != idBaca) {
            return;
        }
        TReaderSettings& settings = found->second;
        settings.TimerTask.reset();
        // The book went idle while a report of reading was under way: the service hears of the
        // idle book from the next report, and the return follows that one.
        if (settings.ReadStatus != 0 || reportedStatus != 0) {
            if (settings.TimerChecking) {
                settings.TimerChecking->start();
            }
            return;
        }
        automaticReturn(tabName);
    } catch (const std::exception& failure) {
        host_.dialogs().error(std::string("Error Exception #1578 ") + failure.what());
    }
}

void Reader::automaticReturn(const std::string& tabName) {
    if (!TabSettings_.contains(tabName)) {
        return;
    }
    // Returned exactly as by hand: the page, the annotations and the copied texts go too.
    returnBook(tabName);
    host_.dialogs().information(kAutoReturnText);
}

void Reader::btnReturnClick() {
    const auto found = TabSettings_.find(activeTabName());
    if (activeView() == nullptr || found == TabSettings_.end()) {
        return;
    }
    const std::string idBaca = found->second.IdBaca;
    // While the box is open, an automatic return of this book waits for it (the box gate).
    const bool confirmed = host_.dialogs().confirm(ConfirmButtons::YesNo, kReturnQuestion);
    // Looked up again: the book may have gone while the box was open (a logout).
    const TDetailBook* const book = bookWithLoan(idBaca);
    if (!confirmed || book == nullptr || book->TabSheet == nullptr) {
        return;
    }
    returnBook(book->TabSheet->objectName().toStdString());
}

void Reader::returnBook(const std::string& tabName, bool hurried) {
    const auto found = TabSettings_.find(tabName);
    if (found == TabSettings_.end()) {
        return;
    }
    QWidget* const tab = host_.pageControl()->findChild<QWidget*>(QString::fromStdString(tabName));
    TDetailBook* const book = bookInTab(tab);
    if (tab == nullptr || book == nullptr) {
        return;
    }
    const std::string idBaca = found->second.IdBaca;
    // A note still being written goes into the document before it is sent.
    annotations_->tools().commitOpenNote(idBaca);
    TReaderSettings& settings = found->second;
    if (settings.TimerIdle) {
        settings.TimerIdle->stop();
    }
    if (settings.TimerChecking) {
        settings.TimerChecking->stop();
    }
    PdfView* const view = tab->findChild<PdfView*>(QString(), Qt::FindDirectChildrenOnly);
    const int pageIndex = view == nullptr ? book->page_index : view->pageIndex();
    recordLoan(idBaca, Durability::Now);
    if (view != nullptr) {
        view->closeDocument();
        delete view;  // its timers go with it
    }

    auto [job, journal] = takeLoan(*book);
    job.entry.page_index = pageIndex;
    // A report in flight is detached: its completion finds no record of this loan.
    settings.TimerTask.reset();
    startReturnTask(std::move(job), std::move(journal), hurried);

    OpenBooks_.erase(book->id);
    TabSettings_.erase(found);
    host_.pageControl()->setTabVisible(host_.pageControl()->indexOf(tab), false);
    // The tab in front now, or none when hiding this one left the same index current.
    PageControl1Change();
}

std::pair<ReturnJob, std::shared_ptr<ReadingJournal>> Reader::takeLoan(const TDetailBook& book) {
    ReturnJob job;
    std::shared_ptr<ReadingJournal> journal;
    if (const auto loan = openLoans_.find(book.id_baca); loan != openLoans_.end()) {
        job.identity = loan->second.identity;
        job.entry = loan->second.entry;
        journal = loan->second.journal;
        openLoans_.erase(loan);
    } else {
        job.identity = host_.service().user().get();
        job.entry.id_baca = book.id_baca;
        job.entry.id_konten = book.id;
        job.entry.judul = book.judul;
        job.entry.page_index = book.page_index;
        job.entry.file_anotasi = book.file_anotasi;
    }
    return {std::move(job), std::move(journal)};
}

void Reader::startReturnTask(ReturnJob job, std::shared_ptr<ReadingJournal> journal, bool hurried,
                             std::function<void(const ReturnOutcome&)> whenDone) {
    const std::string idBaca = job.entry.id_baca;
    const std::string id_konten = job.entry.id_konten;
    const std::string judul = job.entry.judul;
    const std::string memberId = job.identity.UserId;
    if (journal) {
        journal->put(job.entry, Durability::Now);
    }
    auto hurry = std::make_shared<std::atomic<bool>>(hurried);
    auto outcome = std::make_shared<ReturnOutcome>();
    auto task = BackgroundTask::create(
        "bookReturn",
        [&service = host_.service(), job, policy = retryPolicy_, hurry, journal,
         outcome](TaskContext&) {
            const ReturnRecorder record = [&journal](const JournalEntry& entry) {
                if (journal) {
                    journal->put(entry, Durability::Synced);
                }
            };
            *outcome = sendReturn(service, job, policy, *hurry, record);
            // Everything is at the service: the entry goes.
            if (journal && outcome->complete()) {
                journal->remove(outcome->entry.id_baca, Durability::Synced);
            }
        },
        host_.taskOwner());
    task->setParameter("id_baca", job.entry.id_baca)
        .setParameter("id_konten", job.entry.id_konten)
        .setParameter("page_index", job.entry.page_index);
    // The member's page and notes: the program waits for them when it ends.
    task->setKeepAtShutdown(true);
    task->onCompleted([this, idBaca, judul, hurry, outcome,
                       whenDone = std::move(whenDone)](const BackgroundTask&) {
        returns_.erase(idBaca);
        returnEnded(idBaca, judul, hurry->load(), *outcome);
        if (whenDone) {
            whenDone(*outcome);
        }
    });
    returns_[idBaca] = ReturnRun{task, hurry, memberId, id_konten, judul};
    // Started while a logout or a close settles (a late grant handed back): it waits for this one
    // too, and this one gets its one attempt.
    for (const auto& waiter : settling_) {
        if (!waiter->finished && waiter->covers(memberId)) {
            hurry->store(true);
            waiter->loans.insert(idBaca);
        }
    }
    task->run();
}

void Reader::returnEnded(const std::string& idBaca, const std::string& judul, bool hurried,
                         const ReturnOutcome& outcome) {
    const std::string id_konten = outcome.entry.id_konten;
    // Still owed (a refusal has a box of its own): named once the settle ends.
    if (!outcome.complete() && outcome.refusal.empty()) {
        for (const auto& waiter : settling_) {
            if (waiter->owns(idBaca)) {
                waiter->unsent.push_back(judul);
            }
        }
    }
    if (!host_.isClosing()) {
        // Boxes wait for the one open; a return settled at logout or close is named once there.
        host_.boxGate().whenClosed([this, judul, outcome, hurried] {
            if (host_.isClosing()) {
                return;
            }
            if (!outcome.refusal.empty()) {
                host_.dialogs().warning("Buku " + judul + " ditolak layanan: " + outcome.refusal +
                                        ". Anotasi dan kutipannya" + kKeptText);
            } else if (!hurried && !outcome.annotationFailure.empty()) {
                host_.dialogs().error("Anotasi buku " + judul +
                                      " tidak terkirim: " + outcome.annotationFailure);
            } else if (!hurried && !outcome.failure.empty()) {
                host_.dialogs().error("Buku " + judul +
                                      " belum tersimpan di layanan: " + outcome.failure);
            }
        });
    }
    // Borrowings of the same book waited for this return.
    const bool another = std::any_of(returns_.begin(), returns_.end(), [&](const auto& run) {
        return run.second.id_konten == id_konten;
    });
    if (!another) {
        if (const auto waiting = afterReturn_.find(id_konten); waiting != afterReturn_.end()) {
            const auto borrowings = std::move(waiting->second);
            afterReturn_.erase(waiting);
            for (const auto& resume : borrowings) {
                resume();
            }
        }
    }
    checkSettling();
}

void Reader::checkSettling() {
    for (const auto& waiter : std::vector(settling_)) {
        waiter->check(*this);
    }
}

bool Reader::SettleWaiter::owns(const std::string& idBaca) const {
    return loans.contains(idBaca);
}

void Reader::SettleWaiter::check(Reader& reader) {
    if (finished) {
        return;
    }
    const bool running =
        std::any_of(loans.begin(), loans.end(),
                    [&](const std::string& loan) { return reader.returns_.contains(loan); }) ||
        std::any_of(reader.permissions_.begin(), reader.permissions_.end(),
                    [&](const auto& asked) { return covers(asked.second.memberId); });
    if (!running) {
        finish(reader);
    }
}

void Reader::SettleWaiter::finish(Reader& reader) {
    if (finished) {
        return;
    }
    finished = true;
    for (const std::string& loan : loans) {
        // Past the limit: stopped, and what it still owes stays in the journal.
        if (const auto run = reader.returns_.find(loan); run != reader.returns_.end()) {
            unsent.push_back(run->second.judul);
            run->second.task->stop();
        }
    }
    for (auto& [key, asked] : reader.permissions_) {
        if (covers(asked.memberId)) {
            asked.task->stop();
        }
    }
    const auto self = std::find_if(reader.settling_.begin(), reader.settling_.end(),
                                   [this](const auto& waiter) { return waiter.get() == this; });
    const std::shared_ptr<SettleWaiter> keep = self == reader.settling_.end() ? nullptr : *self;
    if (self != reader.settling_.end()) {
        reader.settling_.erase(self);
    }
    if (!unsent.empty() && !reader.host_.isClosing()) {
        std::string titles;
        for (const std::string& title : unsent) {
            titles += (titles.empty() ? "" : ", ") + title;
        }
        reader.host_.dialogs().warning(
            "Buku " + titles + " belum tersimpan di layanan; catatan bacaannya" + kKeptText);
    }
    if (then) {
        then();
    }
}

void Reader::settle(const std::string& memberId, std::function<void()> then) {
    auto waiter = std::make_shared<SettleWaiter>();
    waiter->memberId = memberId;
    waiter->then = std::move(then);
    for (auto& [idBaca, run] : returns_) {
        if (memberId.empty() || run.memberId == memberId) {
            run.hurry->store(true);
            waiter->loans.insert(idBaca);
        }
    }
    settling_.push_back(waiter);
    QTimer::singleShot(settleLimit_, this, [this, weak = std::weak_ptr(waiter)] {
        if (const auto waiting = weak.lock()) {
            waiting->finish(*this);
        }
    });
    waiter->check(*this);
}

void Reader::returnAllBooks(std::function<void()> then) {
    ++session_;
    memberPresent_ = false;
    const std::string memberId = host_.service().user().get().UserId;
    std::vector<std::string> tabs;
    for (const auto& [name, settings] : TabSettings_) {
        tabs.push_back(name);
    }
    for (const std::string& tab : tabs) {
        returnBook(tab, true);
    }
    endBookChecks();
    settle(memberId, [this, then = std::move(then)] {
        journal_.reset();
        then();
    });
}

void Reader::settleReturns(std::function<void()> then) {
    // The program ends: no book opens any more, and a late grant goes straight back.
    ++session_;
    memberPresent_ = false;
    endBookChecks();
    settle({}, std::move(then));
}

}  // namespace library
