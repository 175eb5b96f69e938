/*
 * Holds the Indonesian texts that the registration and password-reset windows show in messages and
 * labels.
 */
#pragma once

namespace library::account_texts {

// Registration.
inline constexpr const char* kAllFieldsRequired = "Semua Kolom Wajib Diisi";
inline constexpr const char* kAddressRequired = "Alamat Wajib Diisi";
inline constexpr const char* kEmailFormatWrong = "Format E-mail salah";
inline constexpr const char* kRepeatPassword = "Ketik Ulang kata sandi anda";
inline constexpr const char* kPasswordRule =
    "Kata Sandi Minimal 8-Karakter dengan kombinasi huruf angka";
inline constexpr const char* kPleaseWait = "Harap Tunggu...";
// closeEvent shows this one while the registration post runs, and kPleaseWait while a region list
// is being fetched.
inline constexpr const char* kRegistrationRunning =
    "Harap Tunggu... Proses Registrasi Sedang Berjalan";
// For an answer without a code; an answer with a code other than 200 shows its own message.
inline constexpr const char* kRegistrationNoAnswer = "Registrasi Gagal, Cek Koneksi Internet anda";
inline constexpr const char* kRegistrationDone =
    "Pendaftaran Berhasil. Silahkan Cek e-mail yang anda masukan untuk diverifikasi";
// A prefix: the failure text is appended directly, hence the blank at the end.
inline constexpr const char* kProvinceErrorTag = "Request Error #408: ";
inline constexpr const char* kRegionErrorTag = "Request Error : ";
inline constexpr const char* kRequestingData = "( Requesting Data... )";

// Password reset.
inline constexpr const char* kEmailRequired = "Alamat E-mail wajib diisi";
inline constexpr const char* kResetErrorTag = "Error : ";
inline constexpr const char* kResetSent = "Silahkan cek e-mail anda untuk langkah selanjutnya";

}  // namespace library::account_texts
