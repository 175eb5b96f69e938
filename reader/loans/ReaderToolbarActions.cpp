// The shared reader toolbar and its keys acting on the active tab: zoom, page navigation, the
// annotation tool buttons, the two check boxes and the tab switch.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>
#include <exception>
#include <utility>

#include "reader/loans/Reader.h"
#include "reader/loans/ReaderHost.h"
#include "reader/loans/ReaderNavigation.h"
#include "reader/pageview/PdfView.h"
#include "reader/viewtools/InBookSearch.h"
#include "reader/viewtools/ReaderTextTools.h"
#include "reader/windows/ReaderKeys.h"
#include "reader/windows/ReaderToolbar.h"
#include "service/Dialogs.h"

namespace library {

namespace {

// The zoom box item of actual size.
constexpr int kActualSizeZoomIndex = 2;

// The view's scale for a zoom box item: fit page, fit width, 100 %, 200 %.
void SetZoom(PdfView& view, int index) {
    // The index is the item's position in the zoom box. Item 2 (actual size) has no case of its
    // own and takes the default, as does any index outside 0 to 3, so an unexpected index gives
    // 100 % and not an unchanged scale.
    switch (index) {
        case 0:
            view.setScaleMode(PdfView::ScaleMode::FitPage);
            break;
        case 1:
            view.setScaleMode(PdfView::ScaleMode::FitWidth);
            break;
        case 3:
            view.setScaleMode(PdfView::ScaleMode::Zoom, 200);
            break;
        default:
            view.setScaleMode(PdfView::ScaleMode::Zoom, 100);
            break;
    }
}

// Splits the colour number into the three channels a style sheet wants. ActiveToolColor, 446675 or
// 0x06D0D3, gives rgb(211, 208, 6); a tool that is off gets 0, which is black.
QString captionStyle(bool on) {
    const int colour = on ? Reader::ActiveToolColor : 0;
    // Red in the low byte.
    return QStringLiteral("QToolButton { color: rgb(%1, %2, %3); }")
        .arg(colour & 0xFF)
        .arg((colour >> 8) & 0xFF)
        .arg((colour >> 16) & 0xFF);
}

}  // namespace

// To be run once per toolbar: a second run would connect every handler again, and one click on
// Next would then turn two pages. The reader is the context object of each connection, so they end
// with it.
void Reader::connectToolbar() {
    connect(toolbar_.btnReturn, &QToolButton::clicked, this, [this] { btnReturnClick(); });
    connect(toolbar_.btnNext, &QToolButton::clicked, this, [this] { btnNextClick(); });
    connect(toolbar_.btnPrevious, &QToolButton::clicked, this, [this] { btnPreviousClick(); });
    // Only the member's choice: restoring a tab's index leaves its view's scale alone.
    connect(toolbar_.cmbZoom, &QComboBox::activated, this,
            [this](int index) { cmbZoomChange(index); });
    const std::pair<QToolButton*, ToolButton> tools[] = {
        {toolbar_.btnTextSelect, ToolButton::TextSelect},
        {toolbar_.btnAnnotHighlight, ToolButton::Highlight},
        {toolbar_.btnAnnotRect, ToolButton::Rectangle},
        {toolbar_.btnAnnotPen, ToolButton::Pen},
        {toolbar_.btnAnnotText, ToolButton::Note},
        {toolbar_.btnAnnotDelete, ToolButton::Delete}};
    // The tool is copied into each lambda, because the array is local and long gone when a click
    // arrives.
    for (const auto& [button, tool] : tools) {
        connect(button, &QToolButton::clicked, this,
                [this, tool = tool] { ButtonAnnotClick(tool); });
    }
    // From toggled, not clicked: a tool ticking the box from code stores it too.
    connect(toolbar_.AnnotView, &QCheckBox::toggled, this,
            [this](bool checked) { AnnotViewToggled(checked); });
    connect(toolbar_.CheckAutoPage, &QCheckBox::toggled, this,
            [this](bool checked) { CheckAutoPageToggled(checked); });
    // The index in the signal is dropped, since the handler looks up the active tab itself. That
    // also lets returnBook call it directly when hiding a tab changes no index and so sends no
    // signal.
    connect(host_.pageControl(), &QTabWidget::currentChanged, this,
            [this](int) { PageControl1Change(); });
}

void Reader::cmbZoomChange(int index) {
    PdfView* const view = activeView();
    if (view == nullptr) {
        return;
    }
    SetZoom(*view, index);
    // The subscript would insert a default record for an unknown tab name, so this relies on a tab
    // with a view already having its settings.
    TabSettings_[activeTabName()].CurrentZoomIndex = index;
}

// The view may belong to a tab in the background, so the record is found through the view's parent
// and not through the active tab. The view must therefore sit directly on its tab.
void Reader::PDFViewPageChange(PdfView* view, int /*index*/) {
    QWidget* const tab = view->parentWidget();
    const TDetailBook* const book = bookInTab(tab);
    const auto settings = TabSettings_.find(tab->objectName().toStdString());
    if (book == nullptr || settings == TabSettings_.end()) {
        return;
    }
    // Stored even when the box is left alone below, so switching back to this tab shows the page
    // it is really on.
    settings->second.CurrentPage = pageBoxText(*view);
    // A number being typed into the box is the member's until Enter, Escape or leaving it.
    const bool typing = toolbar_.edPage->hasFocus() && toolbar_.edPage->isModified();
    // Focus alone does not hold the text back: setText clears the modified flag, so only real
    // typing since the last update does.
    if (tab == host_.pageControl()->currentWidget() && !typing) {
        toolbar_.edPage->setText(QString::fromStdString(settings->second.CurrentPage));
    }
    // A page turn reaches the journal within a second or two.
    recordLoan(settings->second.IdBaca, Durability::Soon);
}

void Reader::btnNextClick() {
    try {
        PdfView* const view = activeView();
        // A current tab is not always a visible one: returnBook hides the tab and may leave its
        // index current.
        if (view == nullptr ||
            !host_.pageControl()->isTabVisible(host_.pageControl()->currentIndex())) {
            return;
        }
        // Page indexes start at 0. In a book of 10 pages the last index is 9, and 9 + 1 < 10
        // fails, so the view stays there.
        if (view->pageIndex() + 1 < view->pageCount()) {
            view->setPageIndex(view->pageIndex() + 1);
        }
    } catch (const std::exception& failure) {
        host_.dialogs().error(std::string("Failed Going Next Page : ") + failure.what());
    }
}

void Reader::btnPreviousClick() {
    try {
        PdfView* const view = activeView();
        if (view == nullptr ||
            !host_.pageControl()->isTabVisible(host_.pageControl()->currentIndex())) {
            return;
        }
        // On the first page, index 0, the click does nothing; there is no wrap to the last page.
        if (view->pageIndex() > 0) {
            view->setPageIndex(view->pageIndex() - 1);
        }
    } catch (const std::exception& failure) {
        host_.dialogs().error(std::string("Failed Going Previous Page : ") + failure.what());
    }
}

void Reader::ButtonAnnotClick(ToolButton button) {
    try {
        PdfView* const view = activeView();
        const auto settings = TabSettings_.find(activeTabName());
        if (view == nullptr || settings == TabSettings_.end()) {
            return;
        }
        // A reference into the tab's record, so whatever the click changes in the states is kept
        // for the next switch to this tab.
        ToolStates& tools = settings->second.Tools;
        const ToolClickEffect effect = clickToolButton(tools, button);
        // The test is for a value being present, not for it being true: a present false turns text
        // selection off, while an absent one leaves the view as it is.
        if (effect.textSelection) {
            view->setAllowUserTextSelection(*effect.textSelection);
        }
        if (effect.showAnnotations) {
            // If the box was clear, this runs AnnotViewToggled, which stores the state. If it was
            // already ticked no signal comes, hence the repaint of its own that follows.
            toolbar_.AnnotView->setChecked(true);
            view->repaintNow();
        }
        paintToolCaptions(tools);
    } catch (const std::exception& failure) {
        host_.dialogs().error(std::string("Error Exception #1355 : ") + failure.what());
    }
}

// Reached by the member's click and by code ticking the box. The state goes to whichever tab is
// active at that moment; with no book there, nothing is stored.
void Reader::AnnotViewToggled(bool checked) {
    PdfView* const view = activeView();
    const auto settings = TabSettings_.find(activeTabName());
    if (view == nullptr || settings == TabSettings_.end()) {
        return;
    }
    settings->second.CurrentAnnotViewState = checked;
    view->repaintNow();
}

void Reader::CheckAutoPageToggled(bool checked) {
    PdfView* const view = activeView();
    const auto settings = TabSettings_.find(activeTabName());
    if (view == nullptr || settings == TabSettings_.end()) {
        return;
    }
    // The view gets the setting now, and the record keeps it for PageControl1Change to restore.
    view->setAutoPageChange(checked);
    settings->second.AutoPageChange = checked;
}

void Reader::paintToolCaptions(const ToolStates& states) {
    const std::pair<QToolButton*, bool> captions[] = {
        {toolbar_.btnAnnotText, states.note},
        {toolbar_.btnAnnotRect, states.rectangle},
        {toolbar_.btnAnnotHighlight, states.highlight},
        {toolbar_.btnAnnotPen, states.pen},
        {toolbar_.btnTextSelect, states.textSelect},
        {toolbar_.btnAnnotDelete, states.annotDelete}};
    // All six are painted each time, so a tool that went off loses its colour along with the new
    // one gaining it.
    for (const auto& [button, on] : captions) {
        button->setStyleSheet(captionStyle(on));
    }
}

void Reader::PageControl1Change() {
    try {
        PdfView* const view = activeView();
        const auto found = TabSettings_.find(activeTabName());
        if (view == nullptr || found == TabSettings_.end()) {
            // No book in front: the toolbar shows none, not the one that was there last.
            toolbar_.edPage->clear();
            toolbar_.edSearch->clear();
            paintToolCaptions(ToolStates{});
            navigation_->activeTabChanged();
            return;
        }
        // Read first: ticking the boxes below stores into the same record.
        const TReaderSettings& settings = found->second;
        const bool annotationsShown = settings.CurrentAnnotViewState;
        const bool autoPageChange = settings.AutoPageChange;
        const ToolStates tools = settings.Tools;
        // Setting the text also clears the modified flag, so a number half typed for the previous
        // tab does not block later page updates.
        toolbar_.edPage->setText(QString::fromStdString(settings.CurrentPage));
        toolbar_.cmbZoom->setCurrentIndex(settings.CurrentZoomIndex);
        toolbar_.edSearch->setText(QString::fromStdString(settings.CurrentSearchKeyWord));
        // When the value differs from the previous tab's, AnnotViewToggled runs and writes the
        // same value back into this tab's record.
        toolbar_.AnnotView->setChecked(annotationsShown);
        paintToolCaptions(tools);
        view->setAllowUserTextSelection(textSelectionFor(tools));
        // Set on the view directly, because the check box sends no signal when both tabs have the
        // same setting.
        view->setAutoPageChange(autoPageChange);
        toolbar_.CheckAutoPage->setChecked(autoPageChange);
        navigation_->activeTabChanged();
        view->repaintNow();
    } catch (const std::exception& failure) {
        host_.dialogs().error(std::string("Error Exception #1336 : ") + failure.what());
    }
}

void Reader::connectKeys() {
    // The buttons' own handlers: the same rules as a click.
    bindReaderKeys(toolbar_, this,
                   {.bookShown = [this] { return activeView() != nullptr; },
                    .findNext = [this] { textTools_->search().btnSearchNextClick(); },
                    .findPrevious = [this] { textTools_->search().btnSearchPreviousClick(); },
                    .zoomIn = [this] { chooseZoom(toolbar_.cmbZoom->currentIndex() + 1); },
                    .zoomOut = [this] { chooseZoom(toolbar_.cmbZoom->currentIndex() - 1); },
                    .actualSize = [this] { chooseZoom(kActualSizeZoomIndex); },
                    .nextBook = [this] { showNextBook(1); },
                    .previousBook = [this] { showNextBook(-1); },
                    .toggleSidePanel = [this] { navigation_->toggleSidePanel(); },
                    .bookmarks = [this] { emit navigation_->bookmarkWindowAsked(); }});
}

// Steps through the box's items, not through percentages: zooming in from fit width (1) gives 100
// % (2), then 200 % (3).
void Reader::chooseZoom(int index) {
    const int last = toolbar_.cmbZoom->count() - 1;
    // With four items the last index is 3, so zooming in from 3 asks for 4 and is ignored, as is
    // -1 from item 0.
    if (index < 0 || index > last || index == toolbar_.cmbZoom->currentIndex()) {
        return;
    }
    toolbar_.cmbZoom->setCurrentIndex(index);
    // Changing the index from code does not emit activated, so the handler is called by hand;
    // without it the box would change and the page would not.
    cmbZoomChange(index);
}

void Reader::showNextBook(int step) {
    QTabWidget* const tabs = host_.pageControl();
    const int count = tabs->count();
    // Distances stop at count - 1, so the current tab is never tried, and with no other book open
    // nothing changes.
    for (int distance = 1; distance < count; ++distance) {
        // The remainder of a negative number is negative in C++, hence the added count. From tab 0
        // of 3 with step -1: -1 % 3 is -1, plus 3 is 2, so the search goes on at the last tab.
        const int tab = ((tabs->currentIndex() + step * distance) % count + count) % count;
        if (viewOf(tab) != nullptr) {
            // The change of index emits currentChanged, and PageControl1Change then brings the
            // toolbar in line with the new book.
            tabs->setCurrentIndex(tab);
            return;
        }
    }
}

}  // namespace library
