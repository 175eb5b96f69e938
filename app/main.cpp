// The client's process entry. The windows, the version check and the login page come with the
// application shell; for now the client provisions its data folder and shows the loading page.
#include <QApplication>
#include <QUrl>
#include <QWebEngineView>
#include <filesystem>

#include "app/QtDialogs.h"
#include "flows/BackgroundTask.h"
#include "service/FoliraLib.h"

int main(int argc, char* argv[]) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("e-Ravona Library"));

    library::QtDialogs dialogs;
    int exitCode = 0;
    {
        library::TFoliraLib service(dialogs);
        if (service.isAnotherInstanceRunning()) {
            return 1;
        }
        QWebEngineView view;
        view.setContextMenuPolicy(Qt::NoContextMenu);
        view.setWindowTitle(QStringLiteral("e-Ravona Library"));
        view.resize(1280, 800);
        view.load(
            QUrl::fromLocalFile(QString::fromStdString(service.DataPath() + "/loading.html")));
        view.showMaximized();
        exitCode = QApplication::exec();
        library::BackgroundTask::terminateAll();
    }
    return exitCode;
}
