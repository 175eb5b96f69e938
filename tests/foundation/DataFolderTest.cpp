/*
 * Starts the service context on a parent folder of its own per test, then checks the files on disk
 * and the dialogs that were recorded. Construction takes a lock file next to the data folder,
 * replaces whatever the folder held and unpacks the page assets into it; destruction deletes the
 * folder again. A start without the lock must leave the folder untouched at both ends. Start-up
 * problems come out as recorded error dialogs and not as exceptions, so tests look at the dialogs
 * first. Inner blocks end a service at a chosen point, which lets the test see what its destructor
 * left behind.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QCoreApplication>
#include <QSysInfo>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "BuildSettings.h"
#include "service/DataFolder.h"
#include "service/FoliraLib.h"
#include "service/PageFiles.h"
#include "service/StyleRewrite.h"
#include "tests/foundation/LockHolderProcess.h"
#include "tests/support/IsolatedEnvironment.h"
#include "tests/support/RecordingDialogs.h"

namespace library {
namespace {

namespace fs = std::filesystem;
using testing::IsolatedEnvironment;
using testing::RecordingDialogs;

// Going through u8string states that the bytes are UTF-8, so the accented letter in the test path
// does not depend on the platform's narrow encoding.
fs::path u8path(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

// A missing file reads as an empty string, the same as an empty one. Tests that need the file to
// be there therefore look for expected content, or check its existence separately.
std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the next line of the test runs.
    std::ofstream(file, std::ios::binary) << text;
}

// The test's name is part of the path, so no test of this fixture finds files left by another.
class DataFolder : public ::testing::Test {
protected:
    // A parent that does not exist yet, with a space and non-ASCII letters in its path.
    const std::string parent =
        (IsolatedEnvironment::current().root() / "run" /
         ::testing::UnitTest::GetInstance()->current_test_info()->name() / "Pérpus taka")
            .string();
    // Belongs to the fixture and so outlives any service created in a test body.
    RecordingDialogs dialogs;

    ServiceOptions options() const {
        ServiceOptions options;
        options.dataFolderParent = parent;
        return options;
    }
};

// Every file the generated pages load, at the paths they load it from, and what the style sheet
// and the shell rely on.
const char* const kPageAssets[] = {
    "loading.html",
    "css/bootstrap.min.css",
    "css/select2.min.css",
    "css/style.css",
    "js/jquery.js",
    "js/bootstrap.min.js",
    "js/lazyload.min.js",
    "js/select2.min.js",
    "js/main.js",
    "plugins/slick-slider/slick/slick-theme.css",
    "plugins/slick-slider/slick/slick.css",
    "plugins/slick-slider/slick/slick.min.js",
    "plugins/slick-slider/slick/fonts/slick.woff",
    "plugins/slick-slider/slick/ajax-loader.gif",
    "plugins/bootstrap-star-rating/css/star-rating.css",
    "plugins/bootstrap-star-rating/js/star-rating.js",
    "fonts/glyphicons-halflings-regular.eot",
    "fonts/glyphicons-halflings-regular.svg",
    "fonts/glyphicons-halflings-regular.ttf",
    "fonts/glyphicons-halflings-regular.woff",
    "fonts/glyphicons-halflings-regular.woff2",
    "fonts/noto-sans/noto-sans-latin-400-normal.woff2",
    "img/loading.jpg",
    "img/loading-banner.jpg",
    "img/user.png",
};

// Checks a first start from nothing: the missing parents are made, each listed asset is there and
// not empty, and the archive it came from is gone.
TEST_F(DataFolder, FreshStartCreatesMissingParentsAndExtractsEveryPageAsset) {
    const TFoliraLib service(dialogs, options());

    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(dialogs.shown().empty()) << dialogs.texts().front();
    EXPECT_EQ(service.DataPath(), parent + "/" + std::string(build_settings::AppCode));
    const fs::path folder = u8path(service.DataPath());
    for (const char* asset : kPageAssets) {
        EXPECT_TRUE(fs::is_regular_file(folder / asset)) << asset;
        EXPECT_GT(fs::file_size(folder / asset), 0u) << asset;
    }
    EXPECT_FALSE(fs::exists(folder / "view.zip"));

    // The placeholders must survive extraction unchanged, because the later style rewrite finds
    // the places to fill in by these exact strings.
    const std::string style = readFile(folder / "css/style.css");
    EXPECT_NE(style.find("[WARNA_BUTTON_LOGIN]"), std::string::npos);
    EXPECT_NE(style.find("[WARNA_HOVER_BUTTON_LOGIN]"), std::string::npos);
}

// Nobody but the member reads the pages, whatever the process's umask lets files be created as.
TEST_F(DataFolder, OnlyItsOwnerCanOpenItOrReadItsFiles) {
    struct OpenUmask {
        // With a umask of 0 nothing is masked out, so a file created with default modes would show
        // up as 0666 and a folder as 0777. The destructor restores the old value even when an
        // ASSERT leaves the test early, and as the first local it does so after the service is
        // gone.
        const mode_t previous = ::umask(0);
        ~OpenUmask() { ::umask(previous); }
    } const openUmask;
    const TFoliraLib service(dialogs, options());
    ASSERT_TRUE(dialogs.shown().empty()) << dialogs.texts().front();
    // A written page and a rewritten style sheet are included so that files created after the
    // extraction are held to the same modes.
    page_files::write(service.DataPath(), "index.html", "<html></html>");
    const fs::path folder = u8path(service.DataPath());
    style_rewrite::rewriteFile(folder / "css/style.css", {{"[WARNA_BUTTON_LOGIN]", "#123456"}});

    const auto mode = [](const fs::path& path) {
        // symlink_status looks at the entry itself, so a link would be judged by its own mode and
        // not by that of its target.
        return static_cast<unsigned>(fs::symlink_status(path).permissions());
    };
    EXPECT_EQ(mode(folder), 0700u);
    std::size_t files = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_directory()) {
            EXPECT_EQ(mode(entry.path()), 0700u) << std::oct << mode(entry.path()) << entry.path();
        } else {
            ++files;
            EXPECT_EQ(mode(entry.path()), 0600u) << std::oct << mode(entry.path()) << entry.path();
        }
    }
    // Guards against a walk that found too little to prove anything. The list names 25 assets and
    // index.html was added above, so at least 26 files are expected.
    EXPECT_GT(files, std::size(kPageAssets));
}

// At start-up the folder is re-created on a thread of its own; whoever reads it waits first.
TEST_F(DataFolder, ReCreatedInTheBackgroundIsCompleteOnceWaitedFor) {
    const fs::path folder = u8path(parent) / std::string(build_settings::AppCode);
    // Planted to tell a re-created folder from an untouched one: the first file must vanish and
    // the second must get its real content back.
    writeFile(folder / "index.html", "left over");
    writeFile(folder / "loading.html", "tampered");

    TFoliraLib service(dialogs, options(), TFoliraLib::DataFolderStart::InBackground);
    service.waitForDataFolder();

    EXPECT_TRUE(dialogs.shown().empty()) << dialogs.texts().front();
    EXPECT_FALSE(fs::exists(folder / "index.html"));
    EXPECT_FALSE(fs::exists(folder / "view.zip"));
    EXPECT_NE(readFile(folder / "loading.html").find("<html"), std::string::npos);
    for (const char* asset : kPageAssets) {
        EXPECT_TRUE(fs::is_regular_file(folder / asset)) << asset;
    }
}

TEST_F(DataFolder, BackgroundFailureIsThrownByTheFirstWaitOnly) {
    const std::string dataPath = parent + "/broken";
    const std::string notAnArchive = "this is not a zip archive";
    // The span does not own its bytes. The string is declared before the provisioning object and
    // therefore outlives it, along with any work still reading from it.
    data_folder::Provisioning provisioning(
        dataPath, std::as_bytes(std::span(notAnArchive.data(), notAnArchive.size())));

    // The failure happens on the background thread and is carried over to the caller of wait(). It
    // is handed out once, so the second call returns quietly.
    EXPECT_THROW(provisioning.wait(), std::runtime_error);
    EXPECT_NO_THROW(provisioning.wait());
    // The archive file goes whatever happened.
    EXPECT_TRUE(fs::is_directory(u8path(dataPath)));
    EXPECT_FALSE(fs::exists(u8path(dataPath) / "view.zip"));
}

// Destroyed at once, while the folder is still being filled: nothing may be written after the
// folder was deleted.
TEST_F(DataFolder, BackgroundReCreationEndsBeforeTheFolderIsDeleted) {
    // Whether the extraction is still under way when the service is destroyed is a matter of
    // timing; several rounds give the overlap more chances to occur.
    for (int run = 0; run < 5; ++run) {
        std::string dataPath;
        {
            const TFoliraLib service(dialogs, options(), TFoliraLib::DataFolderStart::InBackground);
            // Copied out because the service no longer exists when the path is checked.
            dataPath = service.DataPath();
        }
        EXPECT_FALSE(fs::exists(u8path(dataPath))) << "run " << run;
    }
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(DataFolder, DefaultsToTheMembersApplicationDataFolder) {
    // With no options given, the folder must land in the data home of the isolated environment,
    // directly under the application code.
    const TFoliraLib service(dialogs);
    const fs::path expected =
        IsolatedEnvironment::current().dataHome() / std::string(build_settings::AppCode);
    EXPECT_EQ(u8path(service.DataPath()), expected);
    EXPECT_TRUE(fs::is_regular_file(expected / "loading.html"));
}

TEST_F(DataFolder, StaleFolderFromAnInterruptedRunIsReplaced) {
    const fs::path folder = u8path(parent) / std::string(build_settings::AppCode);
    // Three kinds of leftovers: a page that a fresh start does not supply, an asset with wrong
    // content, and a partial archive under the name the extraction itself uses.
    writeFile(folder / "index.html", "left over");
    writeFile(folder / "loading.html", "tampered");
    writeFile(folder / "view.zip", "half written");

    const TFoliraLib service(dialogs, options());

    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_FALSE(fs::exists(folder / "index.html"));
    EXPECT_FALSE(fs::exists(folder / "view.zip"));
    EXPECT_NE(readFile(folder / "loading.html"), "tampered");
    EXPECT_NE(readFile(folder / "loading.html").find("<html"), std::string::npos);
}

TEST_F(DataFolder, IsDeletedWhenTheServiceContextIsDestroyed) {
    std::string dataPath;
    {
        const TFoliraLib service(dialogs, options());
        dataPath = service.DataPath();
        // Added after the start, so the deletion has to cover files the service did not unpack
        // itself. The parent folder must stay.
        writeFile(u8path(dataPath) / "detail.html", "a page");
        ASSERT_TRUE(fs::exists(u8path(dataPath)));
    }
    EXPECT_FALSE(fs::exists(u8path(dataPath)));
    EXPECT_TRUE(fs::exists(u8path(parent)));
}

TEST_F(DataFolder, SecondInstanceIsRefusedAndLeavesTheRunningInstancesFolderAlone) {
    // Held by pointer so that the first instance can be ended in the middle of the test.
    auto first = std::make_unique<TFoliraLib>(dialogs, options());
    const fs::path folder = u8path(first->DataPath());
    writeFile(folder / "index.html", "the first instance's page");
    ASSERT_FALSE(first->isAnotherInstanceRunning());

    {
        // The block ends the refused instance while the first still runs. Neither its start nor
        // its destructor may touch the folder, although its DataPath() names the same one.
        const TFoliraLib second(dialogs, options());
        EXPECT_TRUE(second.isAnotherInstanceRunning());
        ASSERT_EQ(dialogs.shown().size(), 1u);
        EXPECT_EQ(dialogs.shown()[0].kind, DialogKind::Error);
        EXPECT_EQ(dialogs.shown()[0].text, kAnotherInstanceText);
        EXPECT_EQ(second.DataPath(), first->DataPath());
    }
    EXPECT_EQ(readFile(folder / "index.html"), "the first instance's page");

    // The owner of the lock does delete the folder when it ends, and it gives up the lock, which
    // the next start needs.
    first.reset();
    EXPECT_FALSE(fs::exists(folder));

    // Once the first has ended, the next start works normally.
    dialogs.clear();
    const TFoliraLib next(dialogs, options());
    EXPECT_FALSE(next.isAnotherInstanceRunning());
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_TRUE(fs::exists(folder / "loading.html"));
}

TEST_F(DataFolder, ALockHeldByAnotherProcessRefusesTheStartAndKeepsItsFolder) {
    const fs::path folder = u8path(parent) / std::string(build_settings::AppCode);
    // Besides planting the page, this creates the parent folder in which the helper process needs
    // its lock file.
    writeFile(folder / "index.html", "the other instance's page");
    testing::LockHolderProcess other(u8path(parent) /
                                     (std::string(build_settings::AppCode) + ".lock"));
    ASSERT_TRUE(other.holdsTheLock()) << other.answer();

    {
        const TFoliraLib second(dialogs, options());
        EXPECT_TRUE(second.isAnotherInstanceRunning());
        ASSERT_EQ(dialogs.shown().size(), 1u);
        EXPECT_EQ(dialogs.shown()[0].kind, DialogKind::Error);
        EXPECT_EQ(dialogs.shown()[0].text, kAnotherInstanceText);
    }
    EXPECT_EQ(readFile(folder / "index.html"), "the other instance's page");

    // Once the other process has let go, the same leftover page counts as stale: the next start
    // removes it and unpacks fresh assets.
    other.release();
    dialogs.clear();
    const TFoliraLib next(dialogs, options());
    EXPECT_FALSE(next.isAnotherInstanceRunning());
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_FALSE(fs::exists(folder / "index.html"));
    EXPECT_TRUE(fs::exists(folder / "loading.html"));
}

// A lock that cannot be taken for any reason but a running instance: a folder stands where the
// lock file goes, which stops any user, root included.
TEST_F(DataFolder, ALockThatCannotBeTakenIsReportedWithItsReasonAndTheStartGoesOn) {
    const fs::path folder = u8path(parent) / std::string(build_settings::AppCode);
    writeFile(folder / "index.html", "a page of unknown use");
    const std::string lockFile = parent + "/" + std::string(build_settings::AppCode) + ".lock";
    fs::create_directories(u8path(lockFile));

    {
        const TFoliraLib service(dialogs, options());
        EXPECT_FALSE(service.isAnotherInstanceRunning());
        ASSERT_EQ(dialogs.shown().size(), 1u);
        EXPECT_EQ(dialogs.shown()[0].kind, DialogKind::Error);
        const std::string expectedStart =
            "Error Exception #2857: cannot take the lock file " + lockFile + ": ";
        // The text after the last colon is the reason, which can differ between systems, so only
        // the beginning is compared; the size check then requires that some reason follows.
        EXPECT_TRUE(dialogs.shown()[0].text.starts_with(expectedStart)) << dialogs.shown()[0].text;
        EXPECT_GT(dialogs.shown()[0].text.size(), expectedStart.size());
        // Without the lock the folder is neither replaced nor deleted.
        EXPECT_EQ(readFile(folder / "index.html"), "a page of unknown use");
        // The missing asset shows that nothing was extracted, while the surviving page shows that
        // nothing was cleared.
        EXPECT_FALSE(fs::exists(folder / "loading.html"));
    }
    EXPECT_EQ(readFile(folder / "index.html"), "a page of unknown use");
}

TEST_F(DataFolder, LockLeftByARunThatDiedIsTakenOver) {
    const fs::path folder = u8path(parent) / std::string(build_settings::AppCode);
    writeFile(folder / "index.html", "left over");
    // The lock file of a process that no longer exists (a pid above any the kernel hands out).
    writeFile(u8path(parent) / (std::string(build_settings::AppCode) + ".lock"),
              "4194303\n" + QCoreApplication::applicationName().toStdString() + "\n" +
                  QSysInfo::machineHostName().toStdString() + "\n");

    const TFoliraLib service(dialogs, options());

    EXPECT_FALSE(service.isAnotherInstanceRunning());
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_FALSE(fs::exists(folder / "index.html"));
    EXPECT_TRUE(fs::exists(folder / "loading.html"));
}

TEST_F(DataFolder, FailureIsReportedWithItsTagAndStartUpGoesOn) {
    // The parent is a file, so the data folder cannot be created.
    writeFile(u8path(parent), "not a folder");

    const TFoliraLib service(dialogs, options());

    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].kind, DialogKind::Error);
    // rfind with position 0 can match only at the very start, which makes this a prefix test. The
    // size check after it requires a reason behind the tag.
    EXPECT_EQ(dialogs.shown()[0].text.rfind("Error Exception #2857: ", 0), 0u)
        << dialogs.shown()[0].text;
    EXPECT_GT(dialogs.shown()[0].text.size(), std::string("Error Exception #2857: ").size());
}

TEST_F(DataFolder, ArchiveFileIsDeletedEvenWhenExtractionFails) {
    const fs::path base = u8path(parent);
    const fs::path archive = base / "view.zip";
    writeFile(archive, "this is not a zip archive");

    // Called directly, the extraction throws, whereas a service start turns such a failure into a
    // dialog. The archive must be removed on this path too.
    EXPECT_THROW(TFoliraLib::unzipViewerFile(base.string(), archive.string()), std::runtime_error);
    EXPECT_FALSE(fs::exists(archive));
}

}  // namespace
}  // namespace library
