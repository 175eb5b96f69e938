/*
 * Launches the updater as a process that outlives the client; an empty program path counts as
 * failure and nothing is started.
 */
#include "app/Updater.h"

#include <QProcess>
#include <QString>

#include "service/HelperPrograms.h"

namespace library::updater {

bool start(const std::string& url) {
    const QString program = findHelperProgram(QStringLiteral("updater"));
    return !program.isEmpty() && QProcess::startDetached(program, {QString::fromStdString(url)});
}

}  // namespace library::updater
