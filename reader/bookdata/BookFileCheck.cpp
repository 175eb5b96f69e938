/*
 * Finds the message, in Indonesian, that tells the reader why a book's bytes could not be opened,
 * going from the cheapest test to a trial load.
 */
#include "reader/bookdata/BookFileCheck.h"

#include <QBuffer>
#include <QPdfDocument>

namespace library {

std::string whyBookCannotOpen(const QByteArray& bytes) {
    if (bytes.isEmpty()) {
        return "Berkas buku kosong (0 byte)";
    }
    // A PDF header may follow some bytes of other matter; readers look within the first kilobyte.
    if (!bytes.left(1024).contains("%PDF-")) {
        return "Berkas buku bukan dokumen PDF yang dapat dibuka";
    }
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    // Declared after the buffer it reads from, so it is destroyed first.
    QPdfDocument document;
    document.load(&buffer);
    switch (document.error()) {
        case QPdfDocument::Error::IncorrectPassword:
            return "Berkas buku PDF terkunci dengan kata sandi untuk membukanya";
        case QPdfDocument::Error::UnsupportedSecurityScheme:
            return "Berkas buku PDF dilindungi dengan cara yang tidak didukung";
        // Also taken when the load succeeds, so call this only for a book that has already failed
        // to open.
        default:
            return "Berkas buku PDF rusak atau tidak lengkap";
    }
}

}  // namespace library
