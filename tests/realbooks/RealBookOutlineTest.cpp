// The outlines of real books, read from their bytes and through Qt PDF, against qpdf's own
// reading of the same files: the same entries in the same nesting, leading to the same pages; every
// entry's page is marked with an entry of that page; and the outline tree opens on each.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPdfDocument>
#include <QProcess>
#include <QTest>
#include <QTreeView>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "reader/bookdata/BookOutline.h"
#include "reader/windows/OutlineView.h"
#include "tests/realbooks/RealBooks.h"

namespace library::testing {
namespace {

// qpdf's reading of the file's outline (its JSON form): title, page from 1 or null, kids.
QJsonArray qpdfOutline(const RealBook& book) {
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"),
               {QStringLiteral("--json"), QStringLiteral("--json-key=outlines"),
                realBooksDir() + QLatin1Char('/') + book.file});
    if (!qpdf.waitForFinished(-1) || qpdf.exitStatus() != QProcess::NormalExit) {
        throw std::runtime_error("qpdf did not run");
    }
    // Exit code 3 is qpdf's "warnings": the outline is still read.
    const QJsonDocument json = QJsonDocument::fromJson(qpdf.readAllStandardOutput());
    if (!json.isObject()) {
        throw std::runtime_error("qpdf wrote no JSON: " +
                                 qpdf.readAllStandardError().toStdString());
    }
    return json.object().value(QStringLiteral("outlines")).toArray();
}

int entriesIn(const QJsonArray& level) {
    int count = 0;
    for (const QJsonValue& entry : level) {
        count += 1 + entriesIn(entry.toObject().value(QStringLiteral("kids")).toArray());
    }
    return count;
}

void expectSameLevel(const std::vector<OutlineEntry>& read, const QJsonArray& expected, int level,
                     const std::string& where) {
    ASSERT_EQ(read.size(), static_cast<std::size_t>(expected.size())) << where;
    for (std::size_t i = 0; i < read.size(); ++i) {
        const QJsonObject entry = expected[static_cast<qsizetype>(i)].toObject();
        const std::string here = where + "/" + std::to_string(i);
        QString title = entry.value(QStringLiteral("title")).toString().simplified();
        if (title.isEmpty()) {
            title = QStringLiteral("(tanpa judul)");
        }
        const QJsonValue page = entry.value(QStringLiteral("destpageposfrom1"));
        EXPECT_EQ(read[i].title, title) << here;
        EXPECT_EQ(read[i].page, page.isDouble() ? page.toInt() - 1 : -1) << here;
        EXPECT_EQ(read[i].level, level) << here;
        expectSameLevel(read[i].children, entry.value(QStringLiteral("kids")).toArray(), level + 1,
                        here);
    }
}

class RealBookOutlineTest : public ::testing::TestWithParam<RealBook> {
protected:
    void SetUp() override {
        ASSERT_TRUE(readBook(GetParam(), bytes));
        ASSERT_EQ(document.load(realBooksDir() + QLatin1Char('/') + GetParam().file),
                  QPdfDocument::Error::None);
    }

    QByteArray bytes;
    QPdfDocument document;  // Qt PDF's own reading of the same file
};

// From the bytes and through Qt PDF's own document of the file alike.
TEST_P(RealBookOutlineTest, ReadsTheEntriesQpdfReads) {
    const QJsonArray expected = qpdfOutline(GetParam());
    const std::pair<const char*, BookOutline> readings[] = {
        {"from the bytes", BookOutline::read(bytes)},
        {"through Qt PDF", BookOutline::read(document)}};
    for (const auto& [how, outline] : readings) {
        SCOPED_TRACE(how);
        EXPECT_EQ(outline.size(), entriesIn(expected));
        EXPECT_EQ(outline.empty(), expected.isEmpty());
        expectSameLevel(outline.entries(), expected, 0, GetParam().file.toStdString());
    }
}

TEST_P(RealBookOutlineTest, EachEntrysPageIsMarkedWithAnEntryOfThatPage) {
    const BookOutline outline = BookOutline::read(bytes);
    const auto check = [&](const auto& self, const std::vector<OutlineEntry>& entries) -> void {
        for (const OutlineEntry& entry : entries) {
            if (entry.page >= 0) {
                const OutlineEntry* marked = outline.entryAt(outline.pathForPage(entry.page));
                ASSERT_NE(marked, nullptr) << entry.title.toStdString();
                EXPECT_EQ(marked->page, entry.page) << entry.title.toStdString();
            }
            self(self, entry.children);
        }
    };
    check(check, outline.entries());

    OutlineView panel;
    panel.resize(260, 500);
    panel.setOutline(outline);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    EXPECT_EQ(panel.tree()->isVisible(), !outline.empty());
    const int last = document.pageCount() - 1;
    panel.markPage(last);
    const std::vector<int> lastPath = outline.pathForPage(last);
    EXPECT_EQ(panel.tree()->selectionModel()->selectedRows().size(), lastPath.empty() ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Real, RealBookOutlineTest, ::testing::ValuesIn(readableBooks()),
                         testNameOf);

// Without a book that has an outline the comparison above would prove nothing.
TEST(RealBookOutlineSet, HoldsBooksWithAnOutlineAndWithout) {
    int with = 0;
    int without = 0;
    for (const RealBook& book : readableBooks()) {
        QByteArray bytes;
        ASSERT_TRUE(readBook(book, bytes));
        (qpdfOutline(book).isEmpty() ? without : with) += 1;
    }
    EXPECT_GT(with, 0);
    EXPECT_GT(without, 0);
}

}  // namespace
}  // namespace library::testing
