#pragma once

#include <cstddef>
#include <span>

namespace assets {

// The bytes of the page-asset archive ("viewerzip"), a ZIP embedded in the executable.
// They live as long as the program.
std::span<const std::byte> viewerArchive();

}  // namespace assets
