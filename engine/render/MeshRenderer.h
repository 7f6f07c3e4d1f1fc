#pragma once
// What the front-end draws for an object: a primitive mesh of unit size (scaled by the transform) with a
// flat colour, and the scene's directional light.

#include <memory>
#include <string>
#include <vector>

#include "engine/formats/Png.h"
#include "engine/math/Math.h"
#include "engine/object/Component.h"
#include "engine/object/Object.h"
#include "engine/reflect/TypeRegistry.h"

namespace engine {

// Unit primitives centred on the origin, spanning -0.5..0.5 on each axis. The wedge is a ramp that rises
// toward +z: height 0 at z = -0.5 and 1 at z = +0.5 (so its top face climbs forward). The cone stands on
// a disc of diameter 1 at y = -0.5 with its tip at y = +0.5 (trees, traffic cones).
enum class PrimitiveMesh { Box = 0, Wedge = 1, Cylinder = 2, Sphere = 3, Plane = 4, Cone = 5 };
inline constexpr int kPrimitiveMeshCount = 6;

struct MeshData {
    std::vector<Vec3> positions;  // three per triangle
    std::vector<Vec3> normals;    // one per position (flat shading)
};

// Triangles of a unit primitive, built once and shared; a kind out of range (a bad number in content) is
// the box.
[[nodiscard]] const MeshData& primitiveMesh(PrimitiveMesh kind);

// The procedural surface a material paints, in world space, between its two colours. `tileSize` sets
// the pattern's scale in metres.
enum class SurfacePattern {
    Plain = 0,
    Checker = 1,  // a two-tone grid
    Asphalt = 2,  // fine grain and worn patches
    Grass = 3,    // mottled tufts
    Sand = 4,     // grain and wind ripples
    Water = 5,    // moving ripples that catch the sun
    Stripes = 6,  // diagonal bands: kerbs, ramp edges, rails
};

// A named surface look shared by many objects.
class Material : public Asset {
public:
    static constexpr const char* assetKind = "Material";
    Color color{0.8f, 0.8f, 0.8f, 1};
    bool checkered = false;  // a two-tone grid, for the ground (the same as pattern Checker)
    Color secondColor{0.6f, 0.6f, 0.6f, 1};
    float tileSize = 4.0f;
    SurfacePattern pattern = SurfacePattern::Plain;
    Vec2 mainTextureOffset{0, 0};  // scrolls the pattern: 1 is one whole period (two tiles)

    // The pattern drawn: `pattern`, or Checker for a material that only says `checkered`.
    [[nodiscard]] SurfacePattern effectivePattern() const {
        return pattern == SurfacePattern::Plain && checkered ? SurfacePattern::Checker : pattern;
    }

    static void reflect(TypeBuilder<Material>& b);
    // Reads content/assets/materials/NAME.json: an object of the fields above.
    static void registerAssetKind();
};

class MeshRenderer : public Component {
public:
    PrimitiveMesh mesh = PrimitiveMesh::Box;
    Color color{0.8f, 0.8f, 0.8f, 1};
    std::shared_ptr<Material> material;  // when set, its look wins over `color`
    // Off for what nothing stands under (the ground, a lake): the light's depth map then skips it.
    bool castShadows = true;
    // A picture of this renderer's own (a downloaded billboard), over the shared material's look: each
    // face of the mesh shows it whole.
    std::shared_ptr<const Image> mainTexture;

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
    float ambient = 0.35f;        // the sky's share of the light on surfaces facing away
    bool shadows = false;         // casts shadows (where the front-end's quality level draws them)
    float shadowStrength = 0.6f;  // share of the direct light a shadow takes away

    static void reflect(TypeBuilder<Light>& b);
    [[nodiscard]] Vec3 direction() const;  // the way the light travels (its object's forward)
};

// How the sky above a scene looks to its cameras: the sun's disc where the first light comes from, clouds,
// and the colour the distance fades to. Without one a camera paints a plain gradient from its background
// colour.
class Sky : public Component {
public:
    Color horizonColor{0.78f, 0.86f, 0.93f, 1};
    Color sunColor{1, 0.95f, 0.8f, 1};
    float sunSize = 2.5f;      // degrees across the disc
    float cloudCover = 0.45f;  // 0 clear .. 1 overcast
    Color cloudColor{1, 1, 1, 1};
    float cloudSpeed = 2;     // metres a second the cloud layer drifts
    float fogDensity = 1.2f;  // over the camera's far distance: 1 - exp(-density * distance / far)

    static void reflect(TypeBuilder<Sky>& b);
};

}  // namespace engine
