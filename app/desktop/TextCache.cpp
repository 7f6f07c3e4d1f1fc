/*
 * Keeps one texture per distinct combination of text, size, wrap width, alignment and fit height.
 * get() looks the combination up and renders it on a miss, opening the font once per pixel size;
 * endFrame() sweeps out entries that were not asked for. Call endFrame() after a frame's labels
 * are drawn, since it clears the marks that get() sets. A reference from get() stays valid while
 * other labels are added, but not once its entry is swept.
 */
#include "app/desktop/TextCache.h"

#include <algorithm>
#include <filesystem>

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include "engine/base/Log.h"

namespace app::desktop {
namespace {

constexpr size_t kKeepUnused = 256;  // entries kept without use before a sweep
constexpr int kMaxPixelSize = 256;

int horizontalAlign(engine::ui::TextAnchor a) {
    // Anchors are numbered in rows of three, left to right, so the remainder is the column: 5
    // gives 2, the right one.
    switch (static_cast<int>(a) % 3) {
        case 1: return TTF_WRAPPED_ALIGN_CENTER;
        case 2: return TTF_WRAPPED_ALIGN_RIGHT;
        default: return TTF_WRAPPED_ALIGN_LEFT;
    }
}

}  // namespace

TextCache::TextCache(std::string fontFile) : fontFile_(std::move(fontFile)) {
    if (!TTF_WasInit()) {
        if (TTF_Init() != 0) {
            engine::Log::error(std::string("text: SDL_ttf does not start: ") + TTF_GetError());
            return;
        }
        // Remembered so that the destructor shuts SDL_ttf down only if this cache started it.
        ownsTtf_ = true;
    }
    std::error_code ec;
    if (!std::filesystem::exists(fontFile_, ec)) {
        engine::Log::error("text: no font at " + fontFile_ + " (install fonts-dejavu-core); labels are not drawn");
        return;
    }
    ready_ = true;
}

TextCache::~TextCache() {
    entries_.clear();
    // Fonts have to be closed while SDL_ttf is still running, so this comes before TTF_Quit.
    for (auto& [size, f] : fonts_) TTF_CloseFont(f);
    if (ownsTtf_) TTF_Quit();
}

TTF_Font* TextCache::font(int pixelSize) {
    auto it = fonts_.find(pixelSize);
    if (it != fonts_.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(fontFile_.c_str(), pixelSize);
    if (!f) {
        engine::Log::error("text: cannot open " + fontFile_ + ": " + TTF_GetError());
        // One size that fails to open stops all labels: get() returns the empty texture from then
        // on, and the error is not logged every frame.
        ready_ = false;
        return nullptr;
    }
    fonts_.emplace(pixelSize, f);
    return f;
}

TextCache::Entry TextCache::render(const std::string& text, int pixelSize, int wrapWidth,
                                   engine::ui::TextAnchor alignment) {
    // Empty text and failures return this entry with zero width and height, which get() caches
    // like any other.
    Entry e;
    e.result.pixelSize = pixelSize;
    TTF_Font* f = font(pixelSize);
    if (!f || text.empty()) return e;
    // The alignment is a setting of the shared font object, so it is set again before each
    // rendering.
    TTF_SetFontWrappedAlign(f, horizontalAlign(alignment));
    const SDL_Color white{255, 255, 255, 255};
    // Wrapping at 0 still breaks at the text's own line breaks.
    SDL_Surface* surface = TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), white, Uint32(std::max(0, wrapWidth)));
    if (!surface) return e;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ABGR8888, 0);  // bytes R, G, B, A
    SDL_FreeSurface(surface);
    if (!rgba) return e;
    e.texture = makeTexture();
    glBindTexture(GL_TEXTURE_2D, e.texture.get());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Surface rows may be padded; the row length is counted in pixels, so the pitch in bytes is
    // divided by 4. It goes back to 0 below so that later uploads are not skewed.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rgba->pitch / 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rgba->w, rgba->h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba->pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    e.result.texture = e.texture.get();
    e.result.width = rgba->w;
    e.result.height = rgba->h;
    SDL_FreeSurface(rgba);
    return e;
}

const TextTexture& TextCache::get(const std::string& text, int pixelSize, int wrapWidth,
                                  engine::ui::TextAnchor alignment, bool bestFit, int fitHeight) {
    static const TextTexture kNone;
    if (!ready_) return kNone;
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    std::string key = text;
    // The separator keeps digits at the end of a label apart from the numbers. The key holds the
    // size asked for, not the one best fit arrives at, so a shrunk label is found again without
    // repeating the search. Without best fit the height does not matter and is left out.
    key += '\x1f' + std::to_string(pixelSize) + ',' + std::to_string(wrapWidth) + ',' +
           std::to_string(static_cast<int>(alignment)) + ',' + (bestFit ? std::to_string(fitHeight) : "-");
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        Entry e = render(text, pixelSize, wrapWidth, alignment);
        // Best fit: step the size down until the block is no taller than the rectangle.
        while (bestFit && e.result.height > fitHeight && e.result.pixelSize > 1) {
            // A proportional guess first; wrapping can make it still too tall, then the loop goes on.
            const int smaller = std::clamp(e.result.pixelSize * fitHeight / e.result.height, 1, e.result.pixelSize - 1);
            // The guess is at least one size smaller, so the loop ends: size 40 with a block 100
            // pixels tall and a height of 60 tries 40 * 60 / 100 = 24.
            e = render(text, smaller, wrapWidth, alignment);
        }
        it = entries_.emplace(std::move(key), std::move(e)).first;
    }
    it->second.used = true;
    return it->second.result;
}

void TextCache::endFrame() {
    if (entries_.size() < kKeepUnused) {
        for (auto& [key, e] : entries_) e.used = false;
        return;
    }
    // Entries used since the previous call survive even if that leaves more than the threshold.
    std::erase_if(entries_, [](const auto& kv) { return !kv.second.used; });
    for (auto& [key, e] : entries_) e.used = false;
}

}  // namespace app::desktop
