// Borrowing a book: the three ways in from the catalogue pages, the book download, read
// permission with the saved annotations, and what a granted loan does.
#include <QLineEdit>
#include <QTabWidget>
#include <charconv>
#include <exception>
#include <utility>

#include "Borrowing.h"
#include "flows/CatalogueRequest.h"
#include "flows/DetailFlows.h"
#include "pages/DownloadProgress.h"
#include "reader/bookdata/BookFileCheck.h"
#include "reader/bookdata/ReaderDocuments.h"
#include "reader/loans/BookDownloadTask.h"
#include "reader/loans/Reader.h"
#include "reader/loans/ReaderHost.h"
#include "reader/pageview/PdfView.h"
#include "reader/windows/ReaderToolbar.h"
#include "service/BoxGate.h"
#include "service/BrowserView.h"
#include "service/Dialogs.h"
#include "service/FoliraLib.h"
#include "service/PageFiles.h"

namespace library {

namespace {

constexpr const char* kDetailPage = "detail.html";

Json detailData(const TFoliraLib& service) {
    if (service.DetailContentJson && service.DetailContentJson->contains("data") &&
        (*service.DetailContentJson)["data"].is_object()) {
        return (*service.DetailContentJson)["data"];
    }
    return Json::object();
}

// A page index sent by the page as decimal text; anything else means no page.
int pageIndexOf(const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size() && value > 0 ? value : 0;
}

}  // namespace

Reader::BorrowingPointer Reader::newBorrowing() {
    auto borrowing = std::make_shared<Borrowing>();
    borrowing->session = session_;
    borrowing->identity = host_.service().user().get();
    return borrowing;
}

void Reader::baca() {
    if (!memberPresent_) {
        return;
    }
    auto borrowing = newBorrowing();
    // The book is the one whose detail page was generated last, whatever the page sent.
    borrowing->detail = detailData(host_.service());
    if (!mayBorrow(borrowing->id(), borrowing)) {
        return;
    }
    host_.ShowBrowserView(BrowserViewId::Chromium3);
    host_.browser(BrowserViewId::Chromium3).load(host_.loadingPageUrl());
    beginDownload(borrowing);
}

void Reader::bacaSection(const std::string& id_konten) {
    if (!memberPresent_) {
        return;
    }
    auto borrowing = newBorrowing();
    borrowing->origin = Borrowing::Origin::Chart;
    if (!mayBorrow(id_konten, borrowing)) {
        return;
    }
    startPageRequest(host_, detailContentRequest(id_konten, "home"), page_answer_rows::kBookDetail,
                     [this, borrowing](const BackgroundTask&) {
                         // ReadSectionDetailTerminated: the detail view shows the loading page
                         // while the book downloads.
                         host_.ShowBrowserView(BrowserViewId::Chromium3);
                         host_.browser(BrowserViewId::Chromium3).load(host_.loadingPageUrl());
                         ReadDetailTerminated(borrowing);
                     });
}

void Reader::bacaKalimat(const std::string& id_konten, const std::string& pageIndexText) {
    if (!memberPresent_) {
        return;
    }
    auto borrowing = newBorrowing();
    borrowing->origin = Borrowing::Origin::Search;
    borrowing->sentencePage = pageIndexOf(pageIndexText);
    borrowing->sentenceKeyword = host_.sentenceKeyword();
    if (!mayBorrow(id_konten, borrowing)) {
        return;
    }
    host_.ShowBrowserView(BrowserViewId::Chromium3);
    host_.browser(BrowserViewId::Chromium3).load(host_.loadingPageUrl());
    startPageRequest(host_, detailContentRequest(id_konten, "home"), page_answer_rows::kBookDetail,
                     // ReadSentenceDetailTerminated
                     [this, borrowing](const BackgroundTask&) { ReadDetailTerminated(borrowing); });
}

bool Reader::mayBorrow(const std::string& id_konten, const BorrowingPointer& borrowing) {
    if (bringOpenBookForward(id_konten, borrowing)) {
        return false;
    }
    // Being borrowed already (a double click): that borrowing goes on, this one is nothing.
    if (borrowingsInFlight_.contains(id_konten)) {
        return false;
    }
    if (OpenBookCount() >= kMaximumBooks) {
        host_.dialogs().warning(kLimitText);
        return false;
    }
    return true;
}

bool Reader::bringOpenBookForward(const std::string& id_konten, const BorrowingPointer& borrowing) {
    const auto found = OpenBooks_.find(id_konten);
    if (found == OpenBooks_.end() || found->second.TabSheet == nullptr) {
        return false;
    }
    QWidget* const tab = found->second.TabSheet;
    host_.pageControl()->setCurrentWidget(tab);
    if (borrowing->sentencePage > 0) {
        if (PdfView* const view = tab->findChild<PdfView*>(QString(), Qt::FindDirectChildrenOnly)) {
            view->setPageIndex(borrowing->sentencePage);
            const QString keyword = QString::fromStdString(borrowing->sentenceKeyword);
            toolbar_.edSearch->setText(keyword);
            view->highlightText(keyword);
            // The keyword belongs to this tab: switching away and back shows it again.
            if (const auto settings = TabSettings_.find(tab->objectName().toStdString());
                settings != TabSettings_.end()) {
                settings->second.CurrentSearchKeyWord = borrowing->sentenceKeyword;
            }
        }
    }
    if (borrowing->origin == Borrowing::Origin::Detail) {
        reloadDetailPage();
    }
    host_.showReaderPanel();
    return true;
}

void Reader::ReadDetailTerminated(const BorrowingPointer& borrowing) {
    borrowing->detail = detailData(host_.service());
    if (!mayBorrow(borrowing->id(), borrowing)) {
        if (borrowing->origin != Borrowing::Origin::Detail) {
            backToOrigin(borrowing);
        }
        return;
    }
    beginDownload(borrowing);
}

void Reader::beginDownload(const BorrowingPointer& borrowing) {
    const std::string id = borrowing->id();
    borrowingsInFlight_.insert(id);
    borrowing->inFlight = true;
    // A return of this book still on its way goes first: the next grant is a new loan, and the
    // page and notes it offers are the ones just returned.
    const bool returning = std::any_of(returns_.begin(), returns_.end(),
                                       [&](const auto& run) { return run.second.id_konten == id; });
    if (returning) {
        afterReturn_[id].push_back([this, borrowing] {
            if (host_.isClosing() || grantIsStale(borrowing)) {
                endBorrowing(borrowing);
                return;
            }
            startDownload(borrowing);
        });
        return;
    }
    startDownload(borrowing);
}

void Reader::startDownload(const BorrowingPointer& borrowing) {
    startBookDownload(
        host_.service(), answerText(borrowing->detail, "nama_pc_file"), host_.taskOwner(),
        [this, borrowing](const std::string& text) {
            // The script writes only into the loading page, so one landing on another page
            // changes nothing.
            if (!host_.isClosing() && borrowing->session == session_) {
                host_.browser(BrowserViewId::Chromium3)
                    .executeScript(pages::loadingProgressScript(text));
            }
        },
        [this, borrowing](BookDownload download) {
            borrowing->download = std::move(download);
            downloadTerminated(borrowing);
        });
}

void Reader::downloadTerminated(const BorrowingPointer& borrowing) {
    if (host_.isClosing() || grantIsStale(borrowing)) {
        endBorrowing(borrowing);
        return;
    }
    const BookDownload& download = borrowing->download;
    if (download.failed() || download.status != 200 || download.bytes.empty()) {
        // The box waits for the one open, and the member goes back after it.
        endBorrowing(borrowing);
        host_.boxGate().whenClosed([this, borrowing] {
            const BookDownload& failed = borrowing->download;
            if (host_.isClosing() || grantIsStale(borrowing)) {
                return;
            }
            if (failed.failed()) {
                host_.dialogs().error("Request Error #671: " + failed.error);
            } else if (failed.status == 200) {
                // Answered, but with no book in it.
                host_.dialogs().error("Jaringan Error dengan Status : 200. " +
                                      whyBookCannotOpen(QByteArray()));
            } else {
                host_.dialogs().error("Jaringan Error dengan Status : " +
                                      std::to_string(failed.status));
            }
            backToOrigin(borrowing);
        });
        return;
    }
    startBookCheck(borrowing);
    // RequestReadPermission
    auto task = BackgroundTask::create(
        "readPermission",
        [this, borrowing](TaskContext& context) {
            const TFoliraLib& service = host_.service();
            const std::string& id = context.parameters().text("id");
            Json answer = service.ReadPermissionRequest(id);
            const std::string url = answerText(answer, "file_anotasi");
            if (answerText(answer, "code") == "200" && url != "0") {
                const AnnotationDownload saved =
                    service.AnnotationFileRequest(borrowing->identity, url);
                SavedAnnotations read = saved.fetched() ? readSavedAnnotations(saved.bytes, id)
                                                        : SavedAnnotations{{}, saved.error};
                borrowing->savedAnnotations = std::move(read.document);
                borrowing->savedAnnotationsFailure = std::move(read.failure);
            }
            context.setAnswer(std::move(answer));
        },
        host_.taskOwner());
    task->setParameter("id", borrowing->id());
    task->onCompleted([this, borrowing](const BackgroundTask& done) {
        permissions_.erase(&done);
        Json answer = done.answer();
        // Granted after the member began to leave: handed straight back, at once, while the
        // member's login still holds (the logout and the close wait for it).
        if (grantIsStale(borrowing)) {
            checking_.erase(borrowing);
            borrowing->check.reset();
            RequestReadPermissionTerminated(borrowing, answer);
            checkSettling();
            return;
        }
        borrowing->permission = std::move(answer);
        openWhenChecked(borrowing);
    });
    permissions_[task.get()] = PermissionRun{task, borrowing->identity.UserId};
    task->run();
}

void Reader::startBookCheck(const BorrowingPointer& borrowing) {
    checking_.insert(borrowing);
    borrowing->check =
        std::make_unique<BookCheck>(bookCheck_, borrowing->download.bytes,
                                    [this, weak = std::weak_ptr(borrowing)](BookFault fault) {
                                        const BorrowingPointer checked = weak.lock();
                                        if (!checked || !checking_.contains(checked)) {
                                            return;
                                        }
                                        checking_.erase(checked);
                                        checked->checked = fault;
                                        openWhenChecked(checked);
                                    });
}

void Reader::openWhenChecked(const BorrowingPointer& borrowing) {
    if (!borrowing->checked || !borrowing->permission) {
        return;
    }
    host_.boxGate().whenClosed(
        [this, borrowing] { RequestReadPermissionTerminated(borrowing, *borrowing->permission); });
}

void Reader::endBookChecks() {
    const auto running = std::exchange(checking_, {});
    for (const BorrowingPointer& borrowing : running) {
        borrowing->check.reset();
        // Granted while the book was checked: it goes back under the login that asked for it.
        if (borrowing->permission) {
            RequestReadPermissionTerminated(borrowing, *borrowing->permission);
        }
    }
}

bool Reader::grantIsStale(const BorrowingPointer& borrowing) const {
    return borrowing->session != session_ || !memberPresent_;
}

void Reader::RequestReadPermissionTerminated(const BorrowingPointer& borrowing,
                                             const Json& answer) {
    const bool granted = answerText(answer, "code") == "200";
    if (host_.isClosing() || grantIsStale(borrowing)) {
        // Asked for under a login that has ended: nothing opens for the next member, and the
        // loan goes straight back under the login that asked for it.
        if (granted) {
            handBack(borrowing, answer);
        }
        endBorrowing(borrowing);
        return;
    }
    host_.service().ReadPermissionJson = answer;
    if (!granted) {
        endBorrowing(borrowing);
        if (answerText(answer, "code") == "500" && answerText(answer, "msg") == "Auth Failed") {
            showLoginAfterAuthFailure();
        } else {
            host_.dialogs().warning(answerText(answer, "msg"));
            backToOrigin(borrowing);
        }
        return;
    }
    if (const BookFault fault = borrowing->checked.value_or(BookFault::Damaged);
        fault != BookFault::None) {
        // Nothing of the book was shown: the loan goes back and the member is back where "BACA"
        // was pressed, before the box.
        handBack(borrowing, answer);
        backToOrigin(borrowing);
        host_.dialogs().error("Error Exception #1287 : " + bookFaultText(fault));
        return;
    }
    try {
        const std::string id = borrowing->id();
        // Cannot happen while borrowings of one book are one at a time; kept as a guard: the
        // service hands back the loan it already holds, and the open tab stays the one.
        if (OpenBooks_.contains(id)) {
            endBorrowing(borrowing);
            bringOpenBookForward(id, borrowing);
            return;
        }
        QWidget* const tab = firstFreeTab();
        if (tab == nullptr) {
            handBack(borrowing, answer);
            endBorrowing(borrowing);
            host_.dialogs().warning(kNoFreeTabText);
            return;
        }
        TDetailBook& book = OpenBooks_[id] = makeDetailBook(borrowing->detail, answer);
        // The tab is the book's from now on: a second "BACA" brings it forward, and no other
        // book takes it while this one opens.
        book.TabSheet = tab;
        endBorrowing(borrowing);
        const int pageIndex = book.page_index;
        const std::string idBaca = book.id_baca;
        streamProcess(borrowing, tab, pageIndex, idBaca);
        if (borrowing->origin == Borrowing::Origin::Detail) {
            reloadDetailPage();
        }
    } catch (const std::exception& failure) {
        host_.dialogs().error(std::string("Error Exception #1098 : ") + failure.what());
    }
}

void Reader::handBack(const BorrowingPointer& borrowing, const Json& permission) {
    ReturnJob job;
    job.identity = borrowing->identity;
    job.entry.id_baca = answerText(permission, "id_baca");
    job.entry.id_konten = borrowing->id();
    job.entry.judul = answerText(borrowing->detail, "judul");
    job.entry.page_index = answerInteger(permission, "page_index");
    job.entry.file_anotasi = answerText(permission, "file_anotasi");
    // Nothing was made in it: the saved documents stay as they are.
    job.entry.annotationsSent = true;
    job.entry.copiesSent = true;
    // Journaled like any return: a kill meanwhile leaves it for that member's next login.
    auto journal = journalOf(borrowing->identity);
    // The service handed back a loan the journal still holds (refused before): it goes back with
    // what was made in it, never as an empty entry over it.
    if (const auto kept = journal ? journal->entry(job.entry.id_baca) : std::nullopt;
        kept && !kept->returned) {
        job.entry = *kept;
        job.entry.refused = false;
        job.entry.refusal.clear();
        job.entry.returnSent = false;
        job.entry.annotationsSent = kept->annotations.empty();
        job.entry.copiesSent = kept->copiedTexts.empty();
    }
    startReturnTask(std::move(job), std::move(journal), !memberPresent_);
}

void Reader::backToOrigin(const BorrowingPointer& borrowing) {
    endBorrowing(borrowing);
    switch (borrowing->origin) {
        case Borrowing::Origin::Chart:
            host_.setFrontBrowserView(BrowserViewId::Chromium6);
            break;
        case Borrowing::Origin::Search:
            host_.setFrontBrowserView(BrowserViewId::Chromium7);
            break;
        case Borrowing::Origin::Detail:
            // Only this book's own detail page: when the member has opened another one since,
            // that page stays.
            if (answerText(detailData(host_.service()), "id") == borrowing->id()) {
                reloadDetailPage();
            }
            break;
    }
}

void Reader::endBorrowing(const BorrowingPointer& borrowing) {
    if (borrowing->inFlight) {
        borrowing->inFlight = false;
        borrowingsInFlight_.erase(borrowing->id());
    }
}

void Reader::reloadDetailPage() {
    host_.browser(BrowserViewId::Chromium3)
        .load(page_files::url(host_.service().DataPath(), kDetailPage));
}

void Reader::showLoginAfterAuthFailure() {
    host_.dialogs().error(kAuthText);
    host_.ShowBrowserView(BrowserViewId::Chromium1);
    host_.browser(BrowserViewId::Chromium1).load(host_.loginPageUrl());
}

}  // namespace library
