// Opening a granted book in its reader tab, and the view's events.
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>
#include <exception>
#include <stdexcept>

#include "Borrowing.h"
#include "reader/bookdata/BookFileCheck.h"
#include "reader/bookdata/ReaderDocuments.h"
#include "reader/loans/BookReturn.h"
#include "reader/loans/Reader.h"
#include "reader/loans/ReaderAnnotations.h"
#include "reader/loans/ReaderHost.h"
#include "reader/loans/ReaderNavigation.h"
#include "reader/pageview/PdfView.h"
#include "reader/viewtools/ReaderTextTools.h"
#include "reader/windows/ReaderToolbar.h"
#include "service/Dialogs.h"
#include "service/FoliraLib.h"

namespace library {

std::string Reader::pageBoxText(const PdfView& view) {
    // The PDF's own count: a catalogue may count its pages otherwise.
    return std::to_string(view.pageIndex() + 1) + "/" + std::to_string(view.pageCount());
}

void Reader::streamProcess(const BorrowingPointer& borrowing, QWidget* tab, int pageIndex,
                           const std::string& idBaca) {
    const std::string id = borrowing->id();
    try {
        auto* const view = new PdfView(tab);
        if (tab->layout() == nullptr) {
            // The side panel, when open, sits left of the page.
            auto* const layout = new QHBoxLayout(tab);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
        }
        tab->layout()->addWidget(view);
        connectView(view, tab);

        QTabWidget* const pages = host_.pageControl();
        const int tabIndex = pages->indexOf(tab);
        pages->setTabVisible(tabIndex, true);
        // "&" in a title is a letter, not a shortcut mark.
        pages->setTabText(tabIndex, QString::fromStdString(answerText(borrowing->detail, "judul"))
                                        .replace(QLatin1Char('&'), QStringLiteral("&&")));
        pages->setCurrentWidget(tab);

        const std::string& bytes = borrowing->download.bytes;
        const QByteArray file(bytes.data(), static_cast<qsizetype>(bytes.size()));
        if (!view->load(file)) {
            throw std::runtime_error(whyBookCannotOpen(file));
        }
        textTools_->bookOpened(view);
        navigation_->bookOpened(view, tab);
        view->setScaleMode(PdfView::ScaleMode::Zoom, 100);
        view->setAllowUserTextSelection(false);

        // The loan's entry in the member's journal, before anything can be made in it.
        const TDetailBook& book = OpenBooks_.at(id);
        OpenLoan& loan = openLoans_[idBaca];
        loan.identity = borrowing->identity;
        loan.journal = journalOf(borrowing->identity);
        const std::optional<JournalEntry> journaled =
            loan.journal ? loan.journal->entry(idBaca) : std::nullopt;
        if (journaled && !journaled->returned) {
            // The service handed back a loan the journal still holds: it goes on from there.
            loan.entry = *journaled;
            // Whatever was refused goes out again with this return.
            loan.entry.refused = false;
            loan.entry.refusal.clear();
            loan.entry.returnSent = false;
            loan.entry.annotationsSent = false;
            loan.entry.copiesSent = false;
        } else {
            loan.entry = JournalEntry{};
            loan.entry.id_baca = idBaca;
            loan.entry.page_index = pageIndex;
        }
        loan.entry.id_konten = id;
        loan.entry.judul = book.judul;
        loan.entry.halaman_total = book.halaman_total;
        loan.entry.file_anotasi = book.file_anotasi;
        if (loan.journal) {
            loan.journal->put(loan.entry, Durability::Now);
        }

        const std::string tabName = tab->objectName().toStdString();
        TReaderSettings settings;
        settings.IdBaca = idBaca;
        settings.TextCopyObject = newReaderDocument(id);
        settings.AnnotationObject = borrowing->savedAnnotations.value_or(newReaderDocument(id));
        if (journaled && !journaled->returned) {
            if (journaled->savedDocumentRead) {
                settings.AnnotationObject["data"] = journaled->annotations;
            } else {
                settings.AnnotationObject = appendEntries(settings.AnnotationObject,
                                                          Json{{"data", journaled->annotations}});
            }
            settings.TextCopyObject["data"] = journaled->copiedTexts;
        }
        int offeredPage = journaled && !journaled->returned ? journaled->page_index : pageIndex;
        carryRefusedEntries(loan, settings, offeredPage);

        int shownPage = 0;
        // The book's tab behind the question, so the member sees which book it is about.
        host_.showReaderPanel();
        if (borrowing->sentencePage != 0) {
            shownPage = borrowing->sentencePage;
        } else if (offeredPage != 0 &&
                   host_.dialogs().confirm(ConfirmButtons::YesNo, kResumeQuestion)) {
            shownPage = offeredPage;
        }
        view->setPageIndex(shownPage);
        // The view clamps a page past the end: the box shows the page it really turned to.
        const std::string pageText = pageBoxText(*view);
        settings.CurrentPage = pageText;
        settings.CurrentAnnotViewState = toolbar_.AnnotView->isChecked();
        if (borrowing->sentencePage != 0) {
            settings.CurrentSearchKeyWord = borrowing->sentenceKeyword;
            view->highlightText(QString::fromStdString(borrowing->sentenceKeyword));
            if (const QVector<PageRect> marks = view->highlightRects(); !marks.isEmpty()) {
                view->scrollToShow(marks.front());
            }
        }
        view->setAutoPageChange(true);
        TReaderSettings& stored = TabSettings_[tabName] = std::move(settings);
        // The toolbar shows the tab in front; the book may have opened behind another one.
        if (pages->currentWidget() == tab) {
            toolbar_.cmbZoom->setCurrentIndex(2);
            toolbar_.edPage->setText(QString::fromStdString(pageText));
            toolbar_.edSearch->setText(QString::fromStdString(stored.CurrentSearchKeyWord));
            toolbar_.CheckAutoPage->setChecked(true);
            paintToolCaptions(stored.Tools);
        }
        startTimers(tab, view, stored);

        // What the member has now: the saved document read (or known to be missing), the
        // carried entries, the page shown.
        const bool takenOver = journaled && !journaled->returned;
        loan.entry.savedDocumentRead = (takenOver && journaled->savedDocumentRead) ||
                                       borrowing->savedAnnotationsFailure.empty();
        recordLoan(idBaca, Durability::Now);
        if (loan.journal) {
            for (const JournalEntry& carried : loan.journal->entries()) {
                if (carried.refused && carried.id_konten == id && carried.id_baca != idBaca) {
                    loan.journal->remove(carried.id_baca, Durability::Now);
                }
            }
        }

        if (borrowing->origin == Borrowing::Origin::Search) {
            host_.setFrontBrowserView(BrowserViewId::Chromium7);
        } else if (borrowing->origin == Borrowing::Origin::Chart) {
            host_.setFrontBrowserView(BrowserViewId::Chromium6);
        }
        if (!borrowing->savedAnnotationsFailure.empty()) {
            host_.dialogs().warning(kSavedAnnotationsText + borrowing->savedAnnotationsFailure);
        }
    } catch (const std::exception& failure) {
        // The loan goes back and the member is back where "BACA" was pressed, before the box.
        undoOpening(id, tab);
        backToOrigin(borrowing);
        host_.dialogs().error(std::string("Error Exception #1287 : ") + failure.what());
        return;
    }
    host_.showReaderPanel();
}

// A book that could not be opened would hold its tab and its loan with no way to return it (and
// the program would refuse to close): its loan goes back at once and the tab is free again.
void Reader::undoOpening(const std::string& id_konten, QWidget* tab) {
    for (PdfView* const view : tab->findChildren<PdfView*>(QString(), Qt::FindDirectChildrenOnly)) {
        view->closeDocument();
        delete view;
    }
    TabSettings_.erase(tab->objectName().toStdString());
    const int tabIndex = host_.pageControl()->indexOf(tab);
    host_.pageControl()->setTabVisible(tabIndex, false);
    PageControl1Change();
    const auto book = OpenBooks_.find(id_konten);
    if (book == OpenBooks_.end()) {
        return;
    }
    auto [job, journal] = takeLoan(book->second);
    // What was not made in it is not sent: the saved documents stay as they are.
    job.entry.annotationsSent = job.entry.annotationsSent || job.entry.annotations.empty();
    job.entry.copiesSent = job.entry.copiesSent || job.entry.copiedTexts.empty();
    OpenBooks_.erase(book);
    startReturnTask(std::move(job), std::move(journal), false);
}

void Reader::connectView(PdfView* view, QWidget* tab) {
    connect(view, &PdfView::pageChanged, this,
            [this, view](int index) { PDFViewPageChange(view, index); });
    connect(view, &PdfView::mouseMove, this,
            [this, tab](Qt::MouseButton, Qt::KeyboardModifiers, Qt::MouseButtons, int, int) {
                resetIdle(tab);
            });
    connect(view, &PdfView::keyUp, this,
            [this, tab](int, Qt::KeyboardModifiers) { resetIdle(tab); });
    annotations_->connectView(view);
    textTools_->connectView(view);
    // Wheel and keys may reach the view's inner widgets first.
    view->installEventFilter(this);
    for (QWidget* const inner : view->findChildren<QWidget*>()) {
        inner->installEventFilter(this);
    }
}

void Reader::startTimers(QWidget* tab, PdfView* view, TReaderSettings& settings) {
    const QString tabName = tab->objectName();
    settings.IdleTime = 0;
    settings.CheckingTime = 0;
    settings.ReadStatus = 1;
    const auto makeTimer = [this, view, &tabName](const char* role) {
        auto* const timer = new QTimer(view);
        timer->setObjectName(tabName + QString::fromLatin1(role));
        timer->setInterval(limits_.tickMilliseconds);
        connect(timer, &QTimer::timeout, this, [this, timer] { TimerTick(timer); });
        timer->start();
        return timer;
    };
    settings.TimerIdle = makeTimer("_TimerIdle");
    settings.TimerChecking = makeTimer("_TimerChecking");
    settings.TimerRunning = true;
}

}  // namespace library
