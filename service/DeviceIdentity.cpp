/*
 * Makes the identity text from the volume's number, or takes the fixed fallback when there is
 * none.
 */
#include "service/DeviceIdentity.h"

#include <cstdio>

namespace library {

std::optional<std::uint32_t> foldFileSystemId(std::uint64_t fsid) {
    // 0x0000000100000002 folds to 3; two equal halves cancel out to 0 and give nothing.
    const auto folded = static_cast<std::uint32_t>(fsid ^ (fsid >> 32));
    if (folded == 0) {
        return std::nullopt;
    }
    return folded;
}

std::string formatDeviceIdentity(std::uint32_t serial) {
    // Eight digits and the terminating zero.
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(serial));
    return text;
}

std::string deviceIdentity() {
    const auto serial = systemVolumeSerial();
    return serial ? formatDeviceIdentity(*serial) : kFallbackDeviceIdentity;
}

}  // namespace library
