/*
 * Builds the primitive meshes, loads materials from JSON and registers the fields of the rendering
 * components. The shape builders all emit through addTriangle, which derives the normal from the
 * corner order, so winding alone decides which way a face looks. primitiveMesh keeps one shared
 * copy of each shape. A material file is read, parsed and then filled through the same registered
 * fields that reflect() declares, so Material must be in the TypeRegistry before the first one is
 * loaded.
 */
#include "engine/render/MeshRenderer.h"
#include "engine/base/Files.h"
#include "engine/render/TextMesh.h"

#include <array>
#include <cmath>
#include <fstream>
#include <iterator>

#include "engine/base/Log.h"
#include "engine/content/AssetDatabase.h"
#include "engine/formats/Json.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeBuilder.h"

namespace engine {
namespace {

// Corners are not shared between triangles: each gets its own copy of the face normal, which gives
// flat shading. A triangle with almost no area has no usable direction and gets straight up,
// avoiding a division by zero.
void addTriangle(MeshData& m, Vec3 a, Vec3 b, Vec3 c) {
    Vec3 n = glm::cross(b - a, c - a);
    float len = glm::length(n);
    n = len > 1e-9f ? n / len : Vec3(0, 1, 0);
    for (const Vec3& p : {a, b, c}) {
        m.positions.push_back(p);
        m.normals.push_back(n);
    }
}

// Triangles wound so that cross(b - a, c - a) points out of the solid.
void addQuad(MeshData& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
    addTriangle(m, a, b, c);
    addTriangle(m, a, c, d);
}

MeshData makeBox() {
    MeshData m;
    const float h = 0.5f;
    addQuad(m, {-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h});      // +z
    addQuad(m, {h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h});  // -z
    addQuad(m, {h, -h, h}, {h, -h, -h}, {h, h, -h}, {h, h, h});      // +x
    addQuad(m, {-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h});  // -x
    addQuad(m, {-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h});      // +y
    addQuad(m, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h});  // -y
    return m;
}

MeshData makeWedge() {
    MeshData m;
    const float h = 0.5f;
    // Bottom, back (tall end at +z), slope, and the two triangular sides.
    addQuad(m, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h});
    addQuad(m, {-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h});
    // The slope runs from the low edge at z = -0.5 to the high edge at z = +0.5. Its edges
    // (-1,0,0) and (-1,1,1) cross to (0,1,-1), so it faces up and back.
    addQuad(m, {h, -h, -h}, {-h, -h, -h}, {-h, h, h}, {h, h, h});
    addTriangle(m, {h, -h, h}, {h, -h, -h}, {h, h, h});
    addTriangle(m, {-h, -h, -h}, {-h, -h, h}, {-h, h, h});
    return m;
}

MeshData makeCylinder(int segments = 24) {
    MeshData m;
    const float h = 0.5f;
    for (int i = 0; i < segments; ++i) {
        float a0 = 2 * math::kPi * i / segments, a1 = 2 * math::kPi * (i + 1) / segments;
        // Rim points are kept at y = 0 so that adding top or bottom places them on either cap. The
        // angle turns from +x toward +z, which is why the wall starts from p1: the order p0, p1
        // would face inward.
        Vec3 p0{h * std::cos(a0), 0, h * std::sin(a0)}, p1{h * std::cos(a1), 0, h * std::sin(a1)};
        Vec3 top{0, h, 0}, bottom{0, -h, 0};
        addQuad(m, p1 + bottom, p0 + bottom, p0 + top, p1 + top);
        addTriangle(m, top, p1 + top, p0 + top);
        addTriangle(m, bottom, p0 + bottom, p1 + bottom);
    }
    return m;
}

MeshData makeSphere(int rings = 12, int segments = 24) {
    MeshData m;
    auto at = [](int ring, int seg, int rings, int segments) {
        float theta = math::kPi * ring / rings, phi = 2 * math::kPi * seg / segments;
        return Vec3(0.5f * std::sin(theta) * std::cos(phi), 0.5f * std::cos(theta),
                    0.5f * std::sin(theta) * std::sin(phi));
    };
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            Vec3 a = at(r, s, rings, segments), b = at(r, s + 1, rings, segments);
            Vec3 c = at(r + 1, s + 1, rings, segments), d = at(r + 1, s, rings, segments);
            // Ring 0 is the pole at y = +0.5, where a and b coincide, and the last ring ends at
            // the opposite pole, where c and d do. Skipping the collapsed triangle there leaves
            // one per segment: 12 * 24 * 2 - 48 = 528 triangles by default.
            if (r > 0) addTriangle(m, a, b, c);
            if (r < rings - 1) addTriangle(m, a, c, d);
        }
    }
    return m;
}

MeshData makeCone(int segments = 20) {
    MeshData m;
    const float h = 0.5f;
    const Vec3 tip{0, h, 0}, bottom{0, -h, 0};
    for (int i = 0; i < segments; ++i) {
        float a0 = 2 * math::kPi * i / segments, a1 = 2 * math::kPi * (i + 1) / segments;
        Vec3 p0{h * std::cos(a0), -h, h * std::sin(a0)}, p1{h * std::cos(a1), -h, h * std::sin(a1)};
        addTriangle(m, p1, p0, tip);
        addTriangle(m, bottom, p0, p1);
    }
    return m;
}

// A single face looking toward +y, with no underside.
MeshData makePlane() {
    MeshData m;
    addQuad(m, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}, {-0.5f, 0, -0.5f});
    return m;
}

}  // namespace

const MeshData& primitiveMesh(PrimitiveMesh kind) {
    // The order must follow the PrimitiveMesh values, because the kind is used as the index: Plane
    // is 4 and Cone is 5. The static is filled at the first call, and the returned references stay
    // valid afterwards.
    static const std::array<MeshData, kPrimitiveMeshCount> meshes = {makeBox(),    makeWedge(), makeCylinder(),
                                                                     makeSphere(), makePlane(), makeCone()};
    // A negative kind turns into a huge unsigned number here, so the single upper bound check also
    // sends it to the box.
    const auto k = static_cast<size_t>(kind);
    return meshes[k < meshes.size() ? k : 0];
}

// Content may set both `checkered` and `pattern`; effectivePattern() settles it, with any pattern
// other than Plain winning.
void Material::reflect(TypeBuilder<Material>& b) {
    b.field("color", &Material::color)
        .field("checkered", &Material::checkered)
        .field("secondColor", &Material::secondColor)
        .field("tileSize", &Material::tileSize)
        .field("pattern", &Material::pattern)
        .field("mainTextureOffset", &Material::mainTextureOffset);
}

Material* MeshRenderer::instanceMaterial() {
    if (!material) return nullptr;
    if (!ownMaterial_) {
        // The fields are copied one by one, so a field added to Material must be added here as
        // well, or instances will silently fall back to its default.
        auto copy = std::make_shared<Material>();
        copy->setAssetName(material->assetName() + " (Instance)");
        copy->color = material->color;
        copy->checkered = material->checkered;
        copy->secondColor = material->secondColor;
        copy->tileSize = material->tileSize;
        copy->pattern = material->pattern;
        copy->mainTextureOffset = material->mainTextureOffset;
        material = std::move(copy);
        ownMaterial_ = true;
    }
    return material.get();
}

namespace {
// Asset files hold only values: no object paths, no other assets.
class AssetFieldContext : public FieldContext {
public:
    GameObject* findObject(std::string_view) override { return nullptr; }
    std::shared_ptr<Asset> findAsset(std::string_view, std::string_view) override { return nullptr; }
    void fail(std::string message) override {
        // Only the first error is kept, and later ones are dropped.
        if (error.empty()) error = std::move(message);
    }
    std::string error;
};
}  // namespace

void Material::registerAssetKind() {
    AssetDatabase::registerKind(assetKind, [](std::string_view name) -> std::shared_ptr<Asset> {
        const auto relative = "assets/materials/" + std::string(name) + ".json";
        const FileRead read =
            readFileBounded(AssetDatabase::current().contentPath(relative), JsonLimits{}.maxBytes, "material");
        // A missing file returns nullptr without logging, whereas a file that cannot be read or
        // parsed is logged below.
        if (read.status == FileRead::Status::Missing) return nullptr;
        std::string error = read.error;
        auto json = read ? parseJsonTree(read.bytes, &error) : std::nullopt;
        auto material = std::make_shared<Material>();
        material->setAssetName(std::string(name));
        AssetFieldContext ctx;
        // A field loader receives its target as an untyped pointer that must be the Object* for
        // types that are not plain records, so the cast happens here, while the real type is still
        // known.
        if (json)
            detail::loadFields(*TypeRegistry::instance().of<Material>(), static_cast<Object*>(material.get()), *json,
                               ctx);
        // One bad field rejects the whole material, so a half-filled one is never handed out.
        if (!json || !ctx.error.empty()) {
            Log::error("content/" + relative + ": " + (json ? ctx.error : error));
            return nullptr;
        }
        return material;
    });
}

// mainTexture is left unregistered: it can be set from code but not from content.
void MeshRenderer::reflect(TypeBuilder<MeshRenderer>& b) {
    b.field("mesh", &MeshRenderer::mesh)
        .field("color", &MeshRenderer::color)
        .field("material", &MeshRenderer::material)
        .field("castShadows", &MeshRenderer::castShadows);
}

void Light::reflect(TypeBuilder<Light>& b) {
    b.field("color", &Light::color)
        .field("intensity", &Light::intensity)
        .field("ambient", &Light::ambient)
        .field("shadows", &Light::shadows)
        .field("shadowStrength", &Light::shadowStrength);
}

void Sky::reflect(TypeBuilder<Sky>& b) {
    b.field("horizonColor", &Sky::horizonColor)
        .field("sunColor", &Sky::sunColor)
        .field("sunSize", &Sky::sunSize)
        .field("cloudCover", &Sky::cloudCover)
        .field("cloudColor", &Sky::cloudColor)
        .field("cloudSpeed", &Sky::cloudSpeed)
        .field("fogDensity", &Sky::fogDensity);
}

// Shading that needs the direction toward the light has to negate this.
Vec3 Light::direction() const { return transform().forward(); }

}  // namespace engine

namespace engine {

void TextMesh::reflect(TypeBuilder<TextMesh>& b) {
    b.field("text", &TextMesh::text)
        .field("fontSize", &TextMesh::fontSize)
        .field("anchor", &TextMesh::anchor)
        .field("font", &TextMesh::font)
        .field("material", &TextMesh::material);
}

}  // namespace engine
