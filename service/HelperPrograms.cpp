/*
 * Turns a helper's bare name into candidate paths and takes the first that is an executable file;
 * the one-argument search supplies the running program's folder to the other.
 */
#include "service/HelperPrograms.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace library {

QStringList helperProgramPlaces(const QString& name, const QString& clientFolder) {
#ifdef Q_OS_WIN
    const QString fileName = name + QStringLiteral(".exe");
#else
    const QString& fileName = name;
#endif
    const QDir client(clientFolder);
    // cleanPath folds ".." as text without touching the disk: client folder /opt/app/bin gives
    // /opt/app/libexec/library-client/<name> as the second place.
    return {QDir::cleanPath(client.filePath(fileName)),
            QDir::cleanPath(client.filePath(QString::fromLatin1(kInstalledHelperFolder) +
                                            QLatin1Char('/') + fileName))};
}

QString findHelperProgram(const QString& name, const QString& clientFolder) {
    for (const QString& place : helperProgramPlaces(name, clientFolder)) {
        const QFileInfo program(place);
        if (program.isFile() && program.isExecutable()) {
            return program.absoluteFilePath();
        }
    }
    return {};
}

QString findHelperProgram(const QString& name) {
    if (QCoreApplication::instance() == nullptr) {
        return {};
    }
    return findHelperProgram(name, QCoreApplication::applicationDirPath());
}

}  // namespace library
