#pragma once

#include <string>

#include "pages/AnswerValue.h"

namespace library::pages {

// The partner's look, read from the "data" object of the partner settings answer. Colours are
// complete CSS values as the service sends them, and a value that is not one CSS colour reads as
// empty (as if absent): it goes into a style block. Logos are file names.
struct PartnerSettings {
    std::string warnaHeader;
    std::string warnaButtonLogin;
    std::string warnaHoverButtonLogin;
    std::string warnaHoverBaca;
    std::string logo;
    std::string logoLogin;
    std::string nama;

    // Throws PageDataError when a key the pages read is null.
    static PartnerSettings fromClientJson(const Json& clientJson);
};

}  // namespace library::pages
