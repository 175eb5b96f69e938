// The book check program on every real book: the books and variants pass, each unopenable file
// is named for what it is.
#include <gtest/gtest.h>

#include <QProcess>
#include <map>

#include "reader/bookdata/BookCheck.h"
#include "tests/realbooks/RealBooks.h"

namespace library::testing {
namespace {

// One case for each manifest row, including the files that cannot be opened, since the suite is
// instantiated with realBooks() and not readableBooks().
class RealBookCheckTest : public ::testing::TestWithParam<RealBook> {};

TEST_P(RealBookCheckTest, PassesOpenableBooksAndNamesTheOthers) {
    const std::map<QString, std::string> unopenable = {
        {QStringLiteral("camlidl-user-password.pdf"), "password"},
        {QStringLiteral("camlidl-truncated.pdf"), "damaged"},
        {QStringLiteral("empty.pdf"), "empty"},
    };
    const RealBook& book = GetParam();
    QByteArray bytes;
    ASSERT_TRUE(readBook(book, bytes));
    QProcess program;
    program.start(BookCheckProgram::standard().program, {});
    // The input is the byte count in decimal, a newline, then the file itself: 1234 bytes go as
    // "1234\n" and the 1234 bytes.
    program.write(QByteArray::number(bytes.size()) + '\n');
    program.write(bytes);
    program.closeWriteChannel();
    // Also false when the program could not be started, so the test stops here before it reads an
    // exit code.
    ASSERT_TRUE(program.waitForFinished(60000));
    // Zero for unopenable files too: the verdict is the printed word, not the exit code.
    EXPECT_EQ(program.exitCode(), 0);
    const std::string word = program.readAll().trimmed().toStdString();
    if (book.role == RealBook::Role::Unopenable) {
        // Looked up first because at() throws for a file the map lacks.
        ASSERT_TRUE(unopenable.contains(book.file)) << "a new unopenable file: name its fault";
        EXPECT_EQ(word, unopenable.at(book.file));
    } else {
        EXPECT_EQ(word, "ok");
    }
}

INSTANTIATE_TEST_SUITE_P(Real, RealBookCheckTest, ::testing::ValuesIn(realBooks()), testNameOf);

}  // namespace
}  // namespace library::testing
