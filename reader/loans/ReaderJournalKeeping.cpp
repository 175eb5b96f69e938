// The reading journal in the reader: which member's file a loan writes to, what goes into it as
// the member reads, what a new loan takes over from it, and what a login delivers from it.
#include <QTabWidget>

#include "BuildSettings.h"
#include "reader/bookdata/ReaderDocuments.h"
#include "reader/loans/BookReturn.h"
#include "reader/loans/Reader.h"
#include "reader/loans/ReaderHost.h"
#include "reader/pageview/PdfView.h"
#include "service/BoxGate.h"
#include "service/Dialogs.h"
#include "service/FoliraLib.h"

namespace library {

// Keeps what a member makes in each open loan in that member's journal file and later gets it to
// the service. openJournal hands out one shared journal per file, and recordLoan refreshes the
// loan's entry in openLoans_ from the tab's settings and view before writing it. After a login,
// deliverOwed sends the entries left over as ordinary returns, which needs journal_ to be set by
// takeUpJournal first. Refused entries are skipped there and merged into a later loan of the same
// id_konten by carryRefusedEntries.
std::shared_ptr<ReadingJournal> Reader::openJournal(const UserIdentity& identity) {
    if (identity.UserId.empty()) {
        return nullptr;
    }
    const JournalOwner owner{host_.service().options().baseUrl,
                             std::string(build_settings::ClientId), identity.UserId};
    const std::string key = ReadingJournal::fileOf(ReadingJournal::defaultRoot(), owner).string();
    // The first lookup of a key creates an empty slot, whose lock gives null just as an expired
    // journal does, so both cases go on to open the file.
    if (auto open = journals_[key].lock()) {
        return open;
    }
    auto journal = std::make_shared<ReadingJournal>(ReadingJournal::defaultRoot(), owner);
    // Only a weak reference is kept: the journal lives as long as a loan, a running return or
    // journal_ holds it.
    journals_[key] = journal;
    showJournalWarning(*journal);
    return journal;
}

std::shared_ptr<ReadingJournal> Reader::journalOf(const UserIdentity& identity) {
    try {
        return openJournal(identity);
    } catch (const JournalInUse&) {
        // A loan of a login the other client took over since: it goes on without a journal.
        return nullptr;
    }
}

// False means only that another client holds the file. An identity without a UserId gives true
// with journal_ null, so callers still have to check the pointer.
bool Reader::takeUpJournal(const UserIdentity& identity) {
    try {
        journal_ = openJournal(identity);
        return true;
    } catch (const JournalInUse&) {
        journal_.reset();
        return false;
    }
}

void Reader::showJournalWarning(ReadingJournal& journal) {
    const std::string warning = journal.takeWarning();
    if (!warning.empty()) {
        host_.boxGate().whenClosed([this, warning] { host_.dialogs().warning(warning); });
    }
}

void Reader::recordLoan(const std::string& idBaca, Durability durability) {
    const auto loan = openLoans_.find(idBaca);
    if (loan == openLoans_.end() || !loan->second.journal) {
        return;
    }
    // A reference into openLoans_, so takeLoan later hands these refreshed values to the return.
    JournalEntry& entry = loan->second.entry;
    for (const auto& [tabName, settings] : TabSettings_) {
        if (settings.IdBaca != idBaca) {
            continue;
        }
        const Json& annotations = settings.AnnotationObject;
        const Json& copies = settings.TextCopyObject;
        entry.annotations = annotations.contains("data") && annotations["data"].is_array()
                                ? annotations["data"]
                                : Json::array();
        entry.copiedTexts =
            copies.contains("data") && copies["data"].is_array() ? copies["data"] : Json::array();
        // Without a tab or view the entry keeps its last page, which is why returnBook records the
        // loan before it deletes the view.
        const QTabWidget* const pages = host_.pageControl();
        if (QWidget* const tab = pages->findChild<QWidget*>(QString::fromStdString(tabName))) {
            if (const PdfView* const view = viewOf(pages->indexOf(tab))) {
                entry.page_index = view->pageIndex();
            }
        }
    }
    loan->second.journal->put(entry, durability);
    if (durability == Durability::Now) {
        showJournalWarning(*loan->second.journal);
    }
}

void Reader::annotationDocumentChanged(const std::string& idBaca) {
    recordLoan(idBaca, Durability::Now);
}

// The refused entries are only read here. streamProcess removes them after the merged entry has
// been written, so a stop in between loses no notes.
void Reader::carryRefusedEntries(OpenLoan& loan, TReaderSettings& settings, int& offeredPage) {
    if (!loan.journal) {
        return;
    }
    for (const JournalEntry& refused : loan.journal->entries()) {
        if (!refused.refused || refused.id_konten != loan.entry.id_konten ||
            refused.id_baca == loan.entry.id_baca) {
            continue;
        }
        // Added to what this loan sends, once each.
        settings.AnnotationObject =
            appendEntries(settings.AnnotationObject, Json{{"data", refused.annotations}});
        settings.TextCopyObject =
            appendEntries(settings.TextCopyObject, Json{{"data", refused.copiedTexts}});
        // Page 0 is the start of the book and gives nothing to resume. The last other page wins:
        // with 4 offered and refused entries at 11 and 0, 11 is offered.
        if (refused.page_index != 0) {
            offeredPage = refused.page_index;
        }
    }
}

void Reader::memberLoggedIn() {
    memberPresent_ = true;
    deliveredTitles_.clear();
    deliverOwed();
}

void Reader::deliverOwed() {
    if (!journal_) {
        return;
    }
    const UserIdentity identity = host_.service().user().get();
    for (const JournalEntry& entry : journal_->entries()) {
        // An open loan sends its entry with its own return, and one in returns_ is already on its
        // way; starting either here would send it twice.
        if (entry.refused || openLoans_.contains(entry.id_baca) ||
            returns_.contains(entry.id_baca)) {
            continue;
        }
        ++deliveriesRunning_;
        // Delivered exactly as a return by hand, with this login's token.
        startReturnTask(ReturnJob{identity, entry}, journal_, false,
                        [this, judul = entry.judul](const ReturnOutcome& outcome) {
                            if (outcome.complete()) {
                                deliveredTitles_.push_back(judul);
                            }
                            // The count must drop on failures too, so it comes first in the
                            // condition. With three deliveries of which one fails, it goes 3, 2,
                            // 1, 0 and the last completion shows one box with two titles; if all
                            // fail, no box appears.
                            if (--deliveriesRunning_ > 0 || deliveredTitles_.empty()) {
                                return;
                            }
                            std::string titles;
                            for (const std::string& title : deliveredTitles_) {
                                titles += (titles.empty() ? "" : ", ") + title;
                            }
                            // The box gets its own copy of the titles, so the list can start
                            // afresh while the box is still waiting.
                            deliveredTitles_.clear();
                            if (!host_.isClosing()) {
                                host_.boxGate().whenClosed([this, titles] {
                                    host_.dialogs().information(kDeliveredText + titles);
                                });
                            }
                        });
    }
}

}  // namespace library
