// The keys belong to the reader panel only: catalogue pages keep every key.
#include "reader/windows/ReaderKeys.h"

#include <QKeySequence>
#include <QLineEdit>
#include <QShortcut>
#include <QWidget>
#include <initializer_list>
#include <memory>
#include <utility>

#include "reader/windows/ReaderToolbar.h"

namespace library {

void bindReaderKeys(ReaderToolbar& toolbar, QObject* context, ReaderKeyActions actions) {
    // The toolbar is visible exactly while the reader panel is in front, so a window shortcut
    // owned by it is live there and nowhere else.
    QWidget* const owner = toolbar.PanelToolbar;
    const auto shared = std::make_shared<const ReaderKeyActions>(std::move(actions));
    const auto bind = [owner, context, shared](std::initializer_list<QKeySequence> keys,
                                               std::function<void()> action) {
        for (const QKeySequence& key : keys) {
            auto* const shortcut = new QShortcut(key, owner);
            shortcut->setContext(Qt::WindowShortcut);
            QObject::connect(shortcut, &QShortcut::activated, context, [shared, action] {
                if (shared->bookShown()) {
                    action();
                }
            });
        }
    };
    QLineEdit* const search = toolbar.edSearch;
    bind({QKeySequence(Qt::CTRL | Qt::Key_F)}, [search] {
        search->setFocus(Qt::ShortcutFocusReason);
        search->selectAll();
    });
    // Go to a page: the page box takes the number, Enter turns to it.
    QLineEdit* const page = toolbar.edPage;
    bind({QKeySequence(Qt::CTRL | Qt::Key_G)}, [page] {
        page->setFocus(Qt::ShortcutFocusReason);
        page->selectAll();
    });
    bind({QKeySequence(Qt::Key_F9)}, shared->toggleSidePanel);
    bind({QKeySequence(Qt::CTRL | Qt::Key_D)}, shared->bookmarks);
    bind({QKeySequence(Qt::Key_F3)}, shared->findNext);
    bind({QKeySequence(Qt::SHIFT | Qt::Key_F3)}, shared->findPrevious);
    // Ctrl+= for keyboards whose plus needs Shift.
    bind({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)},
         shared->zoomIn);
    bind({QKeySequence(Qt::CTRL | Qt::Key_Minus)}, shared->zoomOut);
    bind({QKeySequence(Qt::CTRL | Qt::Key_0)}, shared->actualSize);
    // X11 reports Shift+Tab as Backtab.
    bind({QKeySequence(Qt::CTRL | Qt::Key_Tab)}, shared->nextBook);
    bind({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab)},
         shared->previousBook);
}

}  // namespace library
