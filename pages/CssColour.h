#pragma once

#include <string>
#include <string_view>

namespace library::pages {

// Whether the text is one CSS colour: #rgb, #rgba, #rrggbb, #rrggbbaa, rgb(), rgba(), hsl(),
// hsla() (comma or space form, with an optional "/ alpha") or a colour name, in any letter case,
// with blanks around it allowed.
bool isCssColour(std::string_view text);

// The colour without its surrounding blanks, or empty text when it is not a CSS colour: a colour
// that is not one counts as absent.
std::string checkedCssColour(std::string_view text);

}  // namespace library::pages
