#pragma once
// Draws the UI over the scene, every graphic in the event system's drawing order (root canvases by
// sorting order, then in the order they are open; the last sibling on top), so what the player sees on
// top is what a pointer hits first. Screen-space canvases are laid out on their reference resolution by
// the engine; world-space ones are projected by the main camera, as their hit testing is.

#include <memory>
#include <unordered_map>
#include <vector>

#include "app/desktop/GlObjects.h"
#include "app/desktop/TextCache.h"

namespace engine {
class Camera;
namespace ui {
class Graphic;
class Image;
class Sprite;
class Text;
}  // namespace ui
}  // namespace engine

namespace app::desktop {

struct UiStats {
    int graphics = 0;
    int drawCalls = 0;
};

class UiRenderer {
public:
    explicit UiRenderer(TextCache& text);
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;
    ~UiRenderer();

    // Into the bound framebuffer of `screenSize` pixels.
    UiStats draw(engine::Vec2 screenSize);

private:
    struct Vertex {
        engine::Vec4 clip;
        engine::Vec2 uv;
        engine::Vec4 color;
    };
    // Maps unit coordinates of an element's rectangle to clip space.
    struct Placement {
        engine::Vec4 bottomLeft, right, up;  // clip-space origin and the two sides (world: before divide)
        [[nodiscard]] engine::Vec4 at(engine::Vec2 unit) const { return bottomLeft + right * unit.x + up * unit.y; }
    };

    bool place(const engine::ui::Graphic& g, engine::Vec2 screenSize, Placement& out, float& pixelsPerUnit) const;
    void drawImage(const engine::ui::Image& image, const Placement& p, engine::Vec4 color);
    void drawText(const engine::ui::Text& text, const Placement& p, float pixelsPerUnit, engine::Vec4 color);
    GLuint spriteTexture(const std::shared_ptr<engine::ui::Sprite>& sprite);
    void push(GLuint texture, const Placement& p, const std::vector<engine::Vec2>& unitTriangles, engine::Vec2 uvMin,
              engine::Vec2 uvMax, engine::Vec2 unitMin, engine::Vec2 unitMax, engine::Vec4 color);
    void flush();

    TextCache& text_;
    std::unique_ptr<ShaderProgram> shader_;
    std::unique_ptr<ShaderProgram> plainShader_;
    GlVertexArray vao_;
    GlBuffer vertices_;
    GlTexture white_;
    struct SpriteTexture {
        std::weak_ptr<const engine::ui::Sprite> sprite;
        GlTexture texture;
    };
    std::unordered_map<const engine::ui::Sprite*, SpriteTexture> sprites_;
    std::vector<Vertex> batch_;
    GLuint batchTexture_ = 0;
    int drawCalls_ = 0;
    engine::Mat4 worldToClip_{1.0f};
    bool haveCamera_ = false;
};

}  // namespace app::desktop
