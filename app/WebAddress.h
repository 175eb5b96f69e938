#pragma once

#include <cstddef>
#include <string>

namespace library {

// Longer addresses are not handed on: no real link needs more, and the desktop's opener and the
// updater take the address on a command line.
inline constexpr std::size_t kMaxWebAddressLength = 8192;

// True for an http or https URL with a host, of at most kMaxWebAddressLength characters: the
// only addresses the client hands to the member's web browser or to the updater.
bool isWebAddress(const std::string& text);

}  // namespace library
