#pragma once

#include <functional>

class QObject;

namespace library {

struct ReaderToolbar;

// What the reader's keys do; the reader fills it in. Each key acts only while `bookShown` holds.
struct ReaderKeyActions {
    std::function<bool()> bookShown;
    std::function<void()> findNext;
    std::function<void()> findPrevious;
    std::function<void()> zoomIn;
    std::function<void()> zoomOut;
    std::function<void()> actualSize;
    std::function<void()> nextBook;
    std::function<void()> previousBook;
    std::function<void()> toggleSidePanel;
    std::function<void()> bookmarks;
};

// Binds the keys readers of PDF books expect to the toolbar's window: find (Ctrl+F), find again
// (F3, Shift+F3), zoom in steps (Ctrl+plus, Ctrl+minus, Ctrl+0), moving between the open books
// (Ctrl+Tab, Ctrl+Shift+Tab), go to a page (Ctrl+G into the page box), the side panel (F9) and
// the bookmark window (Ctrl+D). The shortcuts live as long as `context`.
void bindReaderKeys(ReaderToolbar& toolbar, QObject* context, ReaderKeyActions actions);

}  // namespace library
