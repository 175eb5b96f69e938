// The client's process entry: start-up through the splash window and the version check, then the
// main window until the member closes it. Qt WebEngine runs its sub-processes from its own
// executable, so this program is only ever the main process.
#include <QApplication>

#include "app/ClientShell.h"
#include "app/FormMain.h"
#include "app/QtDialogs.h"

int main(int argc, char* argv[]) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QApplication::setApplicationDisplayName(QString::fromLatin1(library::TFormMain::kCaption));
    // The program ends when the main window has accepted its close, not when a window hides.
    QApplication::setQuitOnLastWindowClosed(false);

    library::QtDialogs dialogs;
    library::ClientShell shell(dialogs);
    if (shell.start() == library::ClientShell::Start::MustEnd) {
        return 1;
    }
    QObject::connect(shell.mainWindow(), &library::TFormMain::closed, &application,
                     &QCoreApplication::quit, Qt::QueuedConnection);
    shell.showMainWindow();
    return QApplication::exec();
}
