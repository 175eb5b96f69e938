#pragma once

#include "tests/support/pdf/GeneratedPdf.h"

namespace library::testing {

// Four pages: a portrait page with the words the marks are tested on, a landscape page, a tall
// narrow page and a last page.
const FixturePdf& bookFixture();

}  // namespace library::testing
