// Drawable content: the unit primitives are closed solids facing outward, and materials load by name.
#include <gtest/gtest.h>

#include "engine/base/Log.h"
#include "engine/content/AssetDatabase.h"
#include "engine/frame/Engine.h"
#include "engine/render/MeshRenderer.h"

using namespace engine;

namespace {

// Signed volume by the divergence theorem: positive only when every face points out of the solid.
float signedVolume(const MeshData& m) {
    float v = 0;
    for (size_t i = 0; i + 2 < m.positions.size(); i += 3) {
        v += glm::dot(m.positions[i], glm::cross(m.positions[i + 1], m.positions[i + 2])) / 6.0f;
    }
    return v;
}

}  // namespace

TEST(RenderPrimitives, ClosedAndFacingOutward) {
    struct Case {
        PrimitiveMesh kind;
        float volume;
        float tolerance;
    };
    const Case cases[] = {{PrimitiveMesh::Box, 1.0f, 1e-5f},
                          {PrimitiveMesh::Wedge, 0.5f, 1e-5f},
                          {PrimitiveMesh::Cylinder, math::kPi / 4, 0.02f},
                          {PrimitiveMesh::Sphere, math::kPi / 6, 0.03f},
                          {PrimitiveMesh::Cone, math::kPi / 12, 0.01f}};
    for (const Case& c : cases) {
        const MeshData& m = primitiveMesh(c.kind);
        ASSERT_EQ(m.positions.size() % 3, 0u);
        ASSERT_EQ(m.positions.size(), m.normals.size());
        EXPECT_NEAR(signedVolume(m), c.volume, c.tolerance) << static_cast<int>(c.kind);
    }
    // A kind out of range is drawn as the box rather than read past the table.
    EXPECT_EQ(&primitiveMesh(static_cast<PrimitiveMesh>(42)), &primitiveMesh(PrimitiveMesh::Box));
    // The wedge's slope climbs toward +z and faces up and back.
    const MeshData& wedge = primitiveMesh(PrimitiveMesh::Wedge);
    bool slope = false;
    for (const Vec3& n : wedge.normals) slope |= n.y > 0.5f && n.z < -0.5f;
    EXPECT_TRUE(slope);
}

TEST(RenderMaterials, LoadByNameWithClearErrors) {
    Log::setCapture(true);
    Log::clearCaptured();
    Engine engine{EngineOptions{STUNTS_SOURCE_DIR "/tests/engine/fixtures", {}, 1}};
    auto grass = AssetDatabase::current().get<Material>("Grass");
    ASSERT_TRUE(grass);
    EXPECT_TRUE(grass->checkered);
    EXPECT_FLOAT_EQ(grass->tileSize, 8.0f);
    EXPECT_FLOAT_EQ(grass->color.g, 0.5f);
    EXPECT_EQ(AssetDatabase::current().get<Material>("Grass"), grass) << "one shared object per name";
    EXPECT_FALSE(AssetDatabase::current().get<Material>("Bad"));
    EXPECT_TRUE(Log::contains("assets/materials/Bad.json: field 'color'", LogLevel::Error));
    EXPECT_FALSE(AssetDatabase::current().get<Material>("Missing"));
}
