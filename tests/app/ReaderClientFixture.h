#pragma once

// The client logged in to the reference service once per suite, with books borrowed by the
// tests and returned after each: the fixture of the reader's text and key tests, which run under
// Xvfb (the system clipboard, window activation for the reader's keys).
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTabWidget>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/FormMain.h"
#include "reader/windows/FormInfoBuku.h"
#include "reader/viewtools/InBookSearch.h"
#include "reader/pageview/PdfView.h"
#include "reader/loans/Reader.h"
#include "reader/viewtools/ReaderTextTools.h"
#include "reader/windows/ReaderToolbar.h"
#include "service/FoliraLib.h"
#include "service/ServiceAnswer.h"
#include "tests/app/ClientRun.h"
#include "tests/app/ServiceDatabase.h"
#include "tests/server/ServiceProcess.h"
#include "tests/support/EventLoop.h"

namespace library {

inline constexpr auto kPatience = std::chrono::seconds(30);

class RecordingClient : public testing::ClientRun {
public:
    explicit RecordingClient(const std::string& baseUrl) : ClientRun(baseUrl, "search-run") {}
    Reader& reader() const { return main().reader(); }
    InBookSearch& search() const { return reader().textTools().search(); }
    const ReaderToolbar& toolbar() const { return main().toolbar(); }
    TFormInfoBuku& infoWindow() const {
        auto* const info = window<TFormInfoBuku>();
        if (info == nullptr) {
            throw std::logic_error("no information window");
        }
        return *info;
    }
    bool borrow(const std::string& id) {
        const int before = reader().OpenBookCount();
        send("detail", {id});
        const bool detailShown = testing::waitUntil(
            [&] {
                return url(BrowserViewId::Chromium3).ends_with("/detail.html") &&
                       main().currentRequestTask() == nullptr &&
                       answerText(service().DetailContentJson->at("data"), "id") == id;
            },
            kPatience);
        if (!detailShown) {
            return false;
        }
        send("baca", {id}, BrowserViewId::Chromium3);
        return testing::waitUntil([&] { return reader().OpenBookCount() == before + 1; },
                                  kPatience);
    }
    bool searchEnded() const {
        return testing::waitUntil([this] { return search().task() == nullptr; }, kPatience) &&
               !main().isSearching();
    }
    void returnEverything() {
        while (reader().OpenBookCount() > 0) {
            main().pageControl()->setCurrentWidget(reader().OpenBooks().begin()->second.TabSheet);
            dialogs.scriptConfirmation(true);
            reader().btnReturnClick();
        }
    }
};

class ReaderSearchCitationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        service_ = std::make_unique<reference_service::testing::ServiceProcess>();
        client_ = std::make_unique<RecordingClient>(service_->baseUrl());
        ASSERT_TRUE(client_->startAndShowLogin());
        ASSERT_TRUE(client_->logInToHomePage(reference_service::testing::DemoEmail,
                                             reference_service::testing::DemoPassword));
    }
    static void TearDownTestSuite() {
        client_.reset();
        service_.reset();
    }
    void SetUp() override {
        ASSERT_TRUE(client_);
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under Xvfb";
        client().dialogs.clear();
        client().opened.clear();
    }
    void TearDown() override {
        client().infoWindow().close();
        client().returnEverything();
        ASSERT_TRUE(
            testing::waitUntil([] { return client().main().currentRequestTask() == nullptr; }));
        ASSERT_TRUE(testing::waitUntil(
            [] { return db("SELECT id FROM loans WHERE returned_at IS NULL").empty(); },
            kPatience));
    }
    static RecordingClient& client() { return *client_; }
    static std::vector<std::vector<std::string>> db(const std::string& sql) {
        return testing::query(service_->databaseFile(), sql);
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

private:
    static inline std::unique_ptr<reference_service::testing::ServiceProcess> service_;
    static inline std::unique_ptr<RecordingClient> client_;
};

}  // namespace library
