#pragma once

#include "server/ServiceFolders.h"

namespace reference_service {

// Draws the demo partner's logos and introduction picture into the public picture folders when
// they are missing. The pictures are made here, from shapes and the partner's colours.
void ensureDemoArtwork(const ServiceFolders& folders);

}  // namespace reference_service
