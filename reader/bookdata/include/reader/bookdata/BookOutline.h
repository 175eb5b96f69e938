#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

class QPdfDocument;

namespace library {

// One entry of a book's own outline (its contents as the PDF carries them).
struct OutlineEntry {
    QString title;
    int page = -1;  // 0-based; -1 when the entry leads nowhere in this book
    int level = 0;  // 0 on the top level
    std::vector<OutlineEntry> children;
};

// The outline a PDF carries, read once, with the entry that belongs to each page.
class BookOutline {
public:
    // Reads the outline from the file's bytes with qpdf, on any thread (the view's
    // documentBytes()); Qt PDF's library is not touched, so the view renders meanwhile. Named
    // destinations are looked up; an entry whose target is not a page of the book has none.
    // Never throws: a file that cannot be read has no outline. The page tree is parsed to number
    // the targets: R's 2,415-page manual takes 0.3 to 1 s, so the reader reads it off the main
    // thread when the book opens.
    static BookOutline read(const QByteArray& pdf);
    // The same through Qt PDF's bookmark model, on the main thread from the view's own document.
    // Slow on long books: the model loads every entry's page (seconds for thousands of entries).
    static BookOutline read(QPdfDocument& document);

    bool empty() const { return entries_.empty(); }
    const std::vector<OutlineEntry>& entries() const { return entries_; }  // the top level
    int size() const { return size_; }  // every entry, at all levels

    // The entry of the page shown, as row indexes from the top level down: the entry with the
    // greatest page not after `page`, and of several on that page the last in reading order.
    // Empty when every entry with a target lies after the page.
    std::vector<int> pathForPage(int page) const;

    // The entry at the path; nullptr when there is none.
    const OutlineEntry* entryAt(const std::vector<int>& path) const;

private:
    struct Target {
        int page = 0;
        int order = 0;  // depth-first position, which breaks ties on one page
        std::vector<int> path;
    };

    void index();

    std::vector<OutlineEntry> entries_;
    std::vector<Target> targets_;  // by page, then by reading order
    int size_ = 0;
};

}  // namespace library
