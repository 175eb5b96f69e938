/*
 * Wires the bookmark window to the reader's navigation in both directions. Changes of the active
 * book and requests to open the window flow from navigation to the window, while adding, opening
 * and deleting flow back as calls on navigation. The window gets its content through
 * showActiveBook, which reads the current state afresh each time.
 */
#include "app/BookmarkWindowLink.h"

#include <QGuiApplication>
#include <QScreen>

#include "app/FormBookmark.h"
#include "reader/loans/ReaderNavigation.h"

namespace library {

namespace {

void showActiveBook(TFormBookmark& window, const ReaderNavigation& navigation) {
    if (const std::optional<ReaderNavigation::ShownBook> book = navigation.shownBook()) {
        window.showBook(book->title, book->page, navigation.activeBookmarks());
    } else {
        window.showNoBook();
    }
}

}  // namespace

// Call once per pair, as a second call would double every connection. The lambdas hold plain
// references, but Qt drops each connection when its sender or receiver is destroyed.
void linkBookmarkWindow(TFormBookmark& window, ReaderNavigation& navigation) {
    QObject::connect(&navigation, &ReaderNavigation::activeBookChanged, &window,
                     [&window, &navigation] { showActiveBook(window, navigation); });
    QObject::connect(
        &navigation, &ReaderNavigation::bookmarkWindowAsked, &window, [&window, &navigation] {
            showActiveBook(window, navigation);
            // Centred when it opens; where the member moved it while it stays open.
            if (const QScreen* const screen = QGuiApplication::primaryScreen();
                screen != nullptr && !window.isVisible()) {
                // Subtracting the window's own centre gives its top-left corner: a 400x300 window
                // on a 1920x1040 area at the origin moves to (959-199, 519-149) = (760, 370).
                window.move(screen->availableGeometry().center() - window.rect().center());
            }
            window.show();
            window.raise();
            window.activateWindow();
        });
    QObject::connect(&window, &TFormBookmark::addRequested, &navigation,
                     [&navigation](const QString& title) { navigation.addBookmark(title); });
    QObject::connect(&window, &TFormBookmark::openRequested, &navigation,
                     [&navigation](int page) { navigation.goToPage(page); });
    QObject::connect(&window, &TFormBookmark::deleteRequested, &navigation,
                     [&navigation](int index) { navigation.removeBookmark(index); });
    // Signals report only later changes, so the state at link time is shown here.
    showActiveBook(window, navigation);
}

}  // namespace library
