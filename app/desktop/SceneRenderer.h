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
    void drawSky(const engine::Camera& camera, const engine::Mat4& viewProj, engine::Vec3 zenith, engine::Vec3 horizon);

    std::unique_ptr<ShaderProgram> meshShader_;
    std::unique_ptr<ShaderProgram> skyShader_;
    std::unique_ptr<ShaderProgram> spriteShader_;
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
