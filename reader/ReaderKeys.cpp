// The keys readers of PDF books expect: find, find again, zoom in steps and moving between the
// open books. They belong to the reader panel only: catalogue pages keep every key.
#include <QComboBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QShortcut>
#include <QTabWidget>
#include <QWidget>
#include <functional>
#include <initializer_list>

#include "reader/InBookSearch.h"
#include "reader/Reader.h"
#include "reader/ReaderHost.h"
#include "reader/ReaderTextTools.h"
#include "reader/ReaderToolbar.h"

namespace library {

namespace {

// The zoom box item of actual size.
constexpr int kActualSizeZoomIndex = 2;

}  // namespace

void Reader::connectKeys() {
    // The toolbar is visible exactly while the reader panel is in front, so a window shortcut
    // owned by it is live there and nowhere else.
    QWidget* const owner = toolbar_.PanelToolbar;
    const auto bind = [this, owner](std::initializer_list<QKeySequence> keys,
                                    std::function<void()> action) {
        for (const QKeySequence& key : keys) {
            auto* const shortcut = new QShortcut(key, owner);
            shortcut->setContext(Qt::WindowShortcut);
            connect(shortcut, &QShortcut::activated, this, [this, action] {
                if (activeView() != nullptr) {
                    action();
                }
            });
        }
    };
    bind({QKeySequence(Qt::CTRL | Qt::Key_F)}, [this] {
        toolbar_.edSearch->setFocus(Qt::ShortcutFocusReason);
        toolbar_.edSearch->selectAll();
    });
    // The buttons' own handlers: the same rules as a click.
    bind({QKeySequence(Qt::Key_F3)}, [this] { textTools_->search().btnSearchNextClick(); });
    bind({QKeySequence(Qt::SHIFT | Qt::Key_F3)},
         [this] { textTools_->search().btnSearchPreviousClick(); });
    // Ctrl+= for keyboards whose plus needs Shift.
    bind({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)},
         [this] { chooseZoom(toolbar_.cmbZoom->currentIndex() + 1); });
    bind({QKeySequence(Qt::CTRL | Qt::Key_Minus)},
         [this] { chooseZoom(toolbar_.cmbZoom->currentIndex() - 1); });
    bind({QKeySequence(Qt::CTRL | Qt::Key_0)}, [this] { chooseZoom(kActualSizeZoomIndex); });
    // X11 reports Shift+Tab as Backtab.
    bind({QKeySequence(Qt::CTRL | Qt::Key_Tab)}, [this] { showNextBook(1); });
    bind({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab)},
         [this] { showNextBook(-1); });
}

void Reader::chooseZoom(int index) {
    const int last = toolbar_.cmbZoom->count() - 1;
    if (index < 0 || index > last || index == toolbar_.cmbZoom->currentIndex()) {
        return;
    }
    toolbar_.cmbZoom->setCurrentIndex(index);
    cmbZoomChange(index);
}

void Reader::showNextBook(int step) {
    QTabWidget* const tabs = host_.pageControl();
    const int count = tabs->count();
    for (int distance = 1; distance < count; ++distance) {
        const int tab = ((tabs->currentIndex() + step * distance) % count + count) % count;
        if (viewOf(tab) != nullptr) {
            tabs->setCurrentIndex(tab);
            return;
        }
    }
}

}  // namespace library
