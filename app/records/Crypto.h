#pragma once
// Hashes and signatures of submissions (OpenSSL).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace records {

// Lower-case hex.
[[nodiscard]] std::string toHex(const std::uint8_t* data, size_t size);
[[nodiscard]] std::string sha256Hex(const std::vector<std::uint8_t>& data);
// HMAC-SHA256 of `data` keyed with the secret's bytes, in hex: the signature a player sends with a run.
[[nodiscard]] std::string hmacSha256Hex(std::string_view secret, const std::uint8_t* data, size_t size);
// Compares in time independent of where the two differ.
[[nodiscard]] bool sameSignature(std::string_view a, std::string_view b);

}  // namespace records
