#include "engine/formats/Png.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

// stb_image is compiled here only, for PNG only; its own side cap is a backstop for ours.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_MAX_DIMENSIONS engine::kMaxPngSide
// stb copies zero bytes into a still-null buffer when a PNG starts with an empty IDAT chunk. Harmless
// in practice but undefined to the letter (and fatal under UBSan), so its copies go through a guard.
namespace {
void* stbiCopy(void* to, const void* from, size_t n) { return n ? std::memcpy(to, from, n) : to; }
}  // namespace
#define memcpy stbiCopy
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop
#undef memcpy

namespace engine {
namespace {

void fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// stb reports any header it refuses as "unknown image type"; read the sides ourselves so an absurd
// size is reported as a size. Zero when this is not a PNG header.
uint32_t be32(std::span<const uint8_t> bytes, size_t at) {
    return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

std::pair<uint32_t, uint32_t> headerSides(std::span<const uint8_t> bytes) {
    static constexpr uint8_t kStart[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    if (bytes.size() < 24 || std::memcmp(bytes.data(), kStart, sizeof kStart) != 0) return {0, 0};
    return {be32(bytes, 16), be32(bytes, 20)};
}

// stb sizes its data buffer from each chunk's declared length before reading it, so a few bytes that
// claim a gigabyte chunk cost a gigabyte. Every chunk up to IEND must fit in what we were given.
bool chunksFit(std::span<const uint8_t> bytes) {
    size_t at = 8;  // after the signature
    while (bytes.size() - at >= 12) {
        const uint32_t length = be32(bytes, at);
        if (length > bytes.size() - at - 12) return false;
        if (std::memcmp(bytes.data() + at + 4, "IEND", 4) == 0) return true;
        at += 12 + size_t{length};
    }
    return false;
}

std::string sizeError(int64_t w, int64_t h, int maxDimension) {
    return "PNG of " + std::to_string(w) + "x" + std::to_string(h) + " is over the size limit of " +
           std::to_string(maxDimension);
}

// stb's reason may quote raw chunk-type bytes; keep log lines printable.
std::string reason() {
    const char* r = stbi_failure_reason();
    std::string text = r ? r : "unknown";
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) c = '?';
    }
    return text;
}

}  // namespace

std::optional<Image> decodePng(std::span<const uint8_t> bytes, std::string* error, int maxDimension) {
    if (bytes.size() > kMaxPngBytes) {
        fail(error, "PNG data of " + std::to_string(bytes.size()) + " bytes is over the limit of " +
                        std::to_string(kMaxPngBytes));
        return std::nullopt;
    }
    const auto len = static_cast<int>(bytes.size());
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(bytes.data(), len, &w, &h, &channels)) {
        auto [hw, hh] = headerSides(bytes);
        const int cap = std::min(maxDimension, kMaxPngSide);
        bool oversized = cap >= 0 && std::max(hw, hh) > uint32_t(cap);
        fail(error, oversized ? sizeError(hw, hh, cap) : "not a PNG image (" + reason() + ")");
        return std::nullopt;
    }
    if (w <= 0 || h <= 0 || w > maxDimension || h > maxDimension) {
        fail(error, sizeError(w, h, maxDimension));
        return std::nullopt;
    }
    if (int64_t{w} * h > kMaxPngPixels) {
        fail(error, "PNG of " + std::to_string(w) + "x" + std::to_string(h) + " has more pixels than the limit of " +
                        std::to_string(kMaxPngPixels));
        return std::nullopt;
    }
    if (!chunksFit(bytes)) {
        fail(error, "PNG is truncated");
        return std::nullopt;
    }
    std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> pixels(
        stbi_load_from_memory(bytes.data(), len, &w, &h, &channels, 4), &stbi_image_free);
    if (!pixels) {
        fail(error, "PNG decode failed (" + reason() + ")");
        return std::nullopt;
    }
    Image image;
    image.width = w;
    image.height = h;
    image.rgba.assign(pixels.get(), pixels.get() + size_t(w) * size_t(h) * 4);
    return image;
}

}  // namespace engine
