/*
 * Converts bytes to padded base64 text and back, packing each group of three bytes or four letters
 * into one 24-bit word. Spaces and line breaks are refused like any other foreign character.
 */
#include "course/Base64.h"

namespace course {

namespace {
constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int valueOf(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
}  // namespace

std::string encodeBase64(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        // The cast keeps a byte above 127 from being sign-extended over the neighbouring bits. The
        // single byte "M" (77) gives the six-bit values 19 and 16, so "TQ==".
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (n > 1) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (n > 2) v |= static_cast<unsigned char>(bytes[i + 2]);
        out += kLetters[(v >> 18) & 63];
        out += kLetters[(v >> 12) & 63];
        out += n > 1 ? kLetters[(v >> 6) & 63] : '=';
        out += n > 2 ? kLetters[v & 63] : '=';
    }
    return out;
}

std::optional<std::string> decodeBase64(std::string_view text) {
    // Empty text passes and decodes to an empty string.
    if (text.size() % 4) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + k];
            // Padding counts only in the last two places of the final group. After one "=" a
            // letter is refused, so "TQ=A" fails, while "TQ==" has two pads and yields one byte.
            if (c == '=' && last && k >= 2) {
                v[k] = 0;
                ++pad;
            } else if (pad || (v[k] = valueOf(c)) < 0) {
                return std::nullopt;
            }
        }
        const unsigned word = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        out += static_cast<char>((word >> 16) & 255);
        if (pad < 2) out += static_cast<char>((word >> 8) & 255);
        if (pad < 1) out += static_cast<char>(word & 255);
    }
    return out;
}

}  // namespace course
