#pragma once
// What the front-end draws for an object: a primitive mesh of unit size (scaled by the transform) with a
// flat colour, and the scene's directional light.

#include <memory>
#include <string>
#include <vector>

#include "engine/math/Math.h"
#include "engine/object/Component.h"
#include "engine/object/Object.h"
#include "engine/reflect/TypeRegistry.h"

namespace engine {

// Unit primitives centred on the origin, spanning -0.5..0.5 on each axis. The wedge is a ramp that rises
// toward +z: height 0 at z = -0.5 and 1 at z = +0.5 (so its top face climbs forward).
enum class PrimitiveMesh { Box = 0, Wedge = 1, Cylinder = 2, Sphere = 3, Plane = 4 };

struct MeshData {
    std::vector<Vec3> positions;  // three per triangle
    std::vector<Vec3> normals;    // one per position (flat shading)
};

// Triangles of a unit primitive, built once and shared.
[[nodiscard]] const MeshData& primitiveMesh(PrimitiveMesh kind);

// A named surface look shared by many objects.
class Material : public Asset {
public:
    static constexpr const char* assetKind = "Material";
    Color color{0.8f, 0.8f, 0.8f, 1};
    bool checkered = false;  // a two-tone grid, for the ground
    Color secondColor{0.6f, 0.6f, 0.6f, 1};
    float tileSize = 4.0f;
    Vec2 mainTextureOffset{0, 0};  // scrolls the pattern: 1 is one whole period (two tiles)

    static void reflect(TypeBuilder<Material>& b);
    // Reads content/assets/materials/NAME.json: an object of the fields above.
    static void registerAssetKind();
};

class MeshRenderer : public Component {
public:
    PrimitiveMesh mesh = PrimitiveMesh::Box;
    Color color{0.8f, 0.8f, 0.8f, 1};
    std::shared_ptr<Material> material;  // when set, its look wins over `color`

    static void reflect(TypeBuilder<MeshRenderer>& b);
    [[nodiscard]] Color effectiveColor() const { return material ? material->color : color; }
    // This renderer's own copy of its material, made at the first call, so that changing it (a scrolling
    // surface) leaves every other user of the shared one alone. nullptr without a material.
    [[nodiscard]] Material* instanceMaterial();

private:
    bool ownMaterial_ = false;
};

class Light : public Component {
public:
    Color color{1, 0.96f, 0.9f, 1};
    float intensity = 1.0f;
    float ambient = 0.35f;  // the sky's share of the light on surfaces facing away

    static void reflect(TypeBuilder<Light>& b);
    [[nodiscard]] Vec3 direction() const;  // the way the light travels (its object's forward)
};

}  // namespace engine
