#pragma once

#include <QString>
#include <QStringList>

namespace library {

// The folder of an installed tree's helper programs, relative to the client's own folder
// (<prefix>/bin beside <prefix>/libexec/library-client).
inline constexpr const char* kInstalledHelperFolder = "../libexec/library-client";

// Where the helper program `name` (no platform suffix) is looked for, in order: beside the client
// (build folders and tests), then the installed tree's helper folder. `clientFolder` is the
// running client's folder.
QStringList helperProgramPlaces(const QString& name, const QString& clientFolder);

// The first of those places holding an executable file, as an absolute path; empty when none
// does.
QString findHelperProgram(const QString& name, const QString& clientFolder);

// The same for the running program's folder; empty without a QCoreApplication.
QString findHelperProgram(const QString& name);

}  // namespace library
