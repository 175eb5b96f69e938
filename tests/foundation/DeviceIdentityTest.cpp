#include <gtest/gtest.h>

#include <QProcess>
#include <optional>
#include <regex>

#include "service/DeviceIdentity.h"
#include "service/FoliraLib.h"

namespace library {
namespace {

TEST(DeviceIdentity, FormatsEightUpperCaseHexDigitsWithLeadingZeros) {
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0x0u, "00000000"},
        {0xABCu, "00000ABC"},
        {0x1a2b3c4du, "1A2B3C4D"},
        {0xFFFFFFFFu, "FFFFFFFF"},
    };
    for (const auto& [serial, expected] : cases) {
        EXPECT_EQ(formatDeviceIdentity(serial), expected) << serial;
    }
}

TEST(DeviceIdentity, IsEightHexDigitsAndStableAcrossCalls) {
    const std::string first = TFoliraLib::GetHardDiskSerial();
    EXPECT_TRUE(std::regex_match(first, std::regex("[0-9A-F]{8}"))) << first;
    EXPECT_EQ(first, TFoliraLib::GetHardDiskSerial());
}

// Known ids and their folds, worked out by hand: high half XOR low half; 0 means no id.
TEST(DeviceIdentity, FoldsTheFileSystemIdToThirtyTwoBits) {
    const std::pair<std::uint64_t, std::optional<std::uint32_t>> cases[] = {
        {0x0000000000000000u, std::nullopt},  // no id at all
        {0x1234567812345678u, std::nullopt},  // equal halves fold to 0
        {0x00000000ABCDEF01u, 0xABCDEF01u},   // high half zero
        {0xABCDEF0100000000u, 0xABCDEF01u},   // low half zero: the order of the halves is free
        {0x0123456789ABCDEFu, 0x88888888u},   // a leading zero, printed with 15 digits by stat
        {0x0000000100000000u, 0x00000001u},  {0x0000FFFFFFFF0000u, 0xFFFFFFFFu},
        {0xF604ACA2EC684038u, 0x1A6CEC9Au},  {0x00000ABC00000000u, 0x00000ABCu},
    };
    for (const auto& [fsid, expected] : cases) {
        EXPECT_EQ(foldFileSystemId(fsid), expected) << std::hex << fsid;
    }
}

// The identity comes from the root file system's id, which the system's own `stat` reports too:
// another process reading the same machine must arrive at the same value. `stat` prints the id
// as a number without leading zeros, so it is read as a number, whatever its width.
TEST(DeviceIdentity, MatchesTheRootFileSystemIdSeenByAnotherProcess) {
    QProcess stat;
    stat.start("stat", {"-f", "-c", "%i", "/"});
    ASSERT_TRUE(stat.waitForFinished(10000));
    const QString hex = QString::fromLatin1(stat.readAllStandardOutput()).trimmed();
    bool ok = false;
    const std::uint64_t fsid = hex.toULongLong(&ok, 16);
    ASSERT_TRUE(ok) << hex.toStdString();
    const auto folded = foldFileSystemId(fsid);
    EXPECT_EQ(deviceIdentity(), folded ? formatDeviceIdentity(*folded) : kFallbackDeviceIdentity)
        << hex.toStdString();
}

}  // namespace
}  // namespace library
