/*
 * Puts a book's fault into the Indonesian text shown to the user, and finds the fault of a book
 * that would not open. The cheap tests on the bytes come first, and only then is the file loaded
 * with Qt's PDF document to read its error.
 */
#include "reader/bookdata/BookFileCheck.h"

#include <QBuffer>
#include <QPdfDocument>

namespace library {

std::string bookFaultText(BookFault fault) {
    switch (fault) {
        case BookFault::None:
            return {};
        case BookFault::Empty:
            return "Berkas buku kosong (0 byte)";
        case BookFault::NotPdf:
            return "Berkas buku bukan dokumen PDF yang dapat dibuka";
        case BookFault::Password:
            return "Berkas buku PDF terkunci dengan kata sandi untuk membukanya";
        case BookFault::UnsupportedSecurity:
            return "Berkas buku PDF dilindungi dengan cara yang tidak didukung";
        case BookFault::Damaged:
            break;
    }
    return "Berkas buku PDF rusak atau tidak lengkap";
}

// For a book that has already failed to open: a load without error also ends in the damaged text.
std::string whyBookCannotOpen(const QByteArray& bytes) {
    if (bytes.isEmpty()) {
        return bookFaultText(BookFault::Empty);
    }
    // A PDF header may follow some bytes of other matter; readers look within the first kilobyte.
    if (!bytes.left(1024).contains("%PDF-")) {
        // The whole marker must lie within those 1024 bytes: at offset 1019 it still counts, at
        // 1020 not.
        return bookFaultText(BookFault::NotPdf);
    }
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    switch (document.error()) {
        case QPdfDocument::Error::IncorrectPassword:
            return bookFaultText(BookFault::Password);
        case QPdfDocument::Error::UnsupportedSecurityScheme:
            return bookFaultText(BookFault::UnsupportedSecurity);
        default:
            return bookFaultText(BookFault::Damaged);
    }
}

}  // namespace library
