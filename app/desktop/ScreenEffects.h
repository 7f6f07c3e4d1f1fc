#pragma once
// The off-screen targets of a frame and the screen effects drawn over a camera's view: the scene is
// drawn multisampled (by quality level), resolved, and where the camera carries them the gray-scale
// fade and the focus blur are drawn back over it before the next camera. A multisampled frame reaches
// the window through a blit; without multisampling the scene is drawn straight into the window: on a
// software renderer the copy of a whole frame costs about as much as shading it once.

#include <memory>

#include "app/desktop/GlObjects.h"
#include "app/desktop/ScreenFilters.h"

namespace app::desktop {

class ScreenEffects {
public:
    ScreenEffects();
    ScreenEffects(const ScreenEffects&) = delete;
    ScreenEffects& operator=(const ScreenEffects&) = delete;
    ~ScreenEffects();

    // Makes (or remakes) the targets for this size and sample count; binds the scene target, or the
    // window's framebuffer when there is nothing to resolve (no samples).
    void begin(int width, int height, int samples);
    // Draws the filters over what the scene target holds so far.
    void apply(const ScreenFilters& filters);
    // Resolves the scene target into the window's framebuffer; nothing to do when the scene was drawn
    // into the window.
    void present();

    [[nodiscard]] int samples() const noexcept { return samples_; }
    // Whether this frame's scene is drawn straight into the window's framebuffer.
    [[nodiscard]] bool direct() const noexcept { return direct_; }

private:
    struct Target {
        GlFramebuffer fbo;
        GlTexture texture;
        int width = 0, height = 0;
    };
    void makeTargets(int width, int height, int samples);
    void resolve();
    static Target makeTextureTarget(int width, int height);

    std::unique_ptr<ShaderProgram> copyShader_;
    std::unique_ptr<ShaderProgram> blurShader_;
    std::unique_ptr<ShaderProgram> compositeShader_;
    GlVertexArray emptyVao_;
    GlFramebuffer sceneFbo_;
    GlRenderbuffer sceneColor_;
    GlRenderbuffer sceneDepth_;
    Target resolved_;
    Target smallA_, smallB_;
    int width_ = 0, height_ = 0, samples_ = -1;
    bool direct_ = false;
};

}  // namespace app::desktop
