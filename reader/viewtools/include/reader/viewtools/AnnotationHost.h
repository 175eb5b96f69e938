#pragma once

#include <string>

#include "reader/bookdata/ToolStates.h"

namespace library {

class IDialogs;
class PdfView;
struct TReaderSettings;

// An open book as the annotation tools reach it: its tab's record and its view.
struct AnnotatedBook {
    TReaderSettings* settings = nullptr;
    PdfView* view = nullptr;
};

// What the annotation tools need of the reader: the boxes, the record of the book a view shows,
// a book found by its loan, and the tool buttons' one click handler.
class AnnotationHost {
public:
    virtual ~AnnotationHost() = default;

    virtual IDialogs& dialogs() = 0;
    // The record of the book the view shows; null while it shows none.
    virtual TReaderSettings* settingsOf(const PdfView& view) = 0;
    // The book on this loan while it is open; nulls once it has been returned.
    virtual AnnotatedBook bookOfLoan(const std::string& idBaca) = 0;
    // The tool button clicked as by the member (a tool turns itself off this way).
    virtual void clickToolButton(ToolButton button) = 0;
    // The tools changed the loan's annotation document (an entry added, edited or deleted); the
    // change is already in the document.
    virtual void documentChanged(const std::string& idBaca) = 0;
    // The member works on the loan's book without the pointer (typing a note): not idle.
    virtual void activity(const std::string& idBaca) = 0;
};

}  // namespace library
