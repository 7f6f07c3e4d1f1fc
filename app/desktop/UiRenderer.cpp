/*
 * Draws the UI graphics over the finished view. For each frame draw() walks the graphics in
 * drawing order; place() turns a graphic's rectangle into clip space, and drawImage() or
 * drawText() picks a texture and the part of the rectangle to cover. push() gathers these vertices
 * in one batch, which flush() sends whenever the texture changes and once at the end. The camera
 * matrix, the batch and the draw call counter are members that draw() sets up first, so the other
 * steps rely on running inside it.
 */
#include "app/desktop/UiRenderer.h"

#include <algorithm>
#include <cmath>

#include "app/desktop/UiGeometry.h"
#include "engine/frame/Engine.h"
#include "engine/object/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/scene/Find.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"

namespace app::desktop {
namespace {

using engine::Vec2;
using engine::Vec3;
using engine::Vec4;
namespace ui = engine::ui;

// Positions arrive already in clip space, so no matrix uniform is needed and graphics of different
// canvases can share a batch. The w is kept, which makes the interpolation right for tilted
// world-space panels.
constexpr const char* kUiVertex = R"(
layout(location = 0) in vec4 aClip;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = aClip;
}
)";

constexpr const char* kUiFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = texture(uTexture, vUv) * vColor; }
)";

// Panels and buttons without a picture: their colour alone (on a software renderer the texture read is
// most of a UI pixel's cost).
constexpr const char* kUiPlainFragment = R"(
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

Vec4 colorVec4(const engine::Color& c) { return {c.r, c.g, c.b, c.a}; }

// Two triangles sharing the diagonal from bottom-left to top-right, built on the first call and
// reused.
const std::vector<Vec2>& wholeQuad() {
    static const std::vector<Vec2> quad{{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
    return quad;
}

}  // namespace

UiRenderer::UiRenderer(TextCache& text)
    : text_(text),
      shader_(std::make_unique<ShaderProgram>("ui", kUiVertex, kUiFragment)),
      plainShader_(std::make_unique<ShaderProgram>("plain ui", kUiVertex, kUiPlainFragment)),
      vao_(makeVertexArray()),
      vertices_(makeBuffer()),
      white_(makeTexture()) {
    glBindVertexArray(vao_.get());
    // The attribute pointers below record the buffer bound at this moment, so it must be bound
    // first. flush() refills this same buffer, so the recorded layout stays valid.
    glBindBuffer(GL_ARRAY_BUFFER, vertices_.get());
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, clip)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, color)));
    glBindVertexArray(0);
    const uint8_t white[4] = {255, 255, 255, 255};
    glBindTexture(GL_TEXTURE_2D, white_.get());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // The texture has a single level; the default minifying filter expects mipmaps and would leave
    // it incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

UiRenderer::~UiRenderer() = default;

// Uploads a sprite's picture on first use and finds it by address afterwards. An address can be
// reused once a sprite is gone, so the entry also has to lock to this very sprite; otherwise it is
// replaced.
GLuint UiRenderer::spriteTexture(const std::shared_ptr<ui::Sprite>& sprite) {
    auto it = sprites_.find(sprite.get());
    if (it != sprites_.end() && it->second.sprite.lock() == sprite) return it->second.texture.get();
    const engine::Image* pixels = sprite->pixels();
    SpriteTexture entry{sprite, GlTexture()};
    if (pixels && pixels->width > 0 && pixels->height > 0) {
        entry.texture = makeTexture();
        // This may change the bound texture while a batch is waiting; flush() binds the batch's
        // own texture, so that batch is not affected.
        glBindTexture(GL_TEXTURE_2D, entry.texture.get());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, pixels->width, pixels->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     pixels->rgba.data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    // A sprite without pixels falls back to the white texel and shows as a block of its colour.
    GLuint name = entry.texture ? entry.texture.get() : white_.get();
    sprites_[sprite.get()] = std::move(entry);
    return name;
}

// Gives the bottom-left corner in clip space plus the edges to the bottom-right and top-left
// corners, and the scale drawText() uses to choose a font size. False means the graphic is
// skipped: no rectangle, no canvas, an empty area, or no usable view of it. In world space one
// corner behind the camera drops the whole graphic.
bool UiRenderer::place(const ui::Graphic& g, Vec2 screen, Placement& out, float& pixelsPerUnit) const {
    const ui::RectTransform* rt = g.rectTransform();
    const ui::Canvas* canvas = g.canvas();
    if (!rt || !canvas) return false;
    const ui::Rect local = rt->canvasRect();
    if (local.empty()) return false;
    Vec3 corners[4];  // bottom-left, top-left, top-right, bottom-right
    rt->worldCorners(corners);
    if (canvas->renderMode == ui::RenderMode::WorldSpace) {
        if (!haveCamera_) return false;
        Vec4 c[4];
        for (int i = 0; i < 4; ++i) {
            c[i] = worldToClip_ * Vec4(corners[i], 1.0f);
            if (c[i].w <= 1e-4f) return false;  // behind the camera
        }
        out = {c[0], c[3] - c[0], c[1] - c[0]};
        const ui::Rect onScreen = rt->screenRect();
        pixelsPerUnit = onScreen.empty() ? 1.0f : onScreen.size().y / local.size().y;
    } else {
        // Corners are in pixels here: on a screen 1920 wide, x = 960 becomes 0 and x = 1920
        // becomes 1.
        auto toClip = [&](Vec3 p) { return Vec4(p.x / screen.x * 2 - 1, p.y / screen.y * 2 - 1, 0, 1); };
        const Vec4 bl = toClip(corners[0]);
        out = {bl, toClip(corners[3]) - bl, toClip(corners[1]) - bl};
        // The length of the left edge, not its height on screen, so a rotated label keeps its
        // scale: 200 pixels for 100 units gives 2.
        pixelsPerUnit = glm::length(Vec2(corners[1] - corners[0])) / local.size().y;
    }
    pixelsPerUnit = std::clamp(pixelsPerUnit, 0.05f, 16.0f);
    return true;
}

// Each point t of the unit square is mapped twice, into the covered area and into the texture
// range. With an area from y 0.25 to 0.75, t.y = 1 lands at 0.75 of the rectangle but still at the
// picture's edge.
void UiRenderer::push(GLuint texture, const Placement& p, const std::vector<Vec2>& unitTriangles, Vec2 uvMin,
                      Vec2 uvMax, Vec2 unitMin, Vec2 unitMax, Vec4 color) {
    // Must come before the new name is stored, because flush() draws with the old one. Only
    // neighbours in drawing order are merged, so overlaps keep their order.
    if (texture != batchTexture_) flush();
    batchTexture_ = texture;
    for (const Vec2& t : unitTriangles) {
        const Vec2 unit = unitMin + t * (unitMax - unitMin);
        batch_.push_back({p.at(unit), uvMin + t * (uvMax - uvMin), color});
    }
}

void UiRenderer::flush() {
    if (batch_.empty()) return;
    (batchTexture_ == white_.get() ? plainShader_ : shader_)->use();
    glBindTexture(GL_TEXTURE_2D, batchTexture_);
    glBindBuffer(GL_ARRAY_BUFFER, vertices_.get());
    // Respecifying the whole store lets the driver hand out fresh memory instead of waiting for
    // earlier draws that still read the old contents.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(batch_.size() * sizeof(Vertex)), batch_.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(batch_.size()));
    ++drawCalls_;
    batch_.clear();
}

void UiRenderer::drawImage(const ui::Image& image, const Placement& p, Vec4 color) {
    GLuint texture = white_.get();
    UnitRect area;
    if (image.sprite) {
        texture = spriteTexture(image.sprite);
        if (image.preserveAspect) {
            const ui::Rect r = image.rectTransform()->rect();
            area = fitPreservingAspect(r.size(), image.sprite->size());
        }
    }
    // Pictures are stored top row first; the unit square has v up.
    const Vec2 uvMin(0, 1), uvMax(1, 0);
    if (image.type == ui::Image::Type::Filled) {
        const auto triangles = fillTriangles(image.fillMethod, image.fillAmount, image.fillOrigin, image.fillClockwise);
        // A fill that shows nothing skips push(), which could otherwise end the running batch for
        // no vertices.
        if (!triangles.empty()) push(texture, p, triangles, uvMin, uvMax, area.min, area.max, color);
    } else {
        push(texture, p, wholeQuad(), uvMin, uvMax, area.min, area.max, color);
    }
}

// The label is set at its size in screen pixels, then measured back in canvas units for alignment.
// At 1.5 pixels per unit, font size 20 is set at 30 pixels, and a 90 x 36 texture takes 60 x 24
// units.
void UiRenderer::drawText(const ui::Text& label, const Placement& p, float pixelsPerUnit, Vec4 color) {
    if (label.text.empty() || label.fontSize <= 0) return;
    const Vec2 rectSize = label.rectTransform()->rect().size();
    const int pixelSize = std::max(1, int(std::lround(float(label.fontSize) * pixelsPerUnit)));
    const int wrap = std::max(1, int(std::lround(rectSize.x * pixelsPerUnit)));
    const int fitHeight = std::max(1, int(std::lround(rectSize.y * pixelsPerUnit)));
    const TextTexture& t = text_.get(label.text, pixelSize, wrap, label.alignment, label.bestFit, fitHeight);
    if (!t.texture || t.width == 0) return;
    const Vec2 block = Vec2(float(t.width), float(t.height)) / pixelsPerUnit;
    const UnitRect at = alignBlock(label.alignment, rectSize, block);
    push(t.texture, p, wholeQuad(), {0, 1}, {1, 0}, at.min, at.max, color);
}

UiStats UiRenderer::draw(Vec2 screen) {
    UiStats stats;
    drawCalls_ = 0;
    engine::Engine& engine = engine::Engine::current();
    const std::vector<ui::Graphic*> graphics = engine.eventSystem().graphicsInDrawingOrder();
    if (graphics.empty()) return stats;

    haveCamera_ = false;
    if (const engine::Camera* main = engine::Camera::main()) {
        // The height is held to at least 1 so a window of no height does not divide by zero.
        worldToClip_ = main->projectionMatrix(screen.x / std::max(screen.y, 1.0f)) * main->viewMatrix();
        haveCamera_ = true;
    }
    // A button tints the graphic it targets by its state: that is the pressed and disabled look.
    std::unordered_map<const ui::Graphic*, Vec4> tints;
    // Disabled buttons leave their graphic's own colour alone. If several buttons target one
    // graphic, the last one found decides.
    for (ui::Button* b : engine::findObjectsOfType<ui::Button>()) {
        if (!b->enabled()) continue;
        if (const ui::Graphic* g = b->graphic()) tints[g] = colorVec4(b->stateColor());
    }

    glViewport(0, 0, GLsizei(screen.x), GLsizei(screen.y));
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own source factor so blending does not thin out an opaque target: 0.5 over 1
    // gives 0.5 + 1 * 0.5 = 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    shader_->use();
    shader_->set("uTexture", 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao_.get());
    batchTexture_ = 0;

    for (const ui::Graphic* g : graphics) {
        if (!g->isActiveAndEnabled()) continue;
        Placement p;
        float pixelsPerUnit = 1;
        if (!place(*g, screen, p, pixelsPerUnit)) continue;
        Vec4 color = colorVec4(g->color);
        // The tint multiplies each channel, alpha included, so a fully clear state colour hides
        // the graphic at the next test.
        if (auto it = tints.find(g); it != tints.end()) color *= it->second;
        if (color.a <= 0) continue;
        if (const auto* image = dynamic_cast<const ui::Image*>(g)) {
            drawImage(*image, p, color);
        } else if (const auto* label = dynamic_cast<const ui::Text*>(g)) {
            drawText(*label, p, pixelsPerUnit, color);
        } else {
            continue;  // a bare Graphic only takes pointer hits
        }
        // Counts graphics handed to a draw function, including a label whose text is empty.
        ++stats.graphics;
    }
    // No texture change follows the last batch, so it is sent here, while the vertex array and
    // blending are still set and before the draw calls are read.
    flush();
    text_.endFrame();
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    stats.drawCalls = drawCalls_;
    return stats;
}

}  // namespace app::desktop
