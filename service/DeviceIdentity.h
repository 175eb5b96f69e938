#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace library {

// The device identity sent to the service: a stable 32-bit number of the system drive as exactly
// eight upper-case hexadecimal digits.
inline constexpr const char* kFallbackDeviceIdentity = "00000000";

// The raw 32-bit number of the system volume, or nothing when the system does not tell it.
// Implemented once per operating system.
std::optional<std::uint32_t> systemVolumeSerial();

// A 64-bit file-system id folded to 32 bits: its two halves combined by exclusive or, so the
// order in which a system stores the halves does not matter. Nothing when the fold is 0, which is
// what file systems without an id report.
std::optional<std::uint32_t> foldFileSystemId(std::uint64_t fsid);

// Eight upper-case hexadecimal digits, leading zeros included.
std::string formatDeviceIdentity(std::uint32_t serial);

// The identity of this machine, or kFallbackDeviceIdentity when the serial cannot be read.
std::string deviceIdentity();

}  // namespace library
