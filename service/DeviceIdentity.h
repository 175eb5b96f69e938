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

// Eight upper-case hexadecimal digits, leading zeros included.
std::string formatDeviceIdentity(std::uint32_t serial);

// The identity of this machine, or kFallbackDeviceIdentity when the serial cannot be read.
std::string deviceIdentity();

}  // namespace library
