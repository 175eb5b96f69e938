#pragma once

#include <memory>

#include "reader/viewtools/CitationCopy.h"
#include "reader/viewtools/InBookSearch.h"
#include "reader/viewtools/ReaderTextContext.h"

namespace library {

class PdfView;

// The reader's work on the text of its books: the in-book search and the copy with citation.
class ReaderTextTools {
public:
    explicit ReaderTextTools(ReaderTextContext context) : search_(context), citation_(context) {}

    // A new reader view (before its book is loaded).
    void connectView(PdfView* view) { citation_.connectView(view); }
    // Its book has been loaded: its page texts are read from now on.
    void bookOpened(PdfView* view) { search_.bookOpened(view); }

    InBookSearch& search() noexcept { return search_; }
    CitationCopy& citation() noexcept { return citation_; }

private:
    InBookSearch search_;
    CitationCopy citation_;
};

}  // namespace library
