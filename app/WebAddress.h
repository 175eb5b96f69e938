#pragma once

#include <string>

namespace library {

// True for an http or https URL with a host: the only addresses the client hands to the
// member's web browser or to the updater.
bool isWebAddress(const std::string& text);

}  // namespace library
