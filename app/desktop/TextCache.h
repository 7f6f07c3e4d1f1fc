#pragma once
// Text labels rendered with a real font (DejaVu Sans through SDL2_ttf) into textures, kept while they
// are drawn: a label that does not change costs one lookup a frame.

#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "app/desktop/GlObjects.h"
#include "engine/ui/Text.h"

typedef struct _TTF_Font TTF_Font;

namespace app::desktop {

inline constexpr const char* kDefaultFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct TextTexture {
    GLuint texture = 0;
    int width = 0, height = 0;  // pixels; 0 for an empty text
    int pixelSize = 0;          // the font size it was set in (smaller than asked with best fit)
};

class TextCache {
public:
    // A missing font file is logged once; labels are then not drawn.
    explicit TextCache(std::string fontFile = kDefaultFontFile);
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;
    ~TextCache();

    [[nodiscard]] bool ready() const noexcept { return ready_; }

    // White text on clear, wrapped to `wrapWidth` pixels (0: one line per line break). With best fit
    // the size shrinks until the block fits `fitHeight` pixels.
    const TextTexture& get(const std::string& text, int pixelSize, int wrapWidth, engine::ui::TextAnchor alignment,
                           bool bestFit, int fitHeight);
    // Forgets what was not drawn since the last call, once the cache has grown.
    void endFrame();

    [[nodiscard]] size_t size() const noexcept { return entries_.size(); }

private:
    struct Entry {
        TextTexture result;
        GlTexture texture;
        bool used = true;
    };
    TTF_Font* font(int pixelSize);
    Entry render(const std::string& text, int pixelSize, int wrapWidth, engine::ui::TextAnchor alignment);

    std::string fontFile_;
    bool ready_ = false;
    bool ownsTtf_ = false;
    std::map<int, TTF_Font*> fonts_;
    std::unordered_map<std::string, Entry> entries_;
};

}  // namespace app::desktop
