#pragma once
// Internal to engine/physics: Bullet's DBVT broadphase, able to answer a batch of short rays in one small
// region from one walk of its trees. A vehicle casts a ray per wheel per substep, each walking both trees
// from the root (a sixth of a level run's instructions); inside a region the rays share the leaves that
// one box query found there.
//
// The answers are Bullet's own: each ray tests the region's leaves, in the order the tree walk visits
// them, with the same ray-box test, and hands every leaf it touches to Bullet's callback, so the hits and
// their order are those of btDbvtBroadphase::rayTest. A ray that leaves the region, a swept shape (a ray
// with a box around it) and any ray outside a region go to btDbvtBroadphase::rayTest itself.

#include <vector>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

namespace engine::detail {

class RegionRayBroadphase : public btDbvtBroadphase {
public:
    // Rays inside [min, max] are answered from the leaves there until endRegion(). Nothing may be added,
    // moved or removed in the broadphase meanwhile: the leaves are those of this moment.
    void beginRegion(const btVector3& min, const btVector3& max);
    void endRegion() noexcept { inRegion_ = false; }
    [[nodiscard]] bool inRegion() const noexcept { return inRegion_; }

    void rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& rayCallback,
                 const btVector3& aabbMin = btVector3(0, 0, 0), const btVector3& aabbMax = btVector3(0, 0, 0)) override;

private:
    std::vector<const btDbvtNode*> leaves_[2];  // per tree (moving, then fixed), in the walk's order
    btVector3 min_{0, 0, 0};
    btVector3 max_{0, 0, 0};
    bool inRegion_ = false;
};

// Opens a region for its lifetime (none when `broadphase` is null).
class RayRegion {
public:
    RayRegion(RegionRayBroadphase* broadphase, const btVector3& min, const btVector3& max) : broadphase_(broadphase) {
        if (broadphase_) broadphase_->beginRegion(min, max);
    }
    RayRegion(const RayRegion&) = delete;
    RayRegion& operator=(const RayRegion&) = delete;
    ~RayRegion() {
        if (broadphase_) broadphase_->endRegion();
    }

private:
    RegionRayBroadphase* broadphase_;
};

}  // namespace engine::detail
