#pragma once
// Draws one camera's view of a DrawList into the bound framebuffer: the sky gradient, the meshes lit by
// the one directional light (flat shaded, checkered where the material asks), see-through meshes back to
// front, then particles as soft sprites.

#include <array>
#include <memory>

#include "app/desktop/DrawList.h"
#include "app/desktop/GlObjects.h"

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
    void drawSky(const DrawList& list, const engine::Camera& camera, const engine::Mat4& viewProj, engine::Vec3 zenith,
                 engine::Vec3 horizon);

    // Half the side of the shadowed square (m) and the depth it takes in either way from its centre.
    static constexpr float kShadowRadius = 45;
    static constexpr float kShadowDepth = 150;

    std::unique_ptr<ShaderProgram> meshShader_;
    std::unique_ptr<ShaderProgram> skyShader_;
    std::unique_ptr<ShaderProgram> spriteShader_;
    std::unique_ptr<ShaderProgram> shadowShader_;
    GlBuffer shadowInstances_;
    GlTexture shadowDepth_;
    GlFramebuffer shadowFbo_;
    int shadowSize_ = 0;
    bool shadowsDrawn_ = false;
    engine::Mat4 lightViewProj_{1.0f};
    float time_ = 0;
    // The five primitives, then coarser spheres and cylinders for those that are small on screen.
    static constexpr int kSlots = kPrimitiveKinds + 2;
    std::array<Mesh, kSlots> meshes_;
    GlBuffer opaqueInstances_;
    GlBuffer separateInstances_;
    std::array<size_t, kSlots> firstOpaque_{};
    std::array<std::vector<MeshInstance>, kSlots> buckets_;  // this view's opaque instances, by mesh
    std::vector<MeshInstance> visible_;
    GlVertexArray emptyVao_;  // full-screen passes make their vertices from gl_VertexID
    GlVertexArray spriteVao_;
    GlBuffer spriteInstances_;
    bool instancing_ = true;
};

}  // namespace app::desktop
