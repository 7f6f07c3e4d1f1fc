/*
 * Gives a frame a place to be drawn and filters the finished picture with a blur around the centre
 * and a fade to gray. begin() picks and clears the target: a multisampled framebuffer, or the
 * window itself when there are no samples. apply() copies the picture into a single-sample texture
 * and draws the filtered result back over the scene; present() then carries a multisampled scene
 * to the window. They run in that order, as the later two rely on the size, targets and direct_
 * left by begin().
 */
#include "app/desktop/ScreenEffects.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/base/Log.h"

namespace app::desktop {
namespace {

// Vertex ids 0, 1 and 2 become (-1,-1), (3,-1) and (-1,3): one triangle that covers the whole clip
// square without a vertex buffer. vUv reaches 2 at the far corners, but runs from 0 to 1 over the
// visible part.
constexpr const char* kFullScreenVertex = R"(
out vec2 vUv;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vUv = p * 0.5 + 0.5;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

constexpr const char* kCopyFragment = R"(
in vec2 vUv;
uniform sampler2D uSource;
out vec4 fragColor;
void main() { fragColor = texture(uSource, vUv); }
)";

// Nine taps folded into five bilinear fetches.
constexpr const char* kBlurFragment = R"(
in vec2 vUv;
uniform sampler2D uSource;
uniform vec2 uStep;
out vec4 fragColor;
void main() {
    vec4 c = texture(uSource, vUv) * 0.2270270270;
    c += texture(uSource, vUv + uStep * 1.3846153846) * 0.3162162162;
    c += texture(uSource, vUv - uStep * 1.3846153846) * 0.3162162162;
    c += texture(uSource, vUv + uStep * 3.2307692308) * 0.0702702703;
    c += texture(uSource, vUv - uStep * 3.2307692308) * 0.0702702703;
    fragColor = c;
}
)";

// Distance from the centre is measured in screen heights, since x is scaled by the aspect, so the
// sharp area is a circle on a window of any shape. The blur starts at uSharpRadius and reaches its
// full weight 0.2 further out. The gray fade comes last and so covers blurred and sharp pixels
// alike.
constexpr const char* kCompositeFragment = R"(
in vec2 vUv;
uniform sampler2D uSharp;
uniform sampler2D uBlurred;
uniform float uBlur;
uniform float uSharpRadius;
uniform float uAspect;
uniform float uGrayFade;
out vec4 fragColor;
void main() {
    vec3 c = texture(uSharp, vUv).rgb;
    if (uBlur > 0.0) {
        float d = length((vUv - 0.5) * vec2(uAspect, 1.0));
        float w = smoothstep(uSharpRadius, uSharpRadius + 0.2, d) * uBlur;
        c = mix(c, texture(uBlurred, vUv).rgb, w);
    }
    float gray = dot(c, vec3(0.299, 0.587, 0.114));
    fragColor = vec4(mix(c, vec3(gray), uGrayFade), 1.0);
}
)";

// Leaves the given unit active, which is why apply() goes back to unit 0 at its end.
void bindTexture(int unit, GLuint texture) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, texture);
}

}  // namespace

// In screen heights: an eyeSize of 25 gives 0.25, so the blur is complete at 0.45. Sizes below 3
// count as 3, which keeps a small sharp spot.
float sharpRadius(float eyeSize) noexcept { return std::max(eyeSize, 3.0f) / 100.0f; }

// The shaders are built here, so a GL context must be current by now.
ScreenEffects::ScreenEffects()
    : copyShader_(std::make_unique<ShaderProgram>("copy", kFullScreenVertex, kCopyFragment)),
      blurShader_(std::make_unique<ShaderProgram>("blur", kFullScreenVertex, kBlurFragment)),
      compositeShader_(std::make_unique<ShaderProgram>("composite", kFullScreenVertex, kCompositeFragment)),
      emptyVao_(makeVertexArray()) {}

ScreenEffects::~ScreenEffects() = default;

// Leaves the new texture and framebuffer bound. The texture has one level, so its minifying filter
// must be one without mipmaps; linear filtering is also what the blur's fractional offsets depend
// on. Clamping makes taps beyond the border repeat the edge instead of bringing in the opposite
// side.
ScreenEffects::Target ScreenEffects::makeTextureTarget(int width, int height) {
    Target t;
    t.width = width;
    t.height = height;
    t.texture = makeTexture();
    glBindTexture(GL_TEXTURE_2D, t.texture.get());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    t.fbo.reset(fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.texture.get(), 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        throw std::runtime_error("the screen-effect target is incomplete");
    }
    return t;
}

void ScreenEffects::makeTargets(int width, int height, int samples) {
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    samples = std::clamp(samples, 0, int(maxSamples));
    width_ = width;
    height_ = height;
    samples_ = samples;

    // With no samples these stay empty, as the scene then goes straight to the window.
    sceneFbo_.reset();
    sceneColor_.reset();
    sceneDepth_.reset();
    GLint granted = 0;
    if (samples > 0) {
        GLuint names[2] = {};
        glGenRenderbuffers(2, names);
        sceneColor_.reset(names[0]);
        sceneDepth_.reset(names[1]);
        glBindRenderbuffer(GL_RENDERBUFFER, sceneColor_.get());
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
        // Drivers may round the count up (llvmpipe only has four).
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &granted);
        glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth_.get());
        // Colour and depth need the same sample count, or the framebuffer is incomplete.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
        GLuint fbo = 0;
        glGenFramebuffers(1, &fbo);
        sceneFbo_.reset(fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColor_.get());
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth_.get());
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            throw std::runtime_error("the scene target is incomplete");
        }
    }
    engine::Log::info("scene target: " + std::to_string(width) + "x" + std::to_string(height) + ", " +
                      (granted > 0 ? std::to_string(granted) + " samples" : std::string("no multisampling")));
    resolved_ = makeTextureTarget(width, height);
    // 1920x1080 gives 480x270; the floor of 1 keeps a window under four pixels wide or high from
    // asking for an empty texture.
    smallA_ = makeTextureTarget(std::max(1, width / 4), std::max(1, height / 4));
    smallB_ = makeTextureTarget(smallA_.width, smallA_.height);
}

void ScreenEffects::begin(int width, int height, int samples) {
    // A size of zero would leave no valid target and make apply() divide by a zero height.
    width = std::max(1, width);
    height = std::max(1, height);
    if (width != width_ || height != height_ || samples != samples_) makeTargets(width, height, samples);
    direct_ = samples_ == 0;
    glBindFramebuffer(GL_FRAMEBUFFER, direct_ ? 0 : sceneFbo_.get());
    glViewport(0, 0, width_, height_);
    glClearColor(0, 0, 0, 1);
    // The depth clear obeys the depth mask, so depth writes must be on when begin() is called.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Copies the scene into resolved_, averaging its samples if it has several. Both rectangles are
// equal because a multisampled blit can't scale. Read and draw framebuffers end up different, so
// callers bind their own next.
void ScreenEffects::resolve() {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, direct_ ? 0 : sceneFbo_.get());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved_.fbo.get());
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

// Leaves depth testing and blending off and the scene's framebuffer bound, for further drawing on
// top of the filtered picture.
void ScreenEffects::apply(const ScreenFilters& filters) {
    if (!filters.any()) return;
    resolve();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glBindVertexArray(emptyVao_.get());
    if (filters.blur > 0) {
        // A quarter of the size, then a horizontal and a vertical pass: a wide blur for little work.
        glBindFramebuffer(GL_FRAMEBUFFER, smallA_.fbo.get());
        glViewport(0, 0, smallA_.width, smallA_.height);
        copyShader_->use();
        copyShader_->set("uSource", 0);
        bindTexture(0, resolved_.texture.get());
        glDrawArrays(GL_TRIANGLES, 0, 3);
        blurShader_->use();
        blurShader_->set("uSource", 0);
        // A pass can't read the texture it draws into, so the two targets take turns: smallA_ to
        // smallB_ across, then back down. The result ends in smallA_, where the composite looks
        // for it.
        for (int pass = 0; pass < 2; ++pass) {
            const Target& from = pass == 0 ? smallA_ : smallB_;
            const Target& to = pass == 0 ? smallB_ : smallA_;
            glBindFramebuffer(GL_FRAMEBUFFER, to.fbo.get());
            blurShader_->set("uStep",
                             pass == 0 ? engine::Vec2(1.0f / from.width, 0) : engine::Vec2(0, 1.0f / from.height));
            bindTexture(0, from.texture.get());
            glDrawArrays(GL_TRIANGLES, 0, 3);
        }
    }
    // Drawing over the scene is possible because its sharp picture is now read from resolved_.
    glBindFramebuffer(GL_FRAMEBUFFER, direct_ ? 0 : sceneFbo_.get());
    glViewport(0, 0, width_, height_);
    compositeShader_->use();
    compositeShader_->set("uSharp", 0);
    compositeShader_->set("uBlurred", 1);
    compositeShader_->set("uBlur", std::clamp(filters.blur, 0.0f, 1.0f));
    compositeShader_->set("uSharpRadius", sharpRadius(filters.eyeSize));
    compositeShader_->set("uAspect", float(width_) / float(height_));
    compositeShader_->set("uGrayFade", std::clamp(filters.gray, 0.0f, 1.0f));
    bindTexture(0, resolved_.texture.get());
    // Without blur this holds no picture of the current frame, but the shader doesn't sample it
    // when uBlur is 0.
    bindTexture(1, smallA_.texture.get());
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(0);
}

// In direct mode the picture is already in the window. Otherwise the scene is resolved again, even
// after apply(), because the filtered picture was drawn into the multisampled target and resolved_
// still holds the unfiltered one.
void ScreenEffects::present() {
    if (direct_) return;
    // A multisampled source may only be blitted to a target of its own format: resolve it first.
    resolve();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolved_.fbo.get());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace app::desktop
