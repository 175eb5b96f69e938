#pragma once

#include <optional>
#include <string>

namespace library {

// The texts of the registration inputs, one member per control, in creation order: the order in
// which validation visits them. The gender needs no check: one of its two buttons is always on.
struct RegistrationInputs {
    std::string edKotaLahir;
    std::string edName;
    std::string edNoIdent;
    std::string cmbKecamatan;
    std::string cmbKelurahan;
    std::string cmbKota;
    std::string cmbKTP;
    std::string cmbProvinsi;
    std::string edAlamat;
    std::string cmbPekerjaan;
    std::string cmbPendidikan;
    std::string edEmail;
    std::string edFoto;
    std::string edFotoProfil;
    std::string edInstansi;
    std::string edPass1;
    std::string edPass2;
    std::string edTelepon;
};

// The first rule an input breaks: the text to show and the control to focus (empty: the focus
// stays where it is).
struct ValidationFailure {
    std::string text;
    std::string focus;

    bool operator==(const ValidationFailure&) const = default;
};

// Nothing when every input is acceptable.
std::optional<ValidationFailure> firstValidationFailure(const RegistrationInputs& inputs);

}  // namespace library
