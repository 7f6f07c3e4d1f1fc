/*
 * Wraps OpenSSL's SHA-256 and HMAC-SHA256 to give lower-case hex, and compares such signatures.
 */
#include "app/records/Crypto.h"

#include <openssl/crypto.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <cctype>

namespace records {

std::string toHex(const std::uint8_t* data, size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(size * 2, '0');
    for (size_t i = 0; i < size; ++i) {
        // The high half of the byte comes first: 0xAF becomes "af".
        out[2 * i] = kDigits[data[i] >> 4];
        out[2 * i + 1] = kDigits[data[i] & 15];
    }
    return out;
}

std::string sha256Hex(const std::vector<std::uint8_t>& data) {
    std::uint8_t digest[SHA256_DIGEST_LENGTH];
    SHA256(data.data(), data.size(), digest);
    return toHex(digest, sizeof digest);
}

std::string hmacSha256Hex(std::string_view secret, const std::uint8_t* data, size_t size) {
    std::uint8_t digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The buffer fits the largest digest; length receives the size actually written, 32 bytes for
    // SHA-256.
    HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()), data, size, digest, &length);
    return toHex(digest, length);
}

// Only b is lower-cased, so a must already be lower case, as toHex writes it. Different lengths
// fail at once, which also keeps the comparison within both buffers.
bool sameSignature(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    std::string lower(b);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return CRYPTO_memcmp(a.data(), lower.data(), a.size()) == 0;
}

}  // namespace records
