/*
 * Builds sprites from a name and size, from a picture already in memory, or from a PNG file.
 * load() takes just the width and height from the file's first 24 bytes and keeps the path;
 * pixels() later reads and decodes that file once and replaces the size with the decoder's. Once
 * decodeTried_ is set, pixels() returns whatever pixels_ holds and leaves the disk alone. The
 * registered asset kind leads lookups by name into load().
 */
#include "engine/ui/Sprite.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/base/Files.h"
#include "engine/base/Log.h"
#include "engine/content/AssetDatabase.h"
#include "engine/formats/Png.h"

namespace engine::ui {

Sprite::Sprite(std::string name, Vec2 size) : size_(size) { setAssetName(std::move(name)); }

std::shared_ptr<Sprite> Sprite::fromImage(std::string name, std::shared_ptr<const engine::Image> image,
                                          float pixelsPerUnit) {
    if (!image) return nullptr;
    auto sprite = std::make_shared<Sprite>(std::move(name), Vec2(float(image->width), float(image->height)));
    sprite->pixelsPerUnit_ = pixelsPerUnit;
    sprite->pixels_ = std::move(image);
    sprite->decodeTried_ = true;
    return sprite;
}

std::shared_ptr<Sprite> Sprite::load(std::string_view name, const std::filesystem::path& file) {
    // Only the header is read now (the pixels when first drawn), so the file is looked at first.
    const FileRead look = checkRegularFile(file, "picture");
    if (look.status == FileRead::Status::Missing) return nullptr;
    if (!look) {
        Log::error("sprite '" + std::string(name) + "': " + look.error);
        return nullptr;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) return nullptr;
    // Signature, then the IHDR chunk: length, "IHDR", width and height as big-endian 32-bit numbers.
    unsigned char header[24] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (in.gcount() != sizeof header || !std::equal(kSignature, kSignature + 8, header) ||
        std::string_view(reinterpret_cast<char*>(header + 12), 4) != "IHDR") {
        Log::error("sprite '" + std::string(name) + "': " + file.string() + " is not a PNG picture");
        return nullptr;
    }
    // Each byte is widened before its shift: left as unsigned char it would promote to a signed
    // int, and a top byte of 0x80 or more would reach the sign bit. Bytes 0, 0, 1, 44 give 256 +
    // 44 = 300.
    auto be32 = [&](int at) {
        return (uint32_t(header[at]) << 24) | (uint32_t(header[at + 1]) << 16) | (uint32_t(header[at + 2]) << 8) |
               uint32_t(header[at + 3]);
    };
    auto sprite = std::make_shared<Sprite>(std::string(name), Vec2(float(be32(16)), float(be32(20))));
    sprite->file_ = file;
    return sprite;
}

const engine::Image* Sprite::pixels() const {
    if (!decodeTried_ && !file_.empty()) {
        // Set before the read, so a file that fails is tried and logged once, not on every call.
        decodeTried_ = true;
        const FileRead read = readFileBounded(file_, kMaxPngBytes, "picture");
        const auto* data = reinterpret_cast<const uint8_t*>(read.bytes.data());
        std::string error = read.error;
        // A failed read skips the decoder and keeps read.error as the message to log.
        if (auto picture = read ? decodePng(std::span<const uint8_t>(data, read.bytes.size()), &error) : std::nullopt) {
            size_ = Vec2(float(picture->width), float(picture->height));
            pixels_ = std::make_shared<const engine::Image>(std::move(*picture));
        } else {
            Log::error("sprite '" + assetName() + "': " + error);
        }
    }
    return pixels_.get();
}

void Sprite::registerAssetKind() {
    AssetDatabase::registerKind(assetKind, [](std::string_view name) -> std::shared_ptr<Asset> {
        // The extension is appended as text, so a dot in the name survives: "car.v2" becomes
        // "car.v2.png".
        const auto file = AssetDatabase::current().contentPath("assets/sprites") / (std::string(name) + ".png");
        return load(name, file);
    });
}

}  // namespace engine::ui
