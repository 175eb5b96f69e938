/*
 * Sets up the reader's text, navigation and annotation helpers and answers which view, book or
 * loan belongs to which tab. Three keys tie the state together: OpenBooks_ goes by book id,
 * TabSettings_ by the tab's object name and openLoans_ by id_baca. A view is found as a direct
 * child of its tab sheet, and the way back from view to tab is parentWidget(). Input on a view
 * sets its tab's idle time back to zero.
 */
#include "reader/loans/Reader.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>

#include "reader/loans/ReaderAnnotations.h"
#include "reader/loans/ReaderHost.h"
#include "reader/loans/ReaderNavigation.h"
#include "reader/pageview/PdfView.h"
#include "reader/viewtools/ReaderTextTools.h"
#include "reader/windows/ReaderToolbar.h"

namespace library {

Reader::Reader(ReaderHost& host)
    : QObject(nullptr),
      host_(host),
      toolbar_(host.readerToolbar()),
      annotations_(std::make_unique<ReaderAnnotations>(*this, host)) {
    connectToolbar();
    textTools_ = std::make_unique<ReaderTextTools>(ReaderTextContext{
        toolbar_, *host.pageControl(), OpenBooks_, TabSettings_, host.dialogs(),
        host.searchingFlag(),
        [this](const std::string& idBaca) { recordLoan(idBaca, Durability::Now); }});
    // Navigation gets functions instead of a view or a book, so each call sees the tab that is in
    // front at that moment.
    navigation_ = std::make_unique<ReaderNavigation>(NavigationContext{
        toolbar_, [this] { return activeView(); },
        [this](const PdfView* view) { return textTools_->search().pageTextsOf(view); },
        [this](const PdfView* view) -> std::optional<NavigationContext::Book> {
            const TDetailBook* const book =
                view == nullptr ? nullptr : bookInTab(view->parentWidget());
            if (book == nullptr) {
                return std::nullopt;
            }
            const auto loan = openLoans_.find(book->id_baca);
            // A book without an entry in openLoans_ is still handed over, with a null journal.
            return NavigationContext::Book{
                book->id, QString::fromStdString(book->judul),
                loan == openLoans_.end() ? nullptr : loan->second.journal};
        },
        [this] { host_.showReaderPanel(); }});
    connectKeys();
}

// Defaulted here because deleting what the unique_ptr members hold needs the complete helper
// types, which this file includes.
Reader::~Reader() = default;

void Reader::reset() {
    annotations_->reset();
}

// An index outside the tabs, such as the -1 that currentIndex() gives when there are none, yields
// a null sheet and so a null view.
PdfView* Reader::viewOf(int tab) const {
    const QWidget* const sheet = host_.pageControl()->widget(tab);
    return sheet == nullptr ? nullptr
                            : sheet->findChild<PdfView*>(QString(), Qt::FindDirectChildrenOnly);
}

PdfView* Reader::activeView() const {
    return viewOf(host_.pageControl()->currentIndex());
}

// The name is the key into TabSettings_; it is empty when no tab is current.
std::string Reader::activeTabName() const {
    const QWidget* const sheet = host_.pageControl()->currentWidget();
    return sheet == nullptr ? std::string() : sheet->objectName().toStdString();
}

// The result points into OpenBooks_, so it must not be kept beyond the life of that entry.
TDetailBook* Reader::bookInTab(const QWidget* tab) {
    for (auto& [id, book] : OpenBooks_) {
        if (book.TabSheet == tab) {
            return &book;
        }
    }
    return nullptr;
}

TDetailBook* Reader::bookWithLoan(const std::string& idBaca) {
    for (auto& [id, book] : OpenBooks_) {
        if (book.id_baca == idBaca) {
            return &book;
        }
    }
    return nullptr;
}

// Free means that the tab holds no PdfView: with views in tabs 0 and 2, tab 1 is returned. On
// null, a borrowing hands its new loan straight back.
QWidget* Reader::firstFreeTab() const {
    for (int i = 0; i < host_.pageControl()->count(); ++i) {
        if (viewOf(i) == nullptr) {
            return host_.pageControl()->widget(i);
        }
    }
    return nullptr;
}

void Reader::resetIdle(const QWidget* tab) {
    if (tab == nullptr) {
        return;
    }
    // Looked up with find, so a tab without settings is left alone and gains no blank entry.
    const auto settings = TabSettings_.find(tab->objectName().toStdString());
    if (settings != TabSettings_.end()) {
        settings->second.IdleTime = 0;
    }
}

// Goes by loan instead of by tab, for callers that know only the id_baca; an id that matches no
// settings changes nothing.
void Reader::activityOnLoan(const std::string& idBaca) {
    for (auto& [name, settings] : TabSettings_) {
        if (settings.IdBaca == idBaca) {
            settings.IdleTime = 0;
        }
    }
}

bool Reader::eventFilter(QObject* watched, QEvent* event) {
    // Turning pages with the wheel or the keys is reading as much as moving the pointer.
    if (event->type() == QEvent::Wheel || event->type() == QEvent::KeyPress) {
        // The watched object may be a child inside the view, so the parents are climbed to the
        // nearest PdfView, whose own parent is the tab.
        for (QObject* object = watched; object != nullptr; object = object->parent()) {
            if (const auto* const view = qobject_cast<PdfView*>(object)) {
                resetIdle(view->parentWidget());
                break;
            }
        }
    }
    // The event is only observed: the base class returns false, so the scroll or key press still
    // reaches its target.
    return QObject::eventFilter(watched, event);
}

}  // namespace library
