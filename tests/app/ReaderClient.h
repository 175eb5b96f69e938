#pragma once

// The client in this process, logged in to a reference service, borrowing and returning books as
// the member does: the fixture of the reader's flow tests.
#include <QLineEdit>
#include <QTabWidget>
#include <algorithm>
#include <chrono>
#include <string>

#include "app/FormMain.h"
#include "reader/loans/Reader.h"
#include "reader/windows/ReaderToolbar.h"
#include "service/FoliraLib.h"
#include "tests/app/ClientRun.h"
#include "tests/support/EventLoop.h"

namespace library {

inline constexpr auto kPatience = std::chrono::seconds(30);

class ReaderClient : public testing::ClientRun {
public:
    explicit ReaderClient(const std::string& baseUrl) : ClientRun(baseUrl, "reader-run") {}
    Reader& reader() const { return main().reader(); }
    bool idle() const {
        return testing::waitUntil([this] { return main().currentRequestTask() == nullptr; },
                                  kPatience);
    }
    // The book's detail page, as a click on a tile brings it.
    bool showDetail(const std::string& id) {
        send("detail", {id});
        return testing::waitUntil(
            [&] {
                return url(BrowserViewId::Chromium3).ends_with("/detail.html") &&
                       main().currentRequestTask() == nullptr &&
                       answerText(service().DetailContentJson->at("data"), "id") == id;
            },
            kPatience);
    }
    bool waitForOpenBooks(int count) const {
        return testing::waitUntil([&] { return reader().OpenBookCount() == count; }, kPatience);
    }
    // Borrows from the detail page and waits for the book's tab.
    bool borrow(const std::string& id) {
        const int before = reader().OpenBookCount();
        return showDetail(id) && (send("baca", {id}, BrowserViewId::Chromium3), true) &&
               waitForOpenBooks(before + 1);
    }
    QTabWidget* tabs() const { return main().pageControl(); }
    // Waits for a box whose text starts with the prefix.
    bool showedBox(const std::string& prefix) const {
        return testing::waitUntil(
            [&] {
                const auto texts = dialogs.texts();
                return std::any_of(texts.begin(), texts.end(), [&](const std::string& text) {
                    return text.rfind(prefix, 0) == 0;
                });
            },
            kPatience);
    }
    std::string pageBox() const { return main().toolbar().edPage->text().toStdString(); }
    std::string tabOf(const std::string& id) const {
        const auto& books = reader().OpenBooks();
        const auto found = books.find(id);
        return found == books.end() || found->second.TabSheet == nullptr
                   ? std::string()
                   : found->second.TabSheet->objectName().toStdString();
    }
    std::string loanOf(const std::string& id) const {
        const auto& books = reader().OpenBooks();
        const auto found = books.find(id);
        return found == books.end() ? std::string() : found->second.id_baca;
    }
    // Returns the active tab's book by hand, answering the question.
    void returnActive() {
        dialogs.scriptConfirmation(true);
        reader().btnReturnClick();
    }
    void returnEverything() {
        while (reader().OpenBookCount() > 0) {
            main().pageControl()->setCurrentWidget(reader().OpenBooks().begin()->second.TabSheet);
            returnActive();
        }
    }
};

}  // namespace library
