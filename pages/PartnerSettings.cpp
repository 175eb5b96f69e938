/*
 * Reads the partner's look from the "data" object of the settings answer, checking each colour
 * before it is stored.
 */
#include "pages/PartnerSettings.h"

#include "pages/CssColour.h"

namespace library::pages {

PartnerSettings PartnerSettings::fromClientJson(const Json& clientJson) {
    // Static, so the reference below stays valid; without a "data" key the fields are read from
    // this empty object.
    static const Json noData = Json::object();
    const Json& data =
        clientJson.is_object() && clientJson.contains("data") ? clientJson.at("data") : noData;
    return {
        .warnaHeader = checkedCssColour(fieldText(data, "warna_header")),
        .warnaButtonLogin = checkedCssColour(fieldText(data, "warna_button_login")),
        .warnaHoverButtonLogin = checkedCssColour(fieldText(data, "warna_hover_button_login")),
        .warnaHoverBaca = checkedCssColour(fieldText(data, "warna_hover_baca")),
        .logo = fieldText(data, "logo"),
        .logoLogin = fieldText(data, "logo_login"),
        .nama = fieldText(data, "nama"),
    };
}

}  // namespace library::pages
