/*
 * Builds the test book on the first call and hands out a reference to that one static object from
 * then on, so callers share the same bytes and word boxes.
 */
#include "tests/reader/PdfFixture.h"

namespace library::testing {

const FixturePdf& bookFixture() {
    // Callers name pages, lines and character offsets by position, so inserting text shifts what
    // they look up.
    static const FixturePdf fixture({
        {{420, 595},
         {{{50, 100}, QStringLiteral("Buku pertama dan bukunya")},
          {{50, 130}, QStringLiteral("ada BUKU lain, buku.")},
          {{50, 160}, QStringLiteral("Sebuah \u00e9cole di kota")},
          {{50, 500}, QStringLiteral("bawah halaman")}}},
        {{600, 400},
         {{{40, 80}, QStringLiteral("Halaman lebar dengan kata penanda")},
          {{40, 110}, QStringLiteral("baris kedua di sini")}}},
        {{300, 900},
         {{{30, 60}, QStringLiteral("Halaman tinggi")},
          {{30, 850}, QStringLiteral("ujung halaman tinggi")}}},
        {{420, 595}, {{{50, 100}, QStringLiteral("Halaman akhir")}}},
    });
    return fixture;
}

}  // namespace library::testing
