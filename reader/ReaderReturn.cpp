// Reading activity and returning: the two timers of every open book, the read-status report,
// the automatic return after idling, the manual return, and the returns at logout.
#include <QTabWidget>
#include <QTimer>
#include <exception>
#include <memory>

#include "reader/PdfView.h"
#include "reader/Reader.h"
#include "reader/ReaderHost.h"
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
        RequestReadStatusTerminated(tabName, idBaca, status);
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
    const auto found = TabSettings_.find(tabName);
    if (found == TabSettings_.end()) {
        return;
    }
    const std::string idBaca = found->second.IdBaca;
    // A box about this book is open: the return waits until it has closed.
    if (boxesAboutLoan_[idBaca] > 0) {
        autoReturnWaiting_[idBaca] = true;
        return;
    }
    autoReturnWaiting_.erase(idBaca);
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
    ++boxesAboutLoan_[idBaca];
    const bool confirmed = host_.dialogs().confirm(ConfirmButtons::YesNo, kReturnQuestion);
    if (--boxesAboutLoan_[idBaca] == 0) {
        boxesAboutLoan_.erase(idBaca);
    }
    // Looked up again: the book may have gone while the box was open.
    const TDetailBook* const book = bookWithLoan(idBaca);
    if (book == nullptr || book->TabSheet == nullptr) {
        autoReturnWaiting_.erase(idBaca);
        return;
    }
    const std::string tabName = book->TabSheet->objectName().toStdString();
    if (confirmed) {
        autoReturnWaiting_.erase(idBaca);
        returnBook(tabName);
    } else if (autoReturnWaiting_[idBaca]) {
        automaticReturn(tabName);
    } else {
        autoReturnWaiting_.erase(idBaca);
    }
}

void Reader::returnBook(const std::string& tabName, std::function<void()> whenSent) {
    const auto found = TabSettings_.find(tabName);
    if (found == TabSettings_.end()) {
        return;
    }
    TReaderSettings& settings = found->second;
    QWidget* const tab = host_.pageControl()->findChild<QWidget*>(QString::fromStdString(tabName));
    TDetailBook* const book = bookInTab(tab);
    if (tab == nullptr || book == nullptr) {
        return;
    }
    if (settings.TimerIdle) {
        settings.TimerIdle->stop();
    }
    if (settings.TimerChecking) {
        settings.TimerChecking->stop();
    }
    PdfView* const view = tab->findChild<PdfView*>(QString(), Qt::FindDirectChildrenOnly);
    const int pageIndex = view == nullptr ? book->page_index : view->pageIndex();
    if (view != nullptr) {
        view->closeDocument();
        delete view;  // its timers go with it
    }

    ReturnJob job;
    job.id_baca = book->id_baca;
    job.id_konten = book->id;
    job.page_index = pageIndex;
    job.judul = book->judul;
    constexpr auto kReplace = Json::error_handler_t::replace;
    job.anotasi = settings.AnnotationObject.dump(2, ' ', false, kReplace);
    job.textCopy = settings.TextCopyObject.dump(2, ' ', false, kReplace);
    if (const auto refetch = refetchAnnotations_.find(job.id_baca);
        refetch != refetchAnnotations_.end()) {
        job.savedAnnotationsUrl = refetch->second;
        refetchAnnotations_.erase(refetch);
    }
    // A report in flight is detached: its completion finds no record of this loan.
    settings.TimerTask.reset();
    startReturnTask(std::move(job), std::move(whenSent));

    OpenBooks_.erase(book->id);
    TabSettings_.erase(found);
    host_.pageControl()->setTabVisible(host_.pageControl()->indexOf(tab), false);
    --OpenBookCount_;
}

void Reader::startReturnTask(ReturnJob job, std::function<void()> whenSent) {
    const std::string judul = job.judul;
    auto task = BackgroundTask::create(
        "bookReturn",
        [&service = host_.service(), job = std::move(job), policy = retryPolicy_,
         hurry = hurry_](TaskContext& context) {
            const ReturnOutcome outcome = sendReturn(service, job, policy, *hurry);
            context.setAnswer(
                {{"failure", outcome.failure}, {"annotationFailure", outcome.annotationFailure}});
        },
        host_.taskOwner());
    task->setParameter("id_baca", job.id_baca)
        .setParameter("id_konten", job.id_konten)
        .setParameter("page_index", job.page_index)
        .setParameter("anotasi", job.anotasi)
        .setParameter("textCopy", job.textCopy);
    // The member's page and notes: the program waits for them when it ends.
    task->setKeepAtShutdown(true);
    task->onCompleted([this, judul, whenSent = std::move(whenSent)](const BackgroundTask& done) {
        if (!host_.isClosing()) {
            const std::string annotations = answerText(done.answer(), "annotationFailure");
            if (!annotations.empty()) {
                host_.dialogs().error("Anotasi buku " + judul + " tidak terkirim: " + annotations);
            }
            const std::string failure = answerText(done.answer(), "failure");
            if (!failure.empty()) {
                host_.dialogs().error("Buku " + judul + " belum tersimpan di layanan: " + failure);
            }
        }
        if (whenSent) {
            whenSent();
        }
    });
    task->run();
}

void Reader::returnAllBooks(std::function<void()> then) {
    ++session_;
    std::vector<std::string> tabs;
    for (const auto& [name, settings] : TabSettings_) {
        tabs.push_back(name);
    }
    if (tabs.empty()) {
        then();
        return;
    }
    auto remaining = std::make_shared<std::size_t>(tabs.size());
    auto done = std::make_shared<std::function<void()>>(std::move(then));
    for (const std::string& tab : tabs) {
        returnBook(tab, [remaining, done] {
            if (--*remaining == 0) {
                (*done)();
            }
        });
    }
}

void Reader::prepareShutdown() {
    hurry_->store(true);
}

}  // namespace library
