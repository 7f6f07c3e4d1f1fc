#pragma once
// What a frame draws, gathered once from the open scenes and shared by every camera: mesh instances
// grouped by primitive (one instanced draw each), see-through and pictured ones apart (sorted per camera), particles
// as sprites, the cameras in depth order and the light. Plain data, no GL, so it is tested headless.

#include <array>
#include <memory>
#include <vector>

#include "engine/math/Math.h"
#include "engine/render/MeshRenderer.h"

namespace engine {
class Camera;
}

namespace app::desktop {

inline constexpr int kPrimitiveKinds = engine::kPrimitiveMeshCount;

// Laid out as the instance attributes of the mesh shader read it.
struct MeshInstance {
    engine::Mat4 model{1.0f};
    engine::Vec4 color{1, 1, 1, 1};
    engine::Vec4 checker{0, 0, 0, 0};  // second colour and tile size; tile 0 is a plain surface
    // x: the engine::SurfacePattern; y, z: the pattern's scroll (Material::mainTextureOffset, in periods);
    // w: 1 casts no shadow
    engine::Vec4 pattern{0, 0, 0, 0};
};
static_assert(sizeof(MeshInstance) == 28 * sizeof(float));

struct SeparateInstance {
    engine::PrimitiveMesh kind;
    MeshInstance instance;
    engine::Vec3 centre;
    bool mirrored;  // a negative scale turns the winding over
    // The renderer's own picture (MeshRenderer::mainTexture), drawn over its colour instead of a pattern.
    std::shared_ptr<const engine::Image> picture;
};

// Position and size, colour, then the streak (world velocity times the system's velocityScale; zero for
// a round sprite): the sprite shader's instance layout.
struct SpriteInstance {
    engine::Vec4 positionSize{0, 0, 0, 1};
    engine::Vec4 color{1, 1, 1, 1};
    engine::Vec4 streak{0, 0, 0, 0};
};

struct LightState {
    engine::Vec3 direction = glm::normalize(engine::Vec3(0.35f, -1.0f, 0.45f));  // where the light travels
    engine::Vec3 color{1, 0.96f, 0.9f};
    float intensity = 1;
    float ambient = 0.35f;
    bool shadows = false;
    float shadowStrength = 0.6f;
};

// The scene's Sky, when it has one; the plain gradient otherwise.
struct SkyState {
    bool present = false;
    engine::Vec3 horizon{0.78f, 0.86f, 0.93f};
    engine::Vec3 sunColor{1, 0.95f, 0.8f};
    float sunSize = 2.5f;
    float cloudCover = 0.45f;
    engine::Vec3 cloudColor{1, 1, 1};
    float cloudSpeed = 2;
    float fogDensity = 1.2f;
};

struct DrawList {
    std::array<std::vector<MeshInstance>, kPrimitiveKinds> opaque;
    std::vector<SeparateInstance> separate;  // see-through or mirrored, drawn one by one
    std::vector<SpriteInstance> sprites;
    std::vector<engine::Camera*> cameras;  // active and enabled, lowest depth first
    LightState light;
    SkyState sky;

    [[nodiscard]] size_t meshCount() const;
    void clear();
};

// Walks every loaded scene (the kept one too), skipping inactive objects and disabled components.
void collectDrawList(DrawList& out);

}  // namespace app::desktop
