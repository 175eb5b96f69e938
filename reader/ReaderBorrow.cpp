// Borrowing a book: the three ways in from the catalogue pages, the book download, read
// permission with the saved annotations, and what a granted loan does.
#include <QLineEdit>
#include <QTabWidget>
#include <charconv>
#include <exception>
#include <utility>

#include "flows/CatalogueRequest.h"
#include "flows/DetailFlows.h"
#include "pages/DownloadProgress.h"
#include "reader/BookDownloadTask.h"
#include "reader/Borrowing.h"
#include "reader/PdfView.h"
#include "reader/Reader.h"
#include "reader/ReaderDocuments.h"
#include "reader/ReaderHost.h"
#include "reader/ReaderToolbar.h"
#include "service/BrowserView.h"
#include "service/Dialogs.h"
#include "service/FoliraLib.h"
#include "service/PageFiles.h"

namespace library {

namespace {
constexpr const char* kDetailPage = "detail.html";
}  // namespace

namespace {

// Returns a copy, so a borrowing that stores the detail keeps it when a later detail answer
// replaces the service's. Without an answer, or when its "data" is not an object, callers get an
// empty object and need no null check.
Json detailData(const TFoliraLib& service) {
    if (service.DetailContentJson && service.DetailContentJson->contains("data") &&
        (*service.DetailContentJson)["data"].is_object()) {
        return (*service.DetailContentJson)["data"];
    }
    return Json::object();
}

// A page index sent by the page as decimal text; anything else means no page.
int pageIndexOf(const std::string& text) {
    // The whole text must be one positive number: "12" gives 12, while "12a" stops before the end,
    // "" does not parse and "99999999999" overflows, so these three give 0. "0" and "-3" also end
    // as 0, which bringOpenBookForward takes as having no page to turn to.
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size() && value > 0 ? value : 0;
}

}  // namespace

void Reader::baca() {
    auto borrowing = std::make_shared<Borrowing>();
    borrowing->session = session_;
    // The book is the one whose detail page was generated last, whatever the page sent.
    const Json detail = detailData(host_.service());
    // Looked up before the limit is checked, so a member who already has the greatest number of
    // books open can still go back to one of them.
    if (bringOpenBookForward(answerText(detail, "id"), borrowing)) {
        return;
    }
    if (OpenBookCount_ >= kMaximumBooks) {
        host_.dialogs().warning(kLimitText);
        return;
    }
    host_.ShowBrowserView(BrowserViewId::Chromium3);
    host_.browser(BrowserViewId::Chromium3).load(host_.loadingPageUrl());
    startDownload(borrowing);
}

// The chosen book need not be the one in the last detail answer, so its detail is requested first
// and ReadDetailTerminated goes on from there. The loading page appears once that answer has come.
void Reader::bacaSection(const std::string& id_konten) {
    auto borrowing = std::make_shared<Borrowing>();
    borrowing->session = session_;
    borrowing->returnToChart = true;
    if (bringOpenBookForward(id_konten, borrowing)) {
        return;
    }
    if (OpenBookCount_ >= kMaximumBooks) {
        host_.dialogs().warning(kLimitText);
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
    auto borrowing = std::make_shared<Borrowing>();
    borrowing->session = session_;
    borrowing->returnToSearch = true;
    // Page and keyword go into the borrowing before the lookup below, because bringOpenBookForward
    // uses them to turn an open book to the sentence.
    borrowing->sentencePage = pageIndexOf(pageIndexText);
    borrowing->sentenceKeyword = host_.sentenceKeyword();
    if (bringOpenBookForward(id_konten, borrowing)) {
        return;
    }
    if (OpenBookCount_ >= kMaximumBooks) {
        host_.dialogs().warning(kLimitText);
        return;
    }
    host_.ShowBrowserView(BrowserViewId::Chromium3);
    host_.browser(BrowserViewId::Chromium3).load(host_.loadingPageUrl());
    startPageRequest(host_, detailContentRequest(id_konten, "home"), page_answer_rows::kBookDetail,
                     // ReadSentenceDetailTerminated
                     [this, borrowing](const BackgroundTask&) { ReadDetailTerminated(borrowing); });
}

// Returns true when the book was open and is now in front, which tells the caller to stop. It is
// asked again after the detail request and after the permission request, as another borrowing may
// have opened the book meanwhile.
bool Reader::bringOpenBookForward(const std::string& id_konten, const BorrowingPointer& borrowing) {
    const auto found = OpenBooks_.find(id_konten);
    // A record without a tab counts as not open: RequestReadPermissionTerminated adds the record
    // before streamProcess runs and sets TabSheet after it.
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
        }
    }
    reloadDetailPage();
    host_.showReaderPanel();
    return true;
}

void Reader::ReadDetailTerminated(const BorrowingPointer& borrowing) {
    const Json detail = detailData(host_.service());
    if (bringOpenBookForward(answerText(detail, "id"), borrowing)) {
        return;
    }
    startDownload(borrowing);
}

void Reader::startDownload(const BorrowingPointer& borrowing) {
    // Copied now, because the member may look at another book's detail while this one downloads;
    // the file name, the book record and the title in a hand-back must come from the same answer.
    borrowing->detail = detailData(host_.service());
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

// Permission is requested after the file has arrived, so a failed download takes no loan.
void Reader::downloadTerminated(const BorrowingPointer& borrowing) {
    // returnAllBooks raises session_, so a download begun before a logout no longer matches. It
    // can be dropped silently: no permission has been requested yet, so there is no loan to hand
    // back.
    if (host_.isClosing() || borrowing->session != session_) {
        return;
    }
    const BookDownload& download = borrowing->download;
    if (download.failed()) {
        host_.dialogs().error("Request Error #671: " + download.error);
        reloadDetailPage();
        return;
    }
    if (download.status != 200 || download.bytes.empty()) {
        host_.dialogs().error("Jaringan Error dengan Status : " + std::to_string(download.status));
        reloadDetailPage();
        return;
    }
    // RequestReadPermission
    auto task = BackgroundTask::create(
        "readPermission",
        [this, borrowing](TaskContext& context) {
            const TFoliraLib& service = host_.service();
            const std::string& id = context.parameters().text("id");
            Json answer = service.ReadPermissionRequest(id);
            const std::string url = answerText(answer, "file_anotasi");
            // An address of "0" is treated as nothing to fetch: the failure text is left untouched
            // and the book opens without saved annotations.
            if (answerText(answer, "code") == "200" && url != "0") {
                const AnnotationDownload saved = service.AnnotationFileRequest(url);
                // A failed fetch does not stop the loan. It leaves an empty document and the error
                // text, which later makes RequestReadPermissionTerminated remember the address for
                // the return.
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
        RequestReadPermissionTerminated(borrowing, done.answer());
    });
    task->run();
}

void Reader::RequestReadPermissionTerminated(const BorrowingPointer& borrowing,
                                             const Json& answer) {
    if (host_.isClosing()) {
        return;
    }
    const bool granted = answerText(answer, "code") == "200";
    if (borrowing->session != session_) {
        // Asked for under a login that has ended: nothing opens for the next member.
        if (granted) {
            handBack(borrowing, answer);
        }
        return;
    }
    host_.service().ReadPermissionJson = answer;
    if (!granted) {
        // This pair of code and message is treated as a login that no longer holds, so the member
        // goes to the login page; for other refusals the service's own message is shown and the
        // detail page comes back.
        if (answerText(answer, "code") == "500" && answerText(answer, "msg") == "Auth Failed") {
            showLoginAfterAuthFailure();
        } else {
            host_.dialogs().warning(answerText(answer, "msg"));
            reloadDetailPage();
        }
        return;
    }
    try {
        const std::string id = borrowing->id();
        // Two borrowings of one book in flight: the second finds it open (the service hands back
        // the loan it already holds).
        if (bringOpenBookForward(id, borrowing)) {
            return;
        }
        QWidget* const tab = firstFreeTab();
        if (tab == nullptr) {
            handBack(borrowing, answer);
            host_.dialogs().warning(kNoFreeTabText);
            return;
        }
        TDetailBook& book = OpenBooks_[id] = makeDetailBook(borrowing->detail, answer);
        ++OpenBookCount_;
        // Copied out of the record, because streamProcess may remove it from OpenBooks_ when the
        // opening fails, and book would then refer to a destroyed object.
        const int pageIndex = book.page_index;
        const std::string idBaca = book.id_baca;
        // The address is kept under the loan's id; returnBook puts it into the return job, so the
        // return knows of saved annotations that the open document lacks.
        if (!borrowing->savedAnnotationsFailure.empty()) {
            refetchAnnotations_[idBaca] = book.file_anotasi;
        }
        streamProcess(borrowing, tab, pageIndex, idBaca);
        // The opening may have failed and handed the loan back.
        if (const auto opened = OpenBooks_.find(id); opened != OpenBooks_.end()) {
            opened->second.TabSheet = tab;
        }
        reloadDetailPage();
    } catch (const std::exception& failure) {
        host_.dialogs().error(std::string("Error Exception #1098 : ") + failure.what());
    }
}

// Returns a granted loan without needing a reader tab. The page index goes back as the permission
// answer gave it, and no documents are sent. OpenBooks_ and OpenBookCount_ are not touched, so a
// caller that has already registered the book must take it out itself.
void Reader::handBack(const BorrowingPointer& borrowing, const Json& permission) {
    ReturnJob job;
    job.id_baca = answerText(permission, "id_baca");
    job.id_konten = borrowing->id();
    job.page_index = answerInteger(permission, "page_index");
    job.judul = answerText(borrowing->detail, "judul");
    job.sendDocuments = false;
    startReturnTask(std::move(job), {});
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
