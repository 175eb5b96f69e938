/*
 * Drives the main window by sending the messages its pages send, then polls until the window or
 * the service's answer shows the effect. Borrowing takes two steps: showDetail brings the book's
 * page into the third browser view, and borrow sends the loan message from there and waits for one
 * more open book. Returning sets the answer to the question first and then presses the return
 * button. The waiting methods report a timeout as false, so a test has to check their result.
 */
#pragma once

// The client in this process, logged in to a reference service, borrowing and returning books as
// the member does: the client of the reader's flow tests.
#include <QAbstractButton>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>

#include "app/FormMain.h"
#include "reader/bookdata/ReaderSettings.h"
#include "reader/loans/Reader.h"
#include "reader/loans/ReaderAnnotations.h"
#include "reader/viewtools/AnnotationTools.h"
#include "reader/viewtools/InBookSearch.h"
#include "reader/viewtools/ReaderTextTools.h"
#include "reader/windows/FormInfoBuku.h"
#include "reader/windows/ReaderToolbar.h"
#include "service/FoliraLib.h"
#include "service/ServiceAnswer.h"
#include "tests/app/ClientRun.h"
#include "tests/support/EventLoop.h"

namespace library {

// The default wait limit handed to ClientRun, and the limit the flow tests give waits that depend
// on the service process.
inline constexpr auto kPatience = std::chrono::seconds(30);

class ReaderClient : public testing::ClientRun {
public:
    explicit ReaderClient(const std::string& baseUrl,
                          const std::string& folderPrefix = "reader-run",
                          std::chrono::milliseconds waitLimit = kPatience)
        : ClientRun(baseUrl, folderPrefix, waitLimit) {}
    explicit ReaderClient(ServiceOptions options, const std::string& folderPrefix = "reader-run",
                          std::chrono::milliseconds waitLimit = kPatience)
        : ClientRun(std::move(options), folderPrefix, waitLimit) {}

    Reader& reader() const { return main().reader(); }
    const ReaderToolbar& toolbar() const { return main().toolbar(); }
    QTabWidget* tabs() const { return main().pageControl(); }
    InBookSearch& search() const { return reader().textTools().search(); }
    AnnotationTools& tools() const { return reader().annotations().tools(); }
    // The reference leads into the reader's own settings, so documents changed through it are what
    // a return sends.
    TReaderSettings& settings(const std::string& tab = "TabSheet1") const {
        return reader().TabSettings().at(tab);
    }
    TFormInfoBuku& infoWindow() const {
        auto* const info = window<TFormInfoBuku>();
        if (info == nullptr) {
            // Throws because a reference can't stand for a missing window.
            throw std::logic_error("no information window");
        }
        return *info;
    }

    // The book's detail page, as a click on a tile brings it.
    bool showDetail(const std::string& id) {
        send("detail", {id});
        return testing::waitUntil(
            [&] {
                // The address alone isn't enough, since another book's detail page has the same
                // file name. The answer is read after the request has ended, and its id tells
                // which book is shown.
                return url(BrowserViewId::Chromium3).ends_with("/detail.html") &&
                       main().currentRequestTask() == nullptr &&
                       answerText(service().DetailContentJson->at("data"), "id") == id;
            },
            patience);
    }
    bool waitForOpenBooks(int count) const {
        return testing::waitUntil([&] { return reader().OpenBookCount() == count; }, patience);
    }
    // Borrows from the detail page and waits for the book's tab.
    bool borrow(const std::string& id) {
        // Counted before the request: with two books open the wait is for three. A book that is
        // already open adds none, so the wait runs out.
        const int before = reader().OpenBookCount();
        if (!showDetail(id)) {
            return false;
        }
        send("baca", {id}, BrowserViewId::Chromium3);
        return waitForOpenBooks(before + 1);
    }
    // Waits for a box whose text starts with the prefix.
    bool showedBox(const std::string& prefix) const {
        return testing::waitUntil(
            [&] {
                const auto texts = dialogs.texts();
                return std::any_of(texts.begin(), texts.end(), [&](const std::string& text) {
                    // With position 0, rfind can match just at the start of the text.
                    return text.rfind(prefix, 0) == 0;
                });
            },
            patience);
    }
    bool searchEnded() const {
        return testing::waitUntil([this] { return search().task() == nullptr; }, patience) &&
               !main().isSearching();
    }
    std::string pageBox() const { return toolbar().edPage->text().toStdString(); }
    std::string tabOf(const std::string& id) const {
        const auto& books = reader().OpenBooks();
        const auto found = books.find(id);
        // Empty for a book that isn't open and also for one without a tab.
        return found == books.end() || found->second.TabSheet == nullptr
                   ? std::string()
                   : found->second.TabSheet->objectName().toStdString();
    }
    // Read this before a return: afterwards the book is no longer among the open ones and the
    // result is empty.
    std::string loanOf(const std::string& id) const {
        const auto& books = reader().OpenBooks();
        const auto found = books.find(id);
        return found == books.end() ? std::string() : found->second.id_baca;
    }
    // A click in the middle of the button, as the member's pointer gives it.
    static void clickButton(QAbstractButton* button) {
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    }
    // Returns the active tab's book by hand, answering the question.
    void returnActive() {
        // Set before the press, because the question is asked during it.
        dialogs.scriptConfirmation(true);
        reader().btnReturnClick();
    }
    void returnEverything() {
        while (reader().OpenBookCount() > 0) {
            // The return acts on the active tab, so the book's tab comes forward first. begin() is
            // looked up again each turn, as a return removes its entry.
            main().pageControl()->setCurrentWidget(reader().OpenBooks().begin()->second.TabSheet);
            returnActive();
        }
    }
};

}  // namespace library
