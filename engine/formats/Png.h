#pragma once
// PNG pictures from content and from the network (house ads, promotion icons), decoded by stb_image.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine {

// 8-bit RGBA, rows top to bottom, no padding.
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// Input over this many bytes is refused unread.
inline constexpr size_t kMaxPngBytes = 32u << 20;
// A side over this is refused whatever maxDimension says.
inline constexpr int kMaxPngSide = 1 << 14;
// Width times height over this is refused before decoding, whatever maxDimension says.
inline constexpr int64_t kMaxPngPixels = int64_t{1} << 24;

// The header is checked first: not a PNG, or a side over maxDimension, is refused without decoding.
[[nodiscard]] std::optional<Image> decodePng(std::span<const uint8_t> bytes, std::string* error = nullptr,
                                             int maxDimension = 4096);

}  // namespace engine
