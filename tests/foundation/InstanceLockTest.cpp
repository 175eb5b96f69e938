// The instance lock tells a lock held by another running instance apart from a lock that cannot
// be taken at all.
#include "service/InstanceLock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/foundation/LockHolderProcess.h"
#include "tests/support/IsolatedEnvironment.h"

namespace library {
namespace {

namespace fs = std::filesystem;
using State = InstanceLock::State;

fs::path scratch() {
    const fs::path folder = testing::IsolatedEnvironment::current().root() / "locks" /
                            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(folder);
    return folder;
}

TEST(InstanceLock, IsTakenAndFreedAgainOnRelease) {
    const fs::path lockFile = scratch() / "app.lock";
    {
        const InstanceLock lock(lockFile.string());
        EXPECT_EQ(lock.state(), State::Held);
        EXPECT_TRUE(lock.failure().empty());
        EXPECT_TRUE(fs::exists(lockFile));
    }
    EXPECT_FALSE(fs::exists(lockFile));
}

TEST(InstanceLock, HeldByAnotherRunningProcessMeansAnotherInstance) {
    const fs::path lockFile = scratch() / "app.lock";
    testing::LockHolderProcess holder(lockFile);
    ASSERT_TRUE(holder.holdsTheLock()) << holder.answer();
    {
        const InstanceLock lock(lockFile.string());
        EXPECT_EQ(lock.state(), State::HeldByAnotherInstance);
        EXPECT_TRUE(lock.failure().empty());
    }
    EXPECT_TRUE(fs::exists(lockFile));  // the other process's lock is left alone

    holder.release();
    EXPECT_EQ(InstanceLock(lockFile.string()).state(), State::Held);
}

// Failures that no running instance causes; they hold on any machine and for any user, root
// included (permission bits do not stop root).
TEST(InstanceLock, ALockThatCannotBeTakenIsAFailureWithItsReason) {
    const fs::path folder = scratch();
    std::ofstream(folder / "a file") << "not a folder";
    fs::create_directories(folder / "app.lock");
    const fs::path cases[] = {
        folder / "a file" / "app.lock",   // the parent is a regular file
        folder / "missing" / "app.lock",  // the parent does not exist
        folder / "app.lock",              // a folder stands where the lock file goes
    };
    for (const fs::path& lockFile : cases) {
        SCOPED_TRACE(lockFile.string());
        const InstanceLock lock(lockFile.string());
        EXPECT_EQ(lock.state(), State::Failed);
        EXPECT_FALSE(lock.isHeld());
        EXPECT_TRUE(
            lock.failure().starts_with("cannot take the lock file " + lockFile.string() + ": "))
            << lock.failure();
        EXPECT_GT(lock.failure().size(),
                  ("cannot take the lock file " + lockFile.string() + ": ").size());
    }
    EXPECT_FALSE(fs::exists(folder / "missing"));
    EXPECT_TRUE(fs::is_directory(folder / "app.lock"));
}

}  // namespace
}  // namespace library
