#pragma once

#include <string>
#include <string_view>

namespace reference_service {

// A fresh random value of `bytes` bytes as lowercase hex (tokens, salts, file names).
std::string randomHex(std::size_t bytes);

// SHA-256 of the text as lowercase hex. Tokens are kept only as their digest, so a copy of the
// database does not hand out live sessions.
std::string sha256Hex(std::string_view text);

// Salted PBKDF2-HMAC-SHA256, stored as "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>".
std::string hashPassword(std::string_view password);
bool verifyPassword(std::string_view password, std::string_view stored);

}  // namespace reference_service
