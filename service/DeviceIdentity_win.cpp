// The system volume's number on Windows: the serial number of the drive holding the Windows folder.
#include <windows.h>

#include <string>

#include "service/DeviceIdentity.h"

namespace library {

std::optional<std::uint32_t> systemVolumeSerial() {
    wchar_t windowsDirectory[MAX_PATH] = {};
    if (GetWindowsDirectoryW(windowsDirectory, MAX_PATH) == 0) {
        return std::nullopt;
    }
    const std::wstring root = std::wstring(1, windowsDirectory[0]) + L":\\";
    DWORD serial = 0;
    if (!GetVolumeInformationW(root.c_str(), nullptr, 0, &serial, nullptr, nullptr, nullptr, 0)) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(serial);
}

}  // namespace library
