#include "service/DeviceIdentity.h"

#include <cstdio>

namespace library {

std::string formatDeviceIdentity(std::uint32_t serial) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(serial));
    return text;
}

std::string deviceIdentity() {
    const auto serial = systemVolumeSerial();
    return serial ? formatDeviceIdentity(*serial) : kFallbackDeviceIdentity;
}

}  // namespace library
