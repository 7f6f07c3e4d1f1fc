// What a frame draws, gathered from the scenes: mesh instances by primitive with their world
// matrices and looks, see-through and mirrored ones apart, what is inactive or disabled left out,
// cameras by depth and the light.
#include <gtest/gtest.h>

#include <memory>

#include "app/desktop/DrawList.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/frame/Engine.h"
#include "engine/object/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"

using namespace app::desktop;
using engine::GameObject;
using engine::MeshRenderer;
using engine::PrimitiveMesh;
using engine::Vec3;
using engine::Vec4;

namespace {

// Each test here builds a small scene from live game objects, lets collectDrawList gather it, and
// reads the resulting list by kind. The order is fixed: objects and their settings first, then the
// collect, then the checks, since the list shows the scene as it stood at that call. Neither
// GameObject::create nor collectDrawList is handed the engine, which the fixture keeps alive
// throughout. gtest makes a new fixture for each test, so scenes do not mix between tests.
class DrawListTest : public ::testing::Test {
protected:
    // Returns the component by reference so a test can go on to change its look, pose or enabled
    // state before collecting. Without a parent, create gets a null transform and the object
    // stands on its own.
    MeshRenderer& mesh(const char* name, PrimitiveMesh kind, GameObject* parent = nullptr) {
        GameObject* go = GameObject::create(name, parent ? &parent->transform() : nullptr);
        auto& r = go->addComponent<MeshRenderer>();
        r.mesh = kind;
        return r;
    }

    // Declared before the list, so it is constructed first and destroyed last; the list holds
    // plain camera pointers into the scene.
    engine::Engine engine;
    DrawList list;
};

TEST_F(DrawListTest, GroupsMeshesByPrimitiveWithTheirWorldPose) {
    MeshRenderer& parent = mesh("Car", PrimitiveMesh::Box);
    parent.transform().setLocalPosition({10, 0, 0});
    parent.transform().setLocalScale({2, 2, 2});
    MeshRenderer& wheel = mesh("Wheel", PrimitiveMesh::Cylinder, &parent.gameObject());
    wheel.transform().setLocalPosition({1, 0, 0});
    wheel.color = {0.1f, 0.2f, 0.3f, 1};
    mesh("Ramp", PrimitiveMesh::Wedge);

    collectDrawList(list);
    EXPECT_EQ(list.meshCount(), 3u);
    // ASSERT rather than EXPECT, because element 0 is read further down and an empty group would
    // be indexed out of range.
    ASSERT_EQ(list.opaque[size_t(PrimitiveMesh::Box)].size(), 1u);
    ASSERT_EQ(list.opaque[size_t(PrimitiveMesh::Cylinder)].size(), 1u);
    EXPECT_EQ(list.opaque[size_t(PrimitiveMesh::Wedge)].size(), 1u);
    // The wheel follows its parent: one unit out, scaled by two, lands at x = 12.
    const MeshInstance& w = list.opaque[size_t(PrimitiveMesh::Cylinder)][0];
    EXPECT_EQ(Vec3(w.model * Vec4(0, 0, 0, 1)), Vec3(12, 0, 0));
    // Half a unit along the wheel's own x gives 10 + 2 * (1 + 0.5) = 13, so the parent's scale
    // reaches the mesh's size as well as its offset.
    EXPECT_EQ(Vec3(w.model * Vec4(0.5f, 0, 0, 1)), Vec3(13, 0, 0));
    EXPECT_EQ(w.color, Vec4(0.1f, 0.2f, 0.3f, 1));
    EXPECT_EQ(w.checker.a, 0);
    EXPECT_EQ(w.model, wheel.transform().localToWorldMatrix());
}

TEST_F(DrawListTest, LeavesOutInactiveObjectsAndDisabledRenderers) {
    MeshRenderer& hidden = mesh("Hidden", PrimitiveMesh::Box);
    mesh("Child", PrimitiveMesh::Sphere, &hidden.gameObject());
    // Only the parent is switched off. Child must vanish too, although nothing was set on it
    // directly.
    hidden.gameObject().setActive(false);
    // Here the object stays active and just its renderer is disabled, the other way to be left
    // out.
    mesh("Off", PrimitiveMesh::Box).setEnabled(false);
    mesh("Shown", PrimitiveMesh::Plane);
    collectDrawList(list);
    EXPECT_EQ(list.meshCount(), 1u);
    EXPECT_EQ(list.opaque[size_t(PrimitiveMesh::Plane)].size(), 1u);
}

TEST_F(DrawListTest, MaterialLookWinsAndSeeThroughOrMirroredMeshesAreApart) {
    MeshRenderer& ground = mesh("Ground", PrimitiveMesh::Plane);
    auto checker = std::make_shared<engine::Material>();
    checker->color = {0.2f, 0.5f, 0.2f, 1};
    checker->checkered = true;
    checker->secondColor = {0.1f, 0.4f, 0.1f, 1};
    checker->tileSize = 8;
    ground.material = checker;
    // Red on the renderer disagrees with the material's green on purpose, so the colour collected
    // tells which of the two won.
    ground.color = {1, 0, 0, 1};
    mesh("Glass", PrimitiveMesh::Box).color = {1, 1, 1, 0.5f};
    // One negative scale factor makes the matrix's determinant negative, which reverses the
    // triangles' winding.
    mesh("Mirror", PrimitiveMesh::Box).transform().setLocalScale({-1, 1, 1});

    collectDrawList(list);
    ASSERT_EQ(list.opaque[size_t(PrimitiveMesh::Plane)].size(), 1u);
    const MeshInstance& g = list.opaque[size_t(PrimitiveMesh::Plane)][0];
    EXPECT_EQ(g.color, Vec4(0.2f, 0.5f, 0.2f, 1));
    // The fourth component carries the tile size, 8, not the second colour's alpha of 1.
    EXPECT_EQ(g.checker, Vec4(0.1f, 0.4f, 0.1f, 8));
    EXPECT_TRUE(list.opaque[size_t(PrimitiveMesh::Box)].empty());
    ASSERT_EQ(list.separate.size(), 2u);
    // Entries follow the order of creation: Glass first, then Mirror.
    EXPECT_FALSE(list.separate[0].mirrored);
    EXPECT_TRUE(list.separate[1].mirrored);
}

TEST_F(DrawListTest, WhatCastsNoShadowIsMarkedForTheShadowPass) {
    mesh("Lake", PrimitiveMesh::Box).castShadows = false;
    mesh("Car", PrimitiveMesh::Box);
    collectDrawList(list);
    ASSERT_EQ(list.opaque[size_t(PrimitiveMesh::Box)].size(), 2u);
    // A w of 1 marks the lake as casting no shadow; the car, left at its default, gets 0. Both
    // stay among the opaque boxes.
    EXPECT_EQ(list.opaque[size_t(PrimitiveMesh::Box)][0].pattern.w, 1.0f);
    EXPECT_EQ(list.opaque[size_t(PrimitiveMesh::Box)][1].pattern.w, 0.0f);
}

TEST_F(DrawListTest, ParticlesWithAVelocityScaleAreStreaksAlongTheirMotion) {
    struct Case {
        const char* name;
        float velocityScale;
        engine::ParticleSimulationSpace space;
        float yaw;  // of the system's object
        Vec4 streak;
    };
    // Emitted along the system's +z at 10 m/s; a local system's streak turns with its object.
    const Case cases[] = {
        {"round", 0, engine::ParticleSimulationSpace::World, 0, {0, 0, 0, 0}},
        {"world", 0.1f, engine::ParticleSimulationSpace::World, 0, {0, 0, 1, 0}},
        {"local turned", 0.1f, engine::ParticleSimulationSpace::Local, 90, {1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* go = GameObject::create(c.name);
        go->transform().setLocalEulerAngles({0, c.yaw, 0});
        auto& ps = go->addComponent<engine::ParticleSystem>();
        // No particles come by themselves, so emit(1) accounts for the single sprite expected.
        ps.rateOverTime = 0;
        ps.startSpeed = 10;
        ps.shape.shape = engine::ParticleShape::Cone;
        ps.shape.radius = 0;
        // With no radius and no angle the cone shrinks to one line, which leaves a single possible
        // direction to compare with.
        ps.shape.angle = 0;
        ps.simulationSpace = c.space;
        ps.velocityScale = c.velocityScale;
        ps.emit(1);
        collectDrawList(list);
        ASSERT_EQ(list.sprites.size(), 1u);
        // A yaw of 90 degrees turns +z into +x, hence the expected {1, 0, 0, 0} for the local
        // system. The rotation leaves rounding errors, so the difference is measured against a
        // tolerance.
        EXPECT_NEAR(glm::length(list.sprites[0].streak - c.streak), 0.0f, 1e-4f)
            << list.sprites[0].streak.x << " " << list.sprites[0].streak.y << " " << list.sprites[0].streak.z;
        engine::destroy(go);
        // Running a frame after destroy has this system gone before the next case, which again
        // expects exactly one sprite.
        engine.runFrames(1, 0.01f);
    }
}

TEST_F(DrawListTest, CamerasByDepthAndTheFirstLight) {
    auto camera = [](const char* name, float depth) {
        auto& c = GameObject::create(name)->addComponent<engine::Camera>();
        c.depth = depth;
        return &c;
    };
    engine::Camera* overlay = camera("Overlay", 5);
    // Created after the overlay but with a lower depth, so creation order alone would give the
    // wrong result.
    engine::Camera* main = camera("Main", -1);
    // Its depth of 0 would put it between the other two if disabled cameras were collected.
    camera("Off", 0)->setEnabled(false);
    GameObject* sun = GameObject::create("Sun");
    sun->transform().setLocalEulerAngles({90, 0, 0});  // pointing straight down
    sun->addComponent<engine::Light>().intensity = 0.7f;
    GameObject::create("Moon")->addComponent<engine::Light>().intensity = 0.1f;

    collectDrawList(list);
    EXPECT_EQ(list.cameras, (std::vector<engine::Camera*>{main, overlay}));
    EXPECT_FLOAT_EQ(list.light.intensity, 0.7f);
    EXPECT_NEAR(list.light.direction.y, -1.0f, 1e-5f);
}

}  // namespace
