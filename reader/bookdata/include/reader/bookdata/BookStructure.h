#pragma once

// Whether a book's file is one the reader may hand to its PDF library: its page tree and its
// outline walked within the limits of PageTreeWalk.h. Without Qt, in C++17, for the book check
// program and its fuzzer.
#include <cstddef>
#include <string_view>

class QPDF;

namespace library {

enum class BookFault { None, Empty, NotPdf, Password, UnsupportedSecurity, Damaged };

// One word per fault, as the check program answers: "ok" for none.
std::string_view bookFaultWord(BookFault fault);
// Damaged for any word that is none of those.
BookFault bookFaultOfWord(std::string_view word);

// The first fault found in the bytes' structure; None when the page tree and the outline are
// whole and within their limits.
BookFault structureFault(const char* data, std::size_t size);
// The same, read into `file`, which the caller may leave unfreed: freeing a long book's objects
// takes a third of the check's time.
BookFault structureFault(QPDF& file, const char* data, std::size_t size);

}  // namespace library
