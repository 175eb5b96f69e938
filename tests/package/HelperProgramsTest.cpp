// Where the client finds its helper programs: beside itself in a build, or in the helper folder of
// an installed tree, with real files in a scratch tree laid out like /usr.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <ostream>
#include <string>

#include "service/HelperPrograms.h"

namespace library {
namespace {

// What a test puts at a candidate path. Folder is there because a directory usually has execute
// permission as well and must still not be taken for a program.
enum class Entry { Missing, Executable, PlainFile, Folder };
// Which of the two candidates the search should return, with Nothing standing for an empty result.
enum class Found { Nothing, Beside, Installed };

// One test case: what lies at each of the two places and which one should win. The name becomes
// part of the test's name.
struct Layout {
    std::string name;
    Entry beside;
    Entry installed;
    Found expected;
};

// Found by gtest through argument-dependent lookup. Without it a failing case would show the
// parameter as raw bytes.
void PrintTo(const Layout& layout, std::ostream* out) {
    *out << layout.name;
}

// Gives each case a fresh tree with both folders in place, so the cases differ only in the entries
// that make() puts there. The tree is removed with root_.
class HelperProgramsTest : public ::testing::TestWithParam<Layout> {
protected:
    void SetUp() override {
        // Fatal, because the paths below are built on the temporary folder and mean nothing if it
        // wasn't created.
        ASSERT_TRUE(root_.isValid());
        ASSERT_TRUE(QDir().mkpath(clientFolder()));
        ASSERT_TRUE(QDir().mkpath(helperFolder()));
    }
    QString clientFolder() const { return root_.filePath(QStringLiteral("usr/bin")); }
    // Seen from the client's folder this is ../libexec/library-client, the only link between the
    // two places; the test passes just the client's folder to the search.
    QString helperFolder() const {
        return root_.filePath(QStringLiteral("usr/libexec/library-client"));
    }

    // Creates one entry. It returns void because the fatal assertions need that; a failure in here
    // is recorded but leaves only this function, not the calling test.
    static void make(const QString& path, Entry entry) {
        switch (entry) {
            case Entry::Missing:
                return;
            case Entry::Folder:
                ASSERT_TRUE(QDir().mkpath(path));
                return;
            case Entry::Executable:
            case Entry::PlainFile: {
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write("#!/bin/sh\n");
                file.close();
                // Set explicitly and not left to the umask, so PlainFile surely has no execute
                // bit. Its content is the same script as in the Executable case, which leaves the
                // permission as the sole difference.
                QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
                if (entry == Entry::Executable) {
                    permissions |= QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
                }
                ASSERT_TRUE(file.setPermissions(permissions));
                return;
            }
        }
    }

    QTemporaryDir root_;
};

// Places the entries, searches once and compares with the expected place. The folder beside the
// client comes first, and an entry there that can't be run is passed over instead of ending the
// search.
TEST_P(HelperProgramsTest, ChoosesTheFirstExecutableInOrder) {
    const Layout& layout = GetParam();
    const QString name = QStringLiteral("page-text-reader");
    const QString beside = QDir(clientFolder()).filePath(name);
    const QString installed = QDir(helperFolder()).filePath(name);
    make(beside, layout.beside);
    make(installed, layout.installed);

    const QString found = findHelperProgram(name, clientFolder());

    switch (layout.expected) {
        case Found::Nothing:
            EXPECT_TRUE(found.isEmpty()) << found.toStdString();
            break;
        case Found::Beside:
            // The result is an absolute path, so the expected one is made absolute in the same
            // way.
            EXPECT_EQ(found, QFileInfo(beside).absoluteFilePath());
            break;
        case Found::Installed:
            // A clean path, without the "bin/.." it was found through.
            EXPECT_EQ(found, QFileInfo(installed).absoluteFilePath());
            EXPECT_FALSE(found.contains(QStringLiteral(".."))) << found.toStdString();
            break;
    }
}

// Covers both places filled, one filled, and each unusable kind in each place. In FolderBeside,
// for example, usr/bin/page-text-reader is a directory, so the executable under usr/libexec is
// expected. The generator at the end supplies the test names, which gtest requires to be unique
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Layouts, HelperProgramsTest,
    ::testing::Values(
        Layout{"BuildFolderFirst", Entry::Executable, Entry::Executable, Found::Beside},
        Layout{"OnlyBeside", Entry::Executable, Entry::Missing, Found::Beside},
        Layout{"InstalledTree", Entry::Missing, Entry::Executable, Found::Installed},
        Layout{"NotExecutableBeside", Entry::PlainFile, Entry::Executable, Found::Installed},
        Layout{"FolderBeside", Entry::Folder, Entry::Executable, Found::Installed},
        Layout{"NotExecutableInstalled", Entry::Missing, Entry::PlainFile, Found::Nothing},
        Layout{"FolderInstalled", Entry::Missing, Entry::Folder, Found::Nothing},
        Layout{"Neither", Entry::Missing, Entry::Missing, Found::Nothing}),
    [](const ::testing::TestParamInfo<Layout>& layout) { return layout.param.name; });

TEST(HelperProgramPlaces, ASiblingNamedLikeTheHelperFolderIsNotLookedInto) {
    // Only <prefix>/libexec/library-client counts, not a libexec folder beside the client.
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString client = root.filePath(QStringLiteral("opt/bin"));
    // For a client in opt/bin the helper folder would be opt/libexec/library-client; this one lies
    // a level too deep.
    const QString wrong = root.filePath(QStringLiteral("opt/bin/libexec/library-client"));
    ASSERT_TRUE(QDir().mkpath(wrong));
    QFile file(QDir(wrong).filePath(QStringLiteral("updater")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The file is made executable so that its place is the only reason left for not finding it.
    ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    EXPECT_TRUE(findHelperProgram(QStringLiteral("updater"), client).isEmpty());
}

TEST(HelperProgramPlaces, TheRunningProgramsFolderIsLookedInto) {
    // This test program is itself an executable beside the running program.
    const QFileInfo self(QCoreApplication::applicationFilePath());
    // Called without a folder, the search starts from the running program's own. The second call
    // shows that the name has to match an existing file.
    EXPECT_EQ(findHelperProgram(self.fileName()), self.absoluteFilePath());
    EXPECT_TRUE(findHelperProgram(self.fileName() + QStringLiteral("-missing")).isEmpty());
}

}  // namespace
}  // namespace library
