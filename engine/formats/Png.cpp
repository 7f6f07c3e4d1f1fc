#include "engine/formats/Png.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include <zlib.h>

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

uint32_t be32(std::span<const uint8_t> bytes, size_t at) {
    return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

struct Header {
    uint32_t width = 0, height = 0;
    int depth = 0, colour = 0, compression = 0, filter = 0, interlace = 0;
};

constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Channels per pixel of each colour type; 0 for a type PNG does not have.
int channelsOf(int colour) {
    switch (colour) {
        case 0: return 1;  // grey
        case 2: return 3;  // RGB
        case 3: return 1;  // palette
        case 4: return 2;  // grey and alpha
        case 6: return 4;  // RGBA
        default: return 0;
    }
}

bool depthAllowed(int colour, int depth) {
    switch (colour) {
        case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        default: return depth == 8 || depth == 16;
    }
}

// The bytes the image data must inflate to: every row of every pass with its filter byte.
uint64_t rawSize(const Header& h) {
    const uint64_t bits = uint64_t(h.depth) * uint64_t(channelsOf(h.colour));
    auto rows = [&](uint64_t w, uint64_t n) { return w == 0 || n == 0 ? 0 : n * (1 + (w * bits + 7) / 8); };
    if (h.interlace == 0) return rows(h.width, h.height);
    static constexpr int kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                          {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    uint64_t total = 0;
    for (const auto& [x0, y0, dx, dy] : kPasses) {
        const uint64_t w = h.width > uint32_t(x0) ? (h.width - x0 + dx - 1) / dx : 0;
        const uint64_t n = h.height > uint32_t(y0) ? (h.height - y0 + dy - 1) / dy : 0;
        total += rows(w, n);
    }
    return total;
}

std::string printable(std::string text) {
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) c = '?';
    }
    return text;
}

// The signature and the IHDR chunk, which PNG puts first. An empty string when they can be read.
std::string readHeader(std::span<const uint8_t> bytes, Header& h) {
    if (bytes.size() < sizeof kSignature || std::memcmp(bytes.data(), kSignature, sizeof kSignature) != 0)
        return "not a PNG image (no PNG signature)";
    if (bytes.size() < 33 || be32(bytes, 8) != 13 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
        return "not a PNG image (no IHDR chunk after the signature)";
    h.width = be32(bytes, 16);
    h.height = be32(bytes, 20);
    h.depth = bytes[24];
    h.colour = bytes[25];
    h.compression = bytes[26];
    h.filter = bytes[27];
    h.interlace = bytes[28];
    return {};
}

std::string checkHeader(const Header& h) {
    if (h.width == 0 || h.height == 0)
        return "PNG of " + std::to_string(h.width) + "x" + std::to_string(h.height) + " has no pixels";
    if (channelsOf(h.colour) == 0)
        return "PNG header has colour type " + std::to_string(h.colour) + ", not 0, 2, 3, 4 or 6";
    if (!depthAllowed(h.colour, h.depth))
        return "PNG header has bit depth " + std::to_string(h.depth) + ", which colour type " +
               std::to_string(h.colour) + " does not allow";
    if (h.compression != 0) return "PNG header has compression method " + std::to_string(h.compression) + ", not 0";
    if (h.filter != 0) return "PNG header has filter method " + std::to_string(h.filter) + ", not 0";
    if (h.interlace > 1) return "PNG header has interlace method " + std::to_string(h.interlace) + ", not 0 or 1";
    return {};
}

// Every chunk up to IEND must fit in what we were given (stb sizes its buffer from a chunk's declared
// length before reading it, so a few bytes that claim a gigabyte would cost a gigabyte) and match its
// CRC, so that a damaged download is refused instead of shown as garbage. Collects the image data.
std::string walkChunks(std::span<const uint8_t> bytes, std::vector<std::span<const uint8_t>>& data) {
    size_t at = sizeof kSignature;
    while (bytes.size() - at >= 12) {
        const uint32_t length = be32(bytes, at);
        if (length > bytes.size() - at - 12) return "PNG is truncated";
        const uint8_t* type = bytes.data() + at + 4;
        const uLong crc = crc32(0L, type, static_cast<uInt>(4 + length));
        if (crc != be32(bytes, at + 8 + length))
            return "PNG chunk '" + printable(std::string(reinterpret_cast<const char*>(type), 4)) + "' at byte " +
                   std::to_string(at) + " fails its CRC check";
        if (std::memcmp(type, "IDAT", 4) == 0) data.emplace_back(type + 4, length);
        if (std::memcmp(type, "IEND", 4) == 0) return data.empty() ? "PNG has no image data" : std::string();
        at += 12 + size_t{length};
    }
    return "PNG is truncated";
}

// Inflates the image data once into scratch space: zlib checks the stream and its Adler-32, which stb
// does not, and a stream that inflates past what the picture needs is stopped there.
std::string checkImageData(const std::vector<std::span<const uint8_t>>& data, uint64_t expected) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return "PNG image data cannot be checked (zlib)";
    uint8_t scratch[16384];
    uint64_t produced = 0;
    int rc = Z_OK;
    for (size_t i = 0; i < data.size() && rc == Z_OK && produced <= expected; ++i) {
        z.next_in = const_cast<Bytef*>(data[i].data());
        z.avail_in = static_cast<uInt>(data[i].size());
        do {
            z.next_out = scratch;
            z.avail_out = sizeof scratch;
            rc = inflate(&z, Z_NO_FLUSH);
            produced += sizeof scratch - z.avail_out;
            if (rc == Z_BUF_ERROR) rc = Z_OK;  // this chunk is used up; the stream goes on in the next
        } while (rc == Z_OK && produced <= expected && (z.avail_in > 0 || z.avail_out == 0));
    }
    const std::string message = z.msg ? z.msg : "";
    inflateEnd(&z);
    if (produced > expected) return "PNG image data inflates to more than its " + std::to_string(expected) + " bytes";
    if (rc == Z_STREAM_END) return {};
    if (rc == Z_OK) return "PNG image data is truncated";
    return "PNG image data is damaged (" + (message.empty() ? "zlib error " + std::to_string(rc) : message) + ")";
}

std::string sizeError(int64_t w, int64_t h, int maxDimension) {
    return "PNG of " + std::to_string(w) + "x" + std::to_string(h) + " is over the size limit of " +
           std::to_string(maxDimension);
}

// stb's reason may quote raw chunk-type bytes; keep log lines printable.
std::string reason() {
    const char* r = stbi_failure_reason();
    return printable(r ? r : "unknown");
}

}  // namespace

std::optional<Image> decodePng(std::span<const uint8_t> bytes, std::string* error, int maxDimension) {
    if (bytes.size() > kMaxPngBytes) {
        fail(error, "PNG data of " + std::to_string(bytes.size()) + " bytes is over the limit of " +
                        std::to_string(kMaxPngBytes));
        return std::nullopt;
    }
    // Our own checks come first, in the order a reader would want them: what it is, how big, whether
    // it arrived whole and undamaged. stb only decodes what passed.
    Header header;
    std::string problem = readHeader(bytes, header);
    const int cap = std::min(maxDimension, kMaxPngSide);
    if (problem.empty() && std::max(header.width, header.height) > uint32_t(std::max(cap, 0)))
        problem = sizeError(header.width, header.height, cap);
    if (problem.empty() && int64_t{header.width} * header.height > kMaxPngPixels)
        problem = "PNG of " + std::to_string(header.width) + "x" + std::to_string(header.height) +
                  " has more pixels than the limit of " + std::to_string(kMaxPngPixels);
    if (problem.empty()) problem = checkHeader(header);
    std::vector<std::span<const uint8_t>> data;
    if (problem.empty()) problem = walkChunks(bytes, data);
    if (problem.empty()) problem = checkImageData(data, rawSize(header));
    if (!problem.empty()) {
        fail(error, std::move(problem));
        return std::nullopt;
    }
    const auto len = static_cast<int>(bytes.size());
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(bytes.data(), len, &w, &h, &channels)) {
        fail(error, "not a PNG image (" + reason() + ")");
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
