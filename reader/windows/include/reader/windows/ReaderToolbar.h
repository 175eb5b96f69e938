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
    // Hidden and without action.
    QGroupBox* GroupBookmark = nullptr;
};

ReaderToolbar buildReaderToolbar(QWidget* parent);

}  // namespace library
