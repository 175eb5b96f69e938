// Any bytes as a book's file through the readers of its structure: the book check's walks
// (FUZZ_BOOK_CHECK), the page-box reader (FUZZ_PAGE_BOXES) or the outline reader
// (FUZZ_BOOK_OUTLINE). None may crash, leak, recurse without bound or run past the time-out.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "reader/bookdata/BookOutline.h"
#include "reader/bookdata/BookStructure.h"
#include "reader/bookdata/PageBoxes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* const bytes = reinterpret_cast<const char*>(data);
#if defined(FUZZ_BOOK_CHECK)
    (void)library::structureFault(bytes, size);
#else
    const QByteArray pdf(bytes, static_cast<qsizetype>(size));
#if defined(FUZZ_PAGE_BOXES)
    const library::PageBoxes boxes(pdf);
    (void)boxes.page(0);
#elif defined(FUZZ_BOOK_OUTLINE)
    const library::BookOutline outline = library::BookOutline::read(pdf);
    (void)outline.pathForPage(0);
#endif
#endif
    return 0;
}
