#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace library::style_rewrite {

using Replacements = std::vector<std::pair<std::string, std::string>>;

// The style sheet's two colour placeholders with the partner's colours from the "data" object of
// the partner settings; a colour that is not one CSS colour (or is absent or null) is empty.
Replacements partnerColours(const nlohmann::ordered_json& data);

// Applies each replacement, in order, to every line that contains its placeholder in any letter
// case: every exact occurrence in that line becomes the value. Lines, their order and their
// line ends stay as they are; a leading byte-order mark is dropped.
std::string rewrite(std::string_view text, const Replacements& replacements);

// Rewrites the file in place, writing it even when nothing changed. Throws std::runtime_error when
// the file cannot be read or written.
void rewriteFile(const std::filesystem::path& file, const Replacements& replacements);

}  // namespace library::style_rewrite
