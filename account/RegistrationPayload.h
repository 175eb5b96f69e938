#pragma once

#include <string>

namespace library {

// The registration payload: one member per field, named and ordered as the service reads them.
struct RegistrationPayload {
    std::string id_mitra;
    std::string username;
    std::string password;
    std::string nama;
    std::string id_provinsi;
    std::string id_kota;
    std::string id_kecamatan;
    std::string id_kelurahan;
    std::string tgl_lahir;
    std::string gender;
    std::string nomor_identitas;
    std::string jenis_identitas;
    std::string pekerjaan;
    std::string pendidikan;
    std::string alamat;
    std::string kota;
    std::string no_telepon;
};

// The payload as one JSON object, members in the order above, every value a JSON string written
// with standard escaping.
std::string registrationPayloadText(const RegistrationPayload& payload);

}  // namespace library
