#pragma once

#include <span>
#include <string>
#include <string_view>

namespace library::pages {

// The page with its Content-Security-Policy: a meta element right after `meta charset`, and the
// nonce on every script element the generators write. The policy runs the page's own script
// files and inline blocks (by the nonce: no other file of the disk) and exactly the click handlers
// and script addresses of links written in the page or in `fragments` (markup the page's own script
// puts in later), each by its hash (with 'unsafe-hashes': the browser runs neither otherwise); it
// allows style blocks and style attributes, images from the data folder and from http or https, and
// no frame, object, form target or base address. A page that already carries a policy gets it anew,
// so a page patched with further items is finished again. Throws std::invalid_argument for a nonce
// that is not base64 of at least 16 bytes, and std::logic_error for a page without `meta charset`.
std::string withContentPolicy(std::string_view page, std::string_view nonce,
                              std::span<const std::string> fragments = {});

// The policy text itself, for the given nonce and the handler texts and script addresses as the
// browser reads them (entities decoded).
std::string contentPolicy(std::string_view nonce, std::span<const std::string> handlers);

}  // namespace library::pages
