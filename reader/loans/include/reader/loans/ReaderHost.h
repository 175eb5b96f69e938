#pragma once

#include <atomic>
#include <string>

#include "flows/CatalogueWindow.h"

class QTabWidget;

namespace library {

class BoxGate;
struct ReaderToolbar;

// What the reader needs of the main window besides the catalogue's view of it: the toolbar, the
// page control with the three reader tabs, the reader panel, and the sentence search's keyword.
class ReaderHost : public CatalogueWindow {
public:
    virtual ReaderToolbar& readerToolbar() = 0;
    // The boxes of every window: what arrives while one is open waits for it to close.
    virtual BoxGate& boxGate() = 0;
    virtual QTabWidget* pageControl() = 0;
    // The reader panel to the front of the main window.
    virtual void showReaderPanel() = 0;
    // Brings the view to the front of the browser panel without showing that panel.
    virtual void setFrontBrowserView(BrowserViewId view) = 0;
    virtual std::string sentenceKeyword() const = 0;
    // True while a catalogue search or an in-book search runs; written by their workers too.
    virtual std::atomic<bool>& searchingFlag() = 0;
};

}  // namespace library
