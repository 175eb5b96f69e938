#pragma once

#include <QByteArray>
#include <string>

#include "reader/bookdata/BookStructure.h"

namespace library {

// Why a book's file cannot be opened by the reader, in words for the member: an empty file, one
// that is no PDF, a PDF locked with a password to open it, or a damaged one. Called only once the
// view has refused the bytes.
std::string whyBookCannotOpen(const QByteArray& bytes);

// The same words for a fault the book check found; empty for none.
std::string bookFaultText(BookFault fault);

}  // namespace library
