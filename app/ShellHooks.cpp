/*
 * Wires the default hooks to the detached updater start and to QDesktopServices.
 */
#include "app/ShellHooks.h"

#include <QDesktopServices>

#include "app/Updater.h"

namespace library {

ShellHooks ShellHooks::defaults() {
    return {&updater::start, [](const QUrl& url) { return QDesktopServices::openUrl(url); }};
}

}  // namespace library
