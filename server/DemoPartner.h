/*
 * Holds the fixed facts about one demo partner, such as its texts, colours and picture names, as
 * compile-time string views over literals, so they stay valid for the whole run and need no setup.
 */
#pragma once

#include <string_view>

namespace reference_service::demo_partner {

// The partner the demo client is built for (its CLIENTID).
inline constexpr std::string_view Id = "517";
inline constexpr std::string_view Name = "Perpustakaan Digital Nusantara";
// Colours here are written as a hash sign and six hex digits.
inline constexpr std::string_view HeaderColour = "#1F4E79";
inline constexpr std::string_view ButtonColour = "#2E86AB";
inline constexpr std::string_view ButtonHoverColour = "#1B5E7A";
inline constexpr std::string_view ReadButtonColour = "#E07A1F";
inline constexpr std::string_view Logo = "logo-nusantara.png";
inline constexpr std::string_view LoginLogo = "logo-nusantara-login.png";
inline constexpr std::string_view IntroPicture = "selamat-datang.png";
inline constexpr std::string_view Introduction =
    "<p><b>Selamat datang</b> di Perpustakaan Digital Nusantara.</p>"
    "<p>Pinjam hingga <b>tiga buku</b> sekaligus, baca di aplikasi ini, beri "
    "<i>catatan</i> dan <i>sorotan</i>, lalu kembalikan kapan saja.</p>";
// One string holds the whole list; a semicolon separates entries, so no entry may contain one.
inline constexpr std::string_view Occupations =
    "Pelajar;Mahasiswa;Guru/Dosen;Pegawai Negeri;Karyawan Swasta;Wiraswasta;Lainnya";

}  // namespace reference_service::demo_partner
