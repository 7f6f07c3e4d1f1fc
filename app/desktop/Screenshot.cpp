/*
 * Copies the window's framebuffer into an opaque engine::Image and writes such an image as a PNG.
 * Both sides use tightly packed RGBA rows, top row first, so a frame that was read can be written
 * as it is.
 */
#include "app/desktop/Screenshot.h"

#include <cstring>

#include "app/desktop/Gl.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace app::desktop {

engine::Image readFramebuffer(int width, int height) {
    engine::Image image;
    image.width = width;
    image.height = height;
    image.rgba.resize(size_t(width) * size_t(height) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    // GL reads bottom row first.
    const size_t row = size_t(width) * 4;
    std::vector<uint8_t> swap(row);
    // Rows are swapped in pairs from the outside in; with an odd height the middle row stays where
    // it is: height 5 swaps 0 with 4 and 1 with 3.
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* a = image.rgba.data() + size_t(y) * row;
        uint8_t* b = image.rgba.data() + size_t(height - 1 - y) * row;
        std::memcpy(swap.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, swap.data(), row);
    }
    // The window may keep any alpha; a screenshot is opaque.
    for (size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
    return image;
}

bool writePng(const std::filesystem::path& file, const engine::Image& image, std::string* error) {
    // stb reads width x height x 4 bytes without knowing the buffer's size, so a mismatch has to
    // stop here.
    if (image.width <= 0 || image.height <= 0 || image.rgba.size() != size_t(image.width) * image.height * 4) {
        if (error) *error = "no picture to write";
        return false;
    }
    if (!stbi_write_png(file.string().c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4)) {
        if (error) *error = "cannot write " + file.string();
        return false;
    }
    return true;
}

}  // namespace app::desktop
