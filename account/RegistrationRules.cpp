/*
 * Finds the first registration input that breaks a rule by walking a fixed table of inputs and
 * stopping at the first failure. Each table row pairs a pointer to a text member with a kind, and
 * the kind selects the tests that check applies. Since only one failure is returned, the row order
 * decides which message wins when several inputs are wrong.
 */
#include "account/RegistrationRules.h"

#include "account/AccountPatterns.h"
#include "account/AccountTexts.h"

namespace library {

namespace {

// Line, List and Repeat get just the emptiness test; the other kinds have a branch of their own in
// check.
enum class Kind { Line, List, Address, Email, Password, Repeat };

struct Input {
    const char* control;
    // A pointer to member, so one constant table serves any RegistrationInputs object passed in
    // later.
    std::string RegistrationInputs::*text;
    Kind kind;
};

// Creation order; each kind's own rules follow its emptiness check.
constexpr Input kInputs[] = {
    {"edKotaLahir", &RegistrationInputs::edKotaLahir, Kind::Line},
    {"edName", &RegistrationInputs::edName, Kind::Line},
    {"edNoIdent", &RegistrationInputs::edNoIdent, Kind::Line},
    {"cmbKecamatan", &RegistrationInputs::cmbKecamatan, Kind::List},
    {"cmbKelurahan", &RegistrationInputs::cmbKelurahan, Kind::List},
    {"cmbKota", &RegistrationInputs::cmbKota, Kind::List},
    {"cmbKTP", &RegistrationInputs::cmbKTP, Kind::List},
    {"cmbProvinsi", &RegistrationInputs::cmbProvinsi, Kind::List},
    {"edAlamat", &RegistrationInputs::edAlamat, Kind::Address},
    {"cmbPekerjaan", &RegistrationInputs::cmbPekerjaan, Kind::List},
    {"cmbPendidikan", &RegistrationInputs::cmbPendidikan, Kind::List},
    {"edEmail", &RegistrationInputs::edEmail, Kind::Email},
    {"edFoto", &RegistrationInputs::edFoto, Kind::Line},
    {"edFotoProfil", &RegistrationInputs::edFotoProfil, Kind::Line},
    {"edInstansi", &RegistrationInputs::edInstansi, Kind::Line},
    {"edPass1", &RegistrationInputs::edPass1, Kind::Password},
    {"edPass2", &RegistrationInputs::edPass2, Kind::Repeat},
    {"edTelepon", &RegistrationInputs::edTelepon, Kind::Line},
};

std::optional<ValidationFailure> check(const Input& input, const RegistrationInputs& inputs) {
    const std::string& text = inputs.*input.text;
    // The address leaves before the general emptiness test because it has its own message and
    // takes the focus.
    if (input.kind == Kind::Address) {
        if (text.empty()) {
            return ValidationFailure{account_texts::kAddressRequired, "edAlamat"};
        }
        return std::nullopt;
    }
    if (text.empty()) {
        return ValidationFailure{account_texts::kAllFieldsRequired, ""};
    }
    if (input.kind == Kind::Email && !IsValidEmailRegEx(text)) {
        return ValidationFailure{account_texts::kEmailFormatWrong, ""};
    }
    if (input.kind == Kind::Password) {
        // The match is tested before the password rule and from the edPass1 row, which comes
        // before edPass2. With edPass1 "abc" and edPass2 empty, the member therefore sees the
        // repeat message with the focus on edPass2, not the all-fields one.
        if (text != inputs.edPass2) {
            return ValidationFailure{account_texts::kRepeatPassword, "edPass2"};
        }
        if (!validatePassword(text)) {
            return ValidationFailure{account_texts::kPasswordRule, "edPass1"};
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<ValidationFailure> firstValidationFailure(const RegistrationInputs& inputs) {
    for (const Input& input : kInputs) {
        if (auto failure = check(input, inputs)) {
            return failure;
        }
    }
    return std::nullopt;
}

}  // namespace library
