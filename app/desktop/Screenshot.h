#pragma once
// Reading the drawn frame back and writing it as a PNG (stb_image_write).

#include <filesystem>
#include <string>

#include "engine/formats/Png.h"

namespace app::desktop {

// The window's framebuffer as 8-bit RGBA, top row first (the order PNG and engine::Image use).
[[nodiscard]] engine::Image readFramebuffer(int width, int height);

// False with `error` set when the file cannot be written.
[[nodiscard]] bool writePng(const std::filesystem::path& file, const engine::Image& image,
                            std::string* error = nullptr);

}  // namespace app::desktop
