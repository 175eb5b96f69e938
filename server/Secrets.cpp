/*
 * Makes random tokens, digests text, and hashes and checks passwords. hashPassword draws a salt
 * through randomHex, derives the hash and joins scheme, iteration count, salt and hash with '$'.
 * verifyPassword splits that string, derives again with the stored salt and count, and compares
 * the results. A failing OpenSSL call throws, while a stored value that cannot be read makes
 * verifyPassword return false.
 */
#include "server/Secrets.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <charconv>
#include <stdexcept>
#include <vector>

namespace reference_service {

namespace {

constexpr std::string_view Scheme = "pbkdf2-sha256";
// Written into each new hash and read back from there by verifyPassword, so a change here affects
// new hashes only.
constexpr int Iterations = 100'000;
constexpr std::size_t SaltBytes = 16;
// verifyPassword also demands this length of a stored hash, so a change makes existing hashes
// fail.
constexpr std::size_t HashBytes = 32;

std::string toHex(const unsigned char* data, std::size_t size) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        hex.push_back(Digits[data[i] >> 4]);
        hex.push_back(Digits[data[i] & 0x0F]);
    }
    return hex;
}

// Empty stands for malformed input as well as empty input: "0aff" gives the bytes 10 and 255,
// "0af" and "0ag1" give nothing.
std::vector<unsigned char> fromHex(std::string_view hex) {
    std::vector<unsigned char> bytes;
    if (hex.size() % 2 != 0) {
        return bytes;
    }
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        const auto [end, error] = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
        // from_chars stops without an error at a character that is not hex, so "1g" would pass as
        // 1 without the check on end.
        if (error != std::errc() || end != hex.data() + i + 2) {
            return {};
        }
        bytes.push_back(static_cast<unsigned char>(value));
    }
    return bytes;
}

std::vector<unsigned char> derive(std::string_view password, const std::vector<unsigned char>& salt,
                                  int iterations) {
    std::vector<unsigned char> hash(HashBytes);
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(),
                          static_cast<int>(hash.size()), hash.data()) != 1) {
        throw std::runtime_error("PBKDF2 failed");
    }
    return hash;
}

}  // namespace

std::string randomHex(std::size_t bytes) {
    std::vector<unsigned char> buffer(bytes);
    if (RAND_bytes(buffer.data(), static_cast<int>(buffer.size())) != 1) {
        throw std::runtime_error("no random bytes available");
    }
    return toHex(buffer.data(), buffer.size());
}

std::string sha256Hex(std::string_view text) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    if (EVP_Digest(text.data(), text.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 failed");
    }
    return toHex(digest.data(), size);
}

std::string hashPassword(std::string_view password) {
    // Decoded to raw bytes because verifyPassword derives from the decoded salt, and both must
    // feed PBKDF2 the same bytes.
    const auto salt = fromHex(randomHex(SaltBytes));
    const auto hash = derive(password, salt, Iterations);
    return std::string(Scheme) + "$" + std::to_string(Iterations) + "$" +
           toHex(salt.data(), salt.size()) + "$" + toHex(hash.data(), hash.size());
}

bool verifyPassword(std::string_view password, std::string_view stored) {
    // Split "scheme$iterations$salt$hash".
    std::array<std::string_view, 4> fields;
    std::size_t start = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // The last field takes the rest of the string, so a surplus '$' lands in the hash field,
        // where fromHex rejects it.
        const auto end = i + 1 < fields.size() ? stored.find('$', start) : stored.size();
        if (end == std::string_view::npos) {
            return false;
        }
        fields[i] = stored.substr(start, end - start);
        start = end + 1;
    }
    int iterations = 0;
    const auto [end, error] =
        std::from_chars(fields[1].data(), fields[1].data() + fields[1].size(), iterations);
    const auto salt = fromHex(fields[2]);
    const auto expected = fromHex(fields[3]);
    // The size check also keeps the fixed-length comparison below inside the expected hash.
    if (fields[0] != Scheme || error != std::errc() || iterations <= 0 || salt.empty() ||
        expected.size() != HashBytes) {
        return false;
    }
    const auto actual = derive(password, salt, iterations);
    // Takes the same time wherever the bytes differ, unlike a comparison that stops at the first
    // mismatch.
    return CRYPTO_memcmp(actual.data(), expected.data(), HashBytes) == 0;
}

}  // namespace reference_service
