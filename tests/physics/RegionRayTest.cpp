// The broadphase's ray regions: rays answered from one walk of the trees give Bullet's own hits, in
// Bullet's order, and whatever the region cannot answer goes to Bullet's walk.
#include <gtest/gtest.h>

#include <btBulletCollisionCommon.h>

#include <memory>
#include <random>
#include <vector>

#include "engine/physics/RegionRayBroadphase.h"

namespace physics_test {
namespace {

using engine::detail::RayRegion;
using engine::detail::RegionRayBroadphase;

// Every hit of a ray, in the order Bullet reported them.
struct Hits : btCollisionWorld::AllHitsRayResultCallback {
    Hits(const btVector3& from, const btVector3& to) : AllHitsRayResultCallback(from, to) {}
    bool operator==(const Hits& other) const {
        if (m_collisionObjects.size() != other.m_collisionObjects.size()) return false;
        for (int i = 0; i < m_collisionObjects.size(); ++i) {
            if (m_collisionObjects[i] != other.m_collisionObjects[i] || m_hitFractions[i] != other.m_hitFractions[i] ||
                m_hitNormalWorld[i] != other.m_hitNormalWorld[i]) {
                return false;
            }
        }
        return true;
    }
};

class RegionRayTest : public ::testing::Test {
protected:
    RegionRayTest() : dispatcher_(&config_), world_(&dispatcher_, &broadphase_, &config_) {
        world_.setForceUpdateAllAabbs(false);
        // A course's worth of boxes, balls and a compound, static and moving, some overlapping.
        std::mt19937 random(5);
        std::uniform_real_distribution<float> place(-20, 20), size(0.2f, 3);
        for (int i = 0; i < 300; ++i) {
            std::unique_ptr<btCollisionShape> shape;
            if (i % 3 == 0)
                shape = std::make_unique<btSphereShape>(size(random));
            else
                shape = std::make_unique<btBoxShape>(btVector3(size(random), size(random), size(random)));
            add(std::move(shape), btVector3(place(random), place(random) * 0.2f, place(random)), i % 5 == 0);
        }
        auto compound = std::make_unique<btCompoundShape>();
        compound->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0, 0)), shapes_[1].get());
        compound->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(1, 0, 0)), shapes_[2].get());
        add(std::move(compound), btVector3(0, 0, 0), false);
        add(std::make_unique<btBoxShape>(btVector3(500, 0.5f, 500)), btVector3(0, -5, 0), false);  // a ground slab
        settle();
    }
    ~RegionRayTest() override {
        for (auto& o : objects_) world_.removeCollisionObject(o.get());
    }

    // The broadphase stages new things in its tree of moving ones and moves those that stay put into its
    // tree of fixed ones over a few passes: both trees are walked.
    void settle() {
        for (int i = 0; i < 3; ++i) world_.performDiscreteCollisionDetection();
    }

    void add(std::unique_ptr<btCollisionShape> shape, const btVector3& at, bool moving, bool turned = true) {
        auto object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(shape.get());
        object->setWorldTransform(
            btTransform(turned ? btQuaternion(at.x(), at.z(), 0) : btQuaternion::getIdentity(), at));
        if (!moving) {
            object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
            object->setActivationState(ISLAND_SLEEPING);  // as a dynamics world keeps static things
        }
        world_.addCollisionObject(object.get(),
                                  moving ? btBroadphaseProxy::DefaultFilter : btBroadphaseProxy::StaticFilter,
                                  btBroadphaseProxy::AllFilter);
        shapes_.push_back(std::move(shape));
        objects_.push_back(std::move(object));
    }

    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_;
    RegionRayBroadphase broadphase_;
    btCollisionWorld world_;
    std::vector<std::unique_ptr<btCollisionShape>> shapes_;
    std::vector<std::unique_ptr<btCollisionObject>> objects_;
};

TEST_F(RegionRayTest, RaysInARegionHitWhatBulletsWalkHitsInTheSameOrder) {
    ASSERT_GT(broadphase_.m_sets[0].m_leaves, 20);
    ASSERT_GT(broadphase_.m_sets[1].m_leaves, 100);
    std::mt19937 random(9);
    std::uniform_real_distribution<float> centre(-18, 18), offset(-1.5f, 1.5f), drop(0.5f, 6);
    int hitRays = 0, multiHitRays = 0;
    for (int region = 0; region < 200; ++region) {
        // Four short rays close together, as a vehicle's wheels cast them.
        const btVector3 c(centre(random), centre(random) * 0.2f, centre(random));
        btVector3 from[4], to[4];
        btVector3 min = c, max = c;
        for (int w = 0; w < 4; ++w) {
            from[w] = c + btVector3(offset(random), offset(random), offset(random));
            to[w] = from[w] + btVector3(offset(random) * 0.3f, -drop(random), offset(random) * 0.3f);
            min.setMin(from[w]);
            min.setMin(to[w]);
            max.setMax(from[w]);
            max.setMax(to[w]);
        }
        std::vector<Hits> walked, regional;
        for (int w = 0; w < 4; ++w) {
            walked.emplace_back(from[w], to[w]);
            world_.rayTest(from[w], to[w], walked.back());
        }
        {
            const RayRegion open(&broadphase_, min, max);
            for (int w = 0; w < 4; ++w) {
                regional.emplace_back(from[w], to[w]);
                world_.rayTest(from[w], to[w], regional.back());
            }
        }
        for (int w = 0; w < 4; ++w) {
            SCOPED_TRACE(testing::Message() << "region " << region << " ray " << w);
            EXPECT_TRUE(regional[w] == walked[w])
                << walked[w].m_collisionObjects.size() << " hits against " << regional[w].m_collisionObjects.size();
            hitRays += walked[w].hasHit();
            multiHitRays += walked[w].m_collisionObjects.size() > 1;
        }
    }
    EXPECT_GT(hitRays, 400) << "the rays should mostly hit something";
    EXPECT_GT(multiHitRays, 50) << "and often several things, so the order is tested";
    EXPECT_FALSE(broadphase_.inRegion()) << "the region ends with its scope";
}

TEST_F(RegionRayTest, WhatARegionCannotAnswerGoesToBulletsWalk) {
    // A region far from everything: a ray inside it finds nothing, one leaving it still finds the ground,
    // and a swept sphere (a ray with a box around it) is not answered from the region either.
    const RayRegion open(&broadphase_, btVector3(100, 50, 100), btVector3(101, 51, 101));
    Hits inside(btVector3(100.5f, 50.9f, 100.5f), btVector3(100.5f, 50.1f, 100.5f));
    world_.rayTest(inside.m_rayFromWorld, inside.m_rayToWorld, inside);
    EXPECT_FALSE(inside.hasHit());
    Hits leaving(btVector3(100.5f, 50.5f, 100.5f), btVector3(100.5f, -10, 100.5f));
    world_.rayTest(leaving.m_rayFromWorld, leaving.m_rayToWorld, leaving);
    ASSERT_TRUE(leaving.hasHit()) << "the ground slab lies outside the region";
    EXPECT_EQ(leaving.m_collisionObjects[0], objects_.back().get());

    // A ball swept between two points of the region reaches a wall just outside it, which a ray along
    // the same path would miss.
    add(std::make_unique<btBoxShape>(btVector3(0.1f, 5, 5)), btVector3(101.3f, 50.5f, 100.5f), false, false);
    settle();
    const RayRegion again(&broadphase_, btVector3(100, 50, 100), btVector3(101, 51, 101));
    Hits ray(btVector3(100.2f, 50.5f, 100.5f), btVector3(100.8f, 50.5f, 100.5f));
    world_.rayTest(ray.m_rayFromWorld, ray.m_rayToWorld, ray);
    EXPECT_FALSE(ray.hasHit());
    btSphereShape ball(0.5f);
    const btTransform start(btQuaternion::getIdentity(), ray.m_rayFromWorld);
    const btTransform end(btQuaternion::getIdentity(), ray.m_rayToWorld);
    btCollisionWorld::ClosestConvexResultCallback sweep(start.getOrigin(), end.getOrigin());
    world_.convexSweepTest(&ball, start, end, sweep);
    ASSERT_TRUE(sweep.hasHit());
    EXPECT_EQ(sweep.m_hitCollisionObject, objects_.back().get());
    EXPECT_NEAR(sweep.m_closestHitFraction, 0.5f / 0.6f, 0.02f) << "the ball's side meets the wall at x 101.2";
}

}  // namespace
}  // namespace physics_test
