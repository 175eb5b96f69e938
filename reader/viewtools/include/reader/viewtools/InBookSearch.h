#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "flows/BackgroundTask.h"
#include "reader/bookdata/PageTextLimits.h"
#include "reader/viewtools/ReaderTextContext.h"

namespace library {

class PageTexts;
class PdfView;

// The "Pencarian" group of the reader toolbar: finds the next or previous page of the active
// tab's book whose text holds the keyword (ignoring case), turns to it and marks the keyword there
// as whole words. The scan goes round past the end (or the start) and takes the page shown last,
// so "Tidak Ditemukan" means no page holds the word; when the word is on no page read but some
// page could not be read, the scan fails naming those pages instead. The pages are scanned on a
// worker from the book's page texts, read in the background from the moment the book opens and kept
// while it stays open; a long scan shows how far it has come. A page turn or an edit of the box
// ends the scan. A result belongs to the loan that started the search: it turns that book's page,
// whichever tab is active by then, and is dropped when the book has been returned meanwhile.
class InBookSearch final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kNotFoundText = "Tidak Ditemukan";
    static constexpr const char* kFailureTag = "Error Exception #1338 : ";
    // Direction parameter of the task.
    static constexpr int kTowardsEnd = 1;
    static constexpr int kTowardsStart = 0;
    // Message ids of the task.
    static constexpr std::uint16_t kFound = 1;
    static constexpr std::uint16_t kProgress = 2;  // pages scanned so far
    static constexpr std::uint16_t kNotFound = 3;
    static constexpr std::uint16_t kFailed = 13;

    explicit InBookSearch(ReaderTextContext context);
    // The same with another page-text reader or other limits for the books' texts.
    InBookSearch(ReaderTextContext context, PageTextReader reader);
    ~InBookSearch() override;

    // The page texts of a book just loaded into its view are read from its first page's paint
    // on (at once when it has been painted); they go with the view.
    void bookOpened(PdfView* view);

    void edSearchChange(const QString& text);
    void edSearchKeyPress();  // Enter
    void btnSearchNextClick();
    void btnSearchPreviousClick();

    // The page texts of the book in this view, while it is open (null otherwise).
    std::shared_ptr<const PageTexts> pageTextsOf(const PdfView* view) const;
    // The search task in flight, if any.
    const BackgroundTask::Pointer& task() const noexcept { return task_; }

private:
    void start(int direction);
    void startReading(PdfView* view);
    // Ends the scan in flight: what it still sends is dropped.
    void cancelScan();
    void showProgress(int scanned);
    void SearchInBook(const std::string& keyword, int direction);
    void SearchInBookMessage(const std::string& idBaca, const QString& keyword, std::uint16_t id,
                             const TaskValue& value);
    void SearchInBookTerminated();

    ReaderTextContext context_;
    const PageTextReader reader_;
    std::map<const PdfView*, std::shared_ptr<PageTexts>> texts_;
    BackgroundTask::Pointer task_;
    const PdfView* scanned_ = nullptr;  // the view of the scan in flight
    int scanPages_ = 0;
    bool scanCancelled_ = false;
};

}  // namespace library
