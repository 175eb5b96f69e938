/*
 * Serialises a registration payload into compact JSON text, with fixed keys in a fixed order.
 */
#include "account/RegistrationPayload.h"

#include <nlohmann/json.hpp>

namespace library {

// Nothing is validated or left out here: an empty member still appears as "", so the object has
// the same seventeen keys for any payload.
std::string registrationPayloadText(const RegistrationPayload& payload) {
    // The ordered variant keeps the members as listed, where plain nlohmann::json would sort the
    // keys and put alamat first. The braces become an object rather than an array because each
    // inner pair starts with a string, so a new entry must keep that shape.
    const nlohmann::ordered_json object{{"id_mitra", payload.id_mitra},
                                        {"username", payload.username},
                                        {"password", payload.password},
                                        {"nama", payload.nama},
                                        {"id_provinsi", payload.id_provinsi},
                                        {"id_kota", payload.id_kota},
                                        {"id_kecamatan", payload.id_kecamatan},
                                        {"id_kelurahan", payload.id_kelurahan},
                                        {"tgl_lahir", payload.tgl_lahir},
                                        {"gender", payload.gender},
                                        {"nomor_identitas", payload.nomor_identitas},
                                        {"jenis_identitas", payload.jenis_identitas},
                                        {"pekerjaan", payload.pekerjaan},
                                        {"pendidikan", payload.pendidikan},
                                        {"alamat", payload.alamat},
                                        {"kota", payload.kota},
                                        {"no_telepon", payload.no_telepon}};
    // Texts come from the widgets as UTF-8; anything else is replaced rather than refused.
    return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace library
