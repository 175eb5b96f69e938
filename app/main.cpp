// The client's process entry. For now it provisions the data folder, fetches the partner
// settings and shows the partner's login page; the splash window, the version check, the main
// window with its seven views and the message dispatcher come with the application shell.
#include <QApplication>
#include <QWebEngineView>

#include "app/QtDialogs.h"
#include "app/ScriptBridge.h"
#include "app/WebEngineBrowserView.h"
#include "flows/BackgroundTask.h"
#include "service/FoliraLib.h"
#include "service/PageFiles.h"
#include "service/ServiceAnswer.h"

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
        QWebEngineView widget;
        widget.setContextMenuPolicy(Qt::NoContextMenu);
        widget.setWindowTitle(QStringLiteral("e-Ravona Library"));
        widget.resize(1280, 800);
        // Messages are heard but not yet acted on: the dispatcher comes with the shell.
        const library::ScriptBridge bridge(widget.page(), service.DataPath(),
                                           [](const library::ProcessMessage&) {});
        library::WebEngineBrowserView view(&widget);
        view.load(library::page_files::url(service.DataPath(), "loading.html"));
        widget.showMaximized();

        const library::Json partner = service.getClientJson();
        if (library::answerText(partner, "code") == "200") {
            service.renderLoginHtmlFile(view);
        } else {
            dialogs.error("Error : " + library::answerText(partner, "msg"));
        }
        exitCode = QApplication::exec();
        library::BackgroundTask::terminateAll();
    }
    return exitCode;
}
