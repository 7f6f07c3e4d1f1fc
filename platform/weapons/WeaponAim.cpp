#include "platform/weapons/WeaponAim.h"

#include <limits>

#include "engine/frame/Time.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/scene/Find.h"
#include "engine/scene/Scene.h"
#include "platform/weapons/WeaponLauncher.h"

namespace platform {

using engine::Transform;
using engine::Vec3;
namespace math = engine::math;

namespace {

// The nearest active object with the tag, within `range` of `from`; a depth-first walk of the open scenes.
void nearestTagged(const Transform& t, const std::string& tag, const Vec3& from, float& best, Transform*& found) {
    const engine::GameObject& o = t.gameObject();
    if (!o.activeInHierarchy()) return;
    if (o.compareTag(tag)) {
        const float d = glm::length(t.position() - from);
        if (d < best) {
            best = d;
            found = const_cast<Transform*>(&t);
        }
    }
    for (int i = 0; i < t.childCount(); ++i) nearestTagged(t.child(i), tag, from, best, found);
}

}  // namespace

void WeaponAim::reflect(engine::TypeBuilder<WeaponAim>& b) {
    b.field("target", &WeaponAim::target)
        .field("targetTag", &WeaponAim::targetTag)
        .field("range", &WeaponAim::range)
        .field("turnSpeed", &WeaponAim::turnSpeed)
        .field("autoFire", &WeaponAim::autoFire)
        .field("fireAngle", &WeaponAim::fireAngle);
}

Transform* WeaponAim::currentTarget() const {
    const Vec3 from = transform().position();
    auto usable = [&](const Transform* t) {
        return t && t->gameObject().activeInHierarchy() && glm::length(t->position() - from) <= range;
    };
    if (Transform* t = target.get()) return usable(t) ? t : nullptr;
    if (targetTag.empty()) return nullptr;
    // The scene walk is not for every frame: the last find holds until it is gone, untagged or out of
    // range, or the next search is due; a search that found nothing holds until the next one is due
    // (searching again every frame while nothing was in range was a tenth of a shooting level's run).
    const bool due = engine::Time::timeAsDouble() >= nextSearch_;
    if (!due && foundNothing_) return nullptr;
    Transform* last = found_.get();
    const bool keep = usable(last) && last->gameObject().compareTag(targetTag);
    if (keep && !due) return last;
    float best = range;
    Transform* found = nullptr;
    for (engine::Scene* scene : engine::Engine::current().scenes().allScenes()) {
        if (!scene->isLoaded()) continue;
        for (const auto& root : scene->roots()) nearestTagged(root->transform(), targetTag, from, best, found);
    }
    found_ = found;
    foundNothing_ = found == nullptr;
    nextSearch_ = engine::Time::timeAsDouble() + kSearchInterval;
    return found;
}

void WeaponAim::update() {
    aimed_ = false;
    Transform* aim = currentTarget();
    if (!aim) return;
    Transform& t = transform();
    const Vec3 to = aim->position() - t.position();
    if (glm::length(to) < 1e-3f) return;
    const engine::Quat want = math::lookRotation(glm::normalize(to));
    t.setRotation(turnSpeed <= 0 ? want
                                 : math::rotateTowards(t.rotation(), want, turnSpeed * engine::Time::deltaTime()));
    aimed_ = math::angle(t.rotation(), want) <= fireAngle;
    if (!autoFire || !aimed_) return;
    for (WeaponLauncher* launcher : gameObject().getComponentsInChildren<WeaponLauncher>()) {
        launcher->aimTarget = aim;
        launcher->Shoot();
    }
}

}  // namespace platform
