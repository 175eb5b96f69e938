#include "app/Updater.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

namespace library::updater {

bool start(const std::string& url) {
#ifdef Q_OS_WIN
    const QString program = QStringLiteral("updater.exe");
#else
    const QString program = QStringLiteral("updater");
#endif
    return QProcess::startDetached(QDir(QCoreApplication::applicationDirPath()).filePath(program),
                                   {QString::fromStdString(url)});
}

}  // namespace library::updater
