#pragma once

// The reader's text and key tests: books borrowed by the tests and returned after each, under
// Xvfb (the system clipboard, window activation for the reader's keys).
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QString>
#include <string>
#include <vector>

#include "reader/pageview/PdfView.h"
#include "tests/app/ReaderClientFixture.h"

namespace library {

class ReaderSearchCitationTest : public ReaderClientSuite<> {
public:
    static void SetUpTestSuite() {
        startService();
        ASSERT_TRUE(logIn("search-run"));
    }

protected:
    void SetUp() override {
        ASSERT_TRUE(client_);
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under Xvfb";
        client().dialogs.clear();
        client().opened.clear();
    }
    void TearDown() override {
        client().infoWindow().close();
        ASSERT_TRUE(returnAllAndSettle());
    }
    // A book the member may borrow and has never borrowed (so no question about the last page
    // read comes), meeting the condition.
    static std::string bookWhere(const std::string& condition) {
        const auto rows =
            db("SELECT b.id FROM books b JOIN departments d ON d.id = b.department_id"
               " WHERE b.stok >= 1 AND b.id NOT IN (SELECT book_id FROM loans) AND " +
               condition + " ORDER BY b.id LIMIT 1");
        EXPECT_FALSE(rows.empty()) << condition;
        return rows.empty() ? std::string() : rows[0][0];
    }
    // The pages after (or before) the page that hold the word, ignoring case, as the view reads
    // them.
    static std::vector<int> pagesWith(const PdfView& view, const QString& word, int from,
                                      int step) {
        std::vector<int> pages;
        for (int page = from + step; page >= 0 && page < view.pageCount(); page += step) {
            if (view.pageText(page).contains(word, Qt::CaseInsensitive)) {
                pages.push_back(page);
            }
        }
        return pages;
    }
};

}  // namespace library
