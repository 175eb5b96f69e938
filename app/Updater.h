#pragma once

#include <string>

namespace library::updater {

// Starts the updater program (beside the client, or in the installed helper folder), detached, with
// the URL as its one argument. False when it could not be started.
bool start(const std::string& url);

}  // namespace library::updater
