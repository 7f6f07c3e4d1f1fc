#include "engine/physics/RegionRayBroadphase.h"

#include <LinearMath/btAabbUtil2.h>

namespace engine::detail {
namespace {

struct LeafCollector : btDbvt::ICollide {
    explicit LeafCollector(std::vector<const btDbvtNode*>& leaves) : leaves(leaves) {}
    void Process(const btDbvtNode* leaf) override { leaves.push_back(leaf); }
    std::vector<const btDbvtNode*>& leaves;
};

bool inside(const btVector3& p, const btVector3& min, const btVector3& max) {
    return p.x() >= min.x() && p.y() >= min.y() && p.z() >= min.z() && p.x() <= max.x() && p.y() <= max.y() &&
           p.z() <= max.z();
}

}  // namespace

void RegionRayBroadphase::beginRegion(const btVector3& min, const btVector3& max) {
    min_ = min;
    max_ = max;
    const btDbvtVolume region = btDbvtVolume::FromMM(min, max);
    for (int set = 0; set < 2; ++set) {
        leaves_[set].clear();
        LeafCollector collect(leaves_[set]);
        // The same depth-first walk as the ray test's (second child first), so the leaves keep its order.
        m_sets[set].collideTV(m_sets[set].m_root, region, collect);
    }
    inRegion_ = true;
}

void RegionRayBroadphase::rayTest(const btVector3& rayFrom, const btVector3& rayTo,
                                  btBroadphaseRayCallback& rayCallback, const btVector3& aabbMin,
                                  const btVector3& aabbMax) {
    // A segment inside the region touches no leaf that lies outside it; a swept box might.
    const bool answerable =
        inRegion_ && aabbMin.isZero() && aabbMax.isZero() && inside(rayFrom, min_, max_) && inside(rayTo, min_, max_);
    if (!answerable) {
        btDbvtBroadphase::rayTest(rayFrom, rayTo, rayCallback, aabbMin, aabbMax);
        return;
    }
    // What btDbvt::rayTestInternal does at a leaf, for each leaf of the region in turn.
    btVector3 bounds[2];
    for (const auto& leaves : leaves_) {
        for (const btDbvtNode* leaf : leaves) {
            bounds[0] = leaf->volume.Mins() - aabbMax;
            bounds[1] = leaf->volume.Maxs() - aabbMin;
            btScalar tmin = 1.f, lambdaMin = 0.f;
            if (btRayAabb2(rayFrom, rayCallback.m_rayDirectionInverse, rayCallback.m_signs, bounds, tmin, lambdaMin,
                           rayCallback.m_lambda_max)) {
                rayCallback.process(static_cast<const btBroadphaseProxy*>(leaf->data));
            }
        }
    }
}

}  // namespace engine::detail
