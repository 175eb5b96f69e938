#pragma once

// The section detail of the home page: every book of one home section, shown in Chromium2.
#include <string>

#include "flows/CatalogueWindow.h"

namespace library::section_flows {

// "homeDetail": Chromium2 to the front with the loading page, then the task "HomeDetail" for the
// section `id_homepage`; its page carries the section title `judul`.
void homeDetail(CatalogueWindow& window, const std::string& id_homepage, const std::string& judul);

}  // namespace library::section_flows
