#pragma once
// Draws one camera's view of a DrawList into the bound framebuffer: the sky gradient, the meshes lit by
// the one directional light (flat shaded, checkered where the material asks), see-through and pictured
// meshes back to front, then particles as soft sprites.

#include <algorithm>
#include <array>
#include <memory>
#include <unordered_map>

#include "app/desktop/DrawList.h"
#include "app/desktop/GlObjects.h"
#include "app/desktop/SurfaceTextures.h"

namespace engine {
class Camera;
}

namespace app::desktop {

struct ViewStats {
    int drawCalls = 0;
    int meshes = 0;
    int sprites = 0;
};

class SceneRenderer {
public:
    SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;
    ~SceneRenderer();

    // One instanced draw per primitive (the default), or one draw per object: kept to measure the gain.
    void setInstancing(bool on) noexcept { instancing_ = on; }
    [[nodiscard]] bool instancing() const noexcept { return instancing_; }

    // Sends the frame's sprites and separate meshes to the GPU once; every view of the frame reuses them.
    void upload(const DrawList& list);
    // The shadow map's size in texels; 0 draws no shadows.
    void setShadowMapSize(int size);
    [[nodiscard]] int shadowMapSize() const noexcept { return shadowSize_; }
    // Half the side of the square of ground the shadow map covers, in metres: a shorter reach gives finer
    // shadows and leaves more meshes outside it, which are drawn without the shadow lookup.
    void setShadowReach(float metres) noexcept { shadowReach_ = std::max(metres, 1.0f); }
    // Hardware-compared taps a shadowed pixel takes: 1 (a 2x2 filter) or 4 (softer edges).
    void setShadowTaps(int taps) noexcept { shadowTaps_ = taps > 1 ? 4 : 1; }
    // The water's ripples and highlight and the clouds, or the look that spares their texture reads: the
    // water at its average colour, a sky without clouds. The other patterns are drawn either way.
    void setDetailedSurfaces(bool on) noexcept { detail_ = on; }
    // Patterns read from the nearest texel of their nearest mip level when minified, instead of filtered
    // within it: the cheaper read on a software renderer, for a little shimmer in the distance.
    void setCoarsePatterns(bool on) noexcept { coarsePatterns_ = on; }
    // Seconds of the animated surfaces (water) and the clouds.
    void setTime(float seconds) noexcept { time_ = seconds; }
    // Draws the light's depth map around what `camera` sees, when the light casts shadows; the draw calls.
    // Leaves the window's framebuffer bound.
    int drawShadows(const DrawList& list, const engine::Camera& camera);
    // withSky: the first camera paints the sky; later ones draw over what is there. Meshes outside the
    // camera's view are left out before they reach the GPU.
    ViewStats drawView(const DrawList& list, const engine::Camera& camera, engine::Vec2 size, bool withSky);

private:
    // Shared corners: the face normals come from the fragment shader, so no vertex is duplicated per face.
    struct Mesh {
        GlVertexArray vao;
        GlBuffer vertices;
        GlBuffer indices;
        GLsizei indexCount = 0;
    };
    void pointInstances(const Mesh& mesh, GLuint buffer, size_t firstInstance) const;
    // The uniforms every mesh program of a view shares.
    struct ViewUniforms {
        engine::Mat4 viewProj{1.0f};
        engine::Vec3 eye{0};
        engine::Vec3 lightDirection{0, -1, 0};
        engine::Vec3 lightColor{1};
        float ambient = 0;
        engine::Vec3 horizon{1};
        float fogDensity = 0;
        float shadowStrength = 0;
    };
    void bakeSurfaces();
    // The mesh program for a kind of surface (0 plain, 1 baked pattern, 2 water, 3 the renderer's own
    // picture) and shadow taps (0, 1, 4), compiled when first asked for.
    ShaderProgram& meshProgram(int surface, int taps, bool detail);
    // Uses the program and what it needs of a baked layer: its texture and its averages.
    void useSurface(ShaderProgram& program, int layer);
    void setViewUniforms(ShaderProgram& program, const ViewUniforms& u);
    void sortNearToFar(std::vector<MeshInstance>& instances, engine::Vec3 eye);
    void drawSky(const DrawList& list, const engine::Camera& camera, const engine::Mat4& viewProj, engine::Vec3 zenith,
                 engine::Vec3 horizon);

    // The depth the shadow map takes in either way from its centre (m).
    static constexpr float kShadowDepth = 150;

    static constexpr int kSurfaceKinds = 4;
    static constexpr int kPictureSurface = 3;
    // Pictures on the GPU, one texture per Image, kept while a frame draws it. The weak pointer tells a
    // new Image at a freed one's address from the one uploaded.
    struct Picture {
        std::weak_ptr<const engine::Image> image;
        GlTexture texture;
        bool used = false;
    };
    void uploadPictures(const DrawList& list);
    std::unordered_map<const engine::Image*, Picture> pictures_;
    std::array<std::unique_ptr<ShaderProgram>, kSurfaceKinds * 3 * 2> meshPrograms_;
    std::unique_ptr<ShaderProgram> skyShader_;
    std::unique_ptr<ShaderProgram> clearSkyShader_;  // no clouds
    std::unique_ptr<ShaderProgram> plainSkyShader_;
    std::unique_ptr<ShaderProgram> sunShader_;
    std::unique_ptr<ShaderProgram> cloudySunShader_;
    std::unique_ptr<ShaderProgram> spriteShader_;
    std::unique_ptr<ShaderProgram> shadowShader_;
    GlBuffer shadowInstances_;
    GlTexture shadowDepth_;
    GlFramebuffer shadowFbo_;
    int shadowSize_ = 0;
    float shadowReach_ = 45;
    int shadowTaps_ = 1;
    // Texels a side of each baked surface layer.
    std::array<GlTexture, kSurfaceLayers> surfaces_;  // the clouds' noise, then one per baked look
    GlSampler coarseSampler_;                         // see setCoarsePatterns
    bool coarsePatterns_ = false;
    // Each layer's average weight of the colour and of the second colour.
    std::array<engine::Vec2, kSurfaceLayers> surfaceMeans_{};
    bool detail_ = true;
    std::vector<std::pair<float, size_t>> keyed_;
    std::vector<MeshInstance> sorted_;
    bool shadowsDrawn_ = false;
    engine::Mat4 lightViewProj_{1.0f};
    std::array<engine::Vec4, 6> lightPlanes_{};  // the light's box, inside positive
    float time_ = 0;
    // The five primitives, then coarser spheres and cylinders for those that are small on screen.
    static constexpr int kSlots = kPrimitiveKinds + 2;
    std::array<Mesh, kSlots> meshes_;
    GlBuffer opaqueInstances_;
    GlBuffer separateInstances_;
    // This view's opaque instances by mesh, baked layer and shadow lookup (layer * 2 + 1 with), and where
    // each range starts in visible_.
    static constexpr size_t kBuckets = kSurfaceLayers * 2;
    std::array<std::array<size_t, kBuckets>, kSlots> firstOpaque_{};
    std::array<std::array<std::vector<MeshInstance>, kBuckets>, kSlots> buckets_;
    std::array<std::vector<MeshInstance>, kPrimitiveKinds> casters_;  // the shadow pass's
    std::vector<MeshInstance> visible_;
    GlVertexArray emptyVao_;  // full-screen passes make their vertices from gl_VertexID
    GlVertexArray spriteVao_;
    GlBuffer spriteInstances_;
    bool instancing_ = true;
};

}  // namespace app::desktop
