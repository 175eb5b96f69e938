#include <gtest/gtest.h>

#include <QProcess>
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

// The identity comes from the root file system's id, which the system's own `stat` reports too:
// another process reading the same machine must arrive at the same value.
TEST(DeviceIdentity, MatchesTheRootFileSystemIdSeenByAnotherProcess) {
    QProcess stat;
    stat.start("stat", {"-f", "-c", "%i", "/"});
    ASSERT_TRUE(stat.waitForFinished(10000));
    const QString hex = QString::fromLatin1(stat.readAllStandardOutput()).trimmed();
    ASSERT_EQ(hex.size(), 16) << hex.toStdString();
    bool ok = false;
    const quint32 high = hex.left(8).toUInt(&ok, 16);
    ASSERT_TRUE(ok);
    const quint32 low = hex.right(8).toUInt(&ok, 16);
    ASSERT_TRUE(ok);
    const quint32 folded = high ^ low;
    const std::string expected =
        folded == 0 ? kFallbackDeviceIdentity : formatDeviceIdentity(folded);
    EXPECT_EQ(deviceIdentity(), expected);
}

}  // namespace
}  // namespace library
