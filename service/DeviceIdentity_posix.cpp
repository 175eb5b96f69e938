// The system volume's number on POSIX systems: the file-system id of the root folder, folded to
// 32 bits. It is fixed for a mounted file system, so every run on one machine gets the same value.
#include <sys/statvfs.h>

#include "service/DeviceIdentity.h"

namespace library {

std::optional<std::uint32_t> systemVolumeSerial() {
    struct statvfs info {};
    if (statvfs("/", &info) != 0) {
        return std::nullopt;
    }
    return foldFileSystemId(static_cast<std::uint64_t>(info.f_fsid));
}

}  // namespace library
