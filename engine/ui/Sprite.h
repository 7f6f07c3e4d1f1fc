#pragma once
// A picture for UI images, loaded by name from content/assets/sprites/NAME.png. Only the size is read
// when it is loaded; the pixels are decoded on first use (the desktop renderer), never headless.

#include <filesystem>
#include <memory>
#include <string_view>

#include "engine/formats/Png.h"
#include "engine/math/Math.h"
#include "engine/object/Object.h"

namespace engine::ui {

class Sprite : public Asset {
public:
    static constexpr const char* assetKind = "Sprite";

    Sprite() = default;
    // A sprite made in code (tests, generated content): a size and no file.
    Sprite(std::string name, Vec2 size);
    // A sprite over a whole picture decoded in memory (a downloaded icon), pivot in the middle.
    [[nodiscard]] static std::shared_ptr<Sprite> fromImage(std::string name, std::shared_ptr<const engine::Image> image,
                                                           float pixelsPerUnit = 100);

    [[nodiscard]] Vec2 size() const noexcept { return size_; }  // pixels
    [[nodiscard]] float pixelsPerUnit() const noexcept { return pixelsPerUnit_; }
    [[nodiscard]] const std::filesystem::path& file() const noexcept { return file_; }
    // The decoded picture, or nullptr for a sprite without a file or one that fails to decode (logged once).
    [[nodiscard]] const engine::Image* pixels() const;

    // Reads the size from the file's header; nullptr (logged) when it is missing or not a PNG.
    [[nodiscard]] static std::shared_ptr<Sprite> load(std::string_view name, const std::filesystem::path& file);
    // The asset kind "Sprite" in the asset database.
    static void registerAssetKind();

private:
    mutable Vec2 size_{0, 0};  // confirmed by the decoder
    float pixelsPerUnit_ = 100;
    std::filesystem::path file_;
    mutable std::shared_ptr<const engine::Image> pixels_;
    mutable bool decodeTried_ = false;
};

}  // namespace engine::ui
