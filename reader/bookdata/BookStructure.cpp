#include "reader/bookdata/BookStructure.h"

#include <qpdf/QPDFExc.hh>

#include <array>
#include <exception>
#include <utility>

#include "reader/bookdata/PageTreeWalk.h"

namespace library {

namespace {

constexpr std::array<std::pair<BookFault, std::string_view>, 6> kWords{{
    {BookFault::None, "ok"},
    {BookFault::Empty, "empty"},
    {BookFault::NotPdf, "not-pdf"},
    {BookFault::Password, "password"},
    {BookFault::UnsupportedSecurity, "security"},
    {BookFault::Damaged, "damaged"},
}};

// A PDF header may follow some bytes of other matter; readers look within the first kilobyte.
bool hasPdfHeader(std::string_view bytes) {
    return bytes.substr(0, 1024).find("%PDF-") != std::string_view::npos;
}

}  // namespace

std::string_view bookFaultWord(BookFault fault) {
    for (const auto& [known, word] : kWords) {
        if (known == fault) {
            return word;
        }
    }
    return "damaged";
}

BookFault bookFaultOfWord(std::string_view word) {
    for (const auto& [fault, known] : kWords) {
        if (known == word) {
            return fault;
        }
    }
    return BookFault::Damaged;
}

BookFault structureFault(const char* data, std::size_t size) {
    QPDF file;
    return structureFault(file, data, size);
}

BookFault structureFault(QPDF& file, const char* data, std::size_t size) {
    if (size == 0) {
        return BookFault::Empty;
    }
    if (!hasPdfHeader(std::string_view(data, size))) {
        return BookFault::NotPdf;
    }
    try {
        file.setSuppressWarnings(true);
        file.processMemoryFile("book", data, size);
        if (walkPageTree(file, [](QPDFObjectHandle, const std::vector<QPDFObjectHandle>&) {}) !=
            WalkEnd::Whole) {
            return BookFault::Damaged;
        }
        if (walkOutline(file, [](QPDFObjectHandle, int) {}) != WalkEnd::Whole) {
            return BookFault::Damaged;
        }
        return BookFault::None;
    } catch (const QPDFExc& failure) {
        switch (failure.getErrorCode()) {
            case qpdf_e_password:
                return BookFault::Password;
            case qpdf_e_unsupported:
                return BookFault::UnsupportedSecurity;
            default:
                return BookFault::Damaged;
        }
    } catch (const std::exception&) {
        return BookFault::Damaged;
    }
}

}  // namespace library
