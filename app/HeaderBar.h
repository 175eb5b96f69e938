#pragma once

class QFrame;
class QPushButton;
class QWidget;

namespace library {

// The main window's header: two navigation buttons on the left, help and About on the right.
struct HeaderBar {
    QFrame* PanelHeader = nullptr;
    QPushButton* btnLibrary = nullptr;
    QPushButton* btnReader = nullptr;
    QPushButton* btnHelp = nullptr;
    QPushButton* btnAbout = nullptr;
};

HeaderBar buildHeaderBar(QWidget* parent);

}  // namespace library
