/*
 * Turns the partner settings answer into a plain struct of texts, with an empty object standing in
 * for an absent "data".
 */
#include "pages/PartnerSettings.h"

namespace library::pages {

PartnerSettings PartnerSettings::fromClientJson(const Json& clientJson) {
    // Static, so the reference bound below stays valid and no Json is copied.
    static const Json noData = Json::object();
    const Json& data =
        clientJson.is_object() && clientJson.contains("data") ? clientJson.at("data") : noData;
    return {
        .warnaHeader = fieldText(data, "warna_header"),
        .warnaButtonLogin = fieldText(data, "warna_button_login"),
        .warnaHoverButtonLogin = fieldText(data, "warna_hover_button_login"),
        .warnaHoverBaca = fieldText(data, "warna_hover_baca"),
        .logo = fieldText(data, "logo"),
        .logoLogin = fieldText(data, "logo_login"),
        .nama = fieldText(data, "nama"),
    };
}

}  // namespace library::pages
