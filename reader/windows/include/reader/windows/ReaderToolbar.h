#pragma once

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;

namespace library {

// The reader's toolbar, shared by the three reader tabs. Laid out here; the reader gives it its
// behaviour.
struct ReaderToolbar {
    QWidget* PanelToolbar = nullptr;
    QToolButton* btnReturn = nullptr;
    QToolButton* btnInfo = nullptr;
    QComboBox* cmbZoom = nullptr;
    QCheckBox* CheckAutoPage = nullptr;
    QToolButton* btnPrevious = nullptr;
    QLineEdit* edPage = nullptr;
    QToolButton* btnNext = nullptr;
    // Opens and closes the active tab's side panel (contents, bookmarks, search hits); placed by
    // the window at the start of the tab row.
    QToolButton* btnNavigationPanel = nullptr;
    QToolButton* btnTextSelect = nullptr;
    QCheckBox* AnnotView = nullptr;
    QToolButton* btnAnnotHighlight = nullptr;
    QToolButton* btnAnnotRect = nullptr;
    QToolButton* btnAnnotPen = nullptr;
    QToolButton* btnAnnotText = nullptr;
    QToolButton* btnAnnotDelete = nullptr;
    QToolButton* btnAnnotSettings = nullptr;
    QLineEdit* edSearch = nullptr;
    QToolButton* btnSearchPrevious = nullptr;
    QToolButton* btnSearchNext = nullptr;
    QLabel* lblSearchProgress = nullptr;
    QGroupBox* GroupBookmark = nullptr;
    // Brings up the bookmark window for the book in front.
    QToolButton* btnBookmark = nullptr;
};

ReaderToolbar buildReaderToolbar(QWidget* parent);

}  // namespace library
