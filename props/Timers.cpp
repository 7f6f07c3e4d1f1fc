/*
 * Hides, shows or destroys objects after a delay or at a set moment of their life. Delays run in
 * three ways: a routine that waits and then acts, a method scheduled by its name, or a destroy
 * call given a time. Which callback starts the delay matters: onEnable begins it anew on each
 * enable, start only once. Methods scheduled by name are also registered as ops in reflect, and
 * the two strings have to agree.
 */
#include "props/Timers.h"

#include <algorithm>
#include <set>

#include <glm/geometric.hpp>

#include "core/KidsMode.h"
#include "data/RunSession.h"
#include "engine/frame/Engine.h"
#include "engine/frame/Statics.h"
#include "engine/input/Input.h"
#include "engine/physics/Rigidbody.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/storage/PlayerPrefs.h"

namespace game {

void WaitAndDisable::reflect(engine::TypeBuilder<WaitAndDisable>& b) { b.field("waitTime", &WaitAndDisable::waitTime); }

void WaitAndDisable::onEnable() { startRoutine(HideLater()); }

engine::Routine<> WaitAndDisable::HideLater() {
    co_await engine::WaitForSeconds(waitTime);
    gameObject().setActive(false);
}

void DisableAfterTime::reflect(engine::TypeBuilder<DisableAfterTime>& b) {
    // The op name must equal the string that onEnable passes to invoke.
    b.field("waitTime", &DisableAfterTime::waitTime).op("DisableThisObject", &DisableAfterTime::DisableThisObject);
}

void objfalse::reflect(engine::TypeBuilder<objfalse>& b) {
    b.field("time", &objfalse::time).op("Hide", &objfalse::Hide);
}

// Taking over the base's description brings along `time` and the "Hide" op, which the inherited
// start schedules by name.
void panelfalse::reflect(engine::TypeBuilder<panelfalse>& b) { b.base<objfalse>(); }

void objfalse1::reflect(engine::TypeBuilder<objfalse1>& b) { b.base<objfalse>(); }

// Each mode has its own counter and limit: up to 2 unlocked in Mode0 normally, up to 4 in Mode1
// with kids mode on. A counter not yet stored reads as 0, so a new player counts as being in the
// first levels; with kids mode off, 3 in Mode0 no longer does.
bool objfalse1::firstLevels() {
    const bool kids = kidsMode;
    return (engine::PlayerPrefs::getInt("Mode0LevelsUnlocked", 0) <= 2 && !kids) ||
           (engine::PlayerPrefs::getInt("Mode1LevelsUnlocked", 0) <= 4 && kids);
}

void objfalse1::start() {
    if (firstLevels()) {
        objfalse::start();
    } else {
        Hide();
    }
}

void disable::awake() {
    // Both conditions must hold; a "CoinsMode" that was never stored reads as 0 and leaves the
    // object visible.
    if (engine::PlayerPrefs::getInt("CoinsMode", 0) == 1 && runSessions().chosenMode() == 2)
        gameObject().setActive(false);
}

void crossbtnactive::reflect(engine::TypeBuilder<crossbtnactive>& b) {
    b.field("cross", &crossbtnactive::cross).field("time", &crossbtnactive::time);
}

// On the first enable `started_` is still false and only the hiding happens here; start then
// begins the countdown. Since start does not run again, later enables have to begin it themselves.
void crossbtnactive::onEnable() {
    if (cross) cross->setActive(false);
    // Shown again the same while later after every enable, not only after the first frame.
    if (started_) {
        // A countdown left from an earlier enable would show the cross too soon: with `time` at 5
        // and a new enable after 3 seconds, it would appear 2 seconds in.
        show_.stop();
        show_ = startRoutine(ShowLater());
    }
}

void crossbtnactive::start() {
    started_ = true;
    show_ = startRoutine(ShowLater());
}

engine::Routine<> crossbtnactive::ShowLater() {
    co_await engine::WaitForSeconds(time);
    if (cross) cross->setActive(true);
}

void btndisactive::reflect(engine::TypeBuilder<btndisactive>& b) {
    b.field("hand", &btndisactive::hand).field("once", &btndisactive::once);
}

// `once` is set even when `hand` is empty, so only the first press counts. It is also a content
// field: a scene that sets it to true keeps the hint on screen.
void btndisactive::update() {
    if (once || !engine::Input::getMouseButtonDown(0)) return;
    once = true;
    if (hand) hand->setActive(false);
}

void coldisable::reflect(engine::TypeBuilder<coldisable>& b) {
    b.field("Player", &coldisable::Player).op("Set", &coldisable::Set).op("Set1", &coldisable::Set1);
}

// Hands over from this object to `Player`; without a `Player` it only hides itself, just as Set1
// does.
void coldisable::Set() {
    if (Player) Player->setActive(true);
    gameObject().setActive(false);
}

void DisableTargetObjectByAnimator::reflect(engine::TypeBuilder<DisableTargetObjectByAnimator>& b) {
    using D = DisableTargetObjectByAnimator;
    b.field("target", &D::target).op("DisableObject", &D::DisableObject).op("EnableObject", &D::EnableObject);
}

void DestroyGameObjectWithTime::reflect(engine::TypeBuilder<DestroyGameObjectWithTime>& b) {
    b.field("waitTime", &DestroyGameObjectWithTime::waitTime);
}

void DestroyGameObjectWithTime::start() { engine::destroy(&gameObject(), waitTime); }

void DestroyAfterTime::reflect(engine::TypeBuilder<DestroyAfterTime>& b) {
    b.field("time", &DestroyAfterTime::time).field("carColliders", &DestroyAfterTime::carColliders);
}

void DestroyAfterTime::start() {
    // The colliders go with the object; they are kept only so that the wreck's parts can be told apart.
    carColliders.clear();
    for (engine::Collider* c : gameObject().getComponentsInChildren<engine::Collider>(true))
        carColliders.emplace_back(c);
    // Destruction is only scheduled here, so the push below still acts on a live body when `time`
    // is above 0.
    engine::destroy(&gameObject(), time);
    if (auto* body = getComponent<engine::Rigidbody>()) {
        // An explosion's push: away from the blast point, fading to nothing at its radius.
        const engine::Vec3 centre = transform().position() + engine::Vec3(0, 0, 3);
        const engine::Vec3 away = transform().position() - centre;
        const float distance = glm::length(away);
        // The lower bound prevents a division by zero and the upper one a negative share, which
        // would pull the body inward. With the fixed offset the distance is 3, so the share is 0.7
        // and the force 35 along world -z.
        if (distance < kExplosionRadius && distance > 1e-5f) {
            const float share = 1 - distance / kExplosionRadius;
            body->addForce(away / distance * (kExplosionForce * share), engine::ForceMode::Force);
        }
    }
}

namespace {
// Names of the objects kept across scene loads by DontDestroyOnLoadInstance.
engine::Static<std::set<std::string>> keptNames{};
}  // namespace

void DontDestroyOnLoadInstance::awake() {
    // The kept one is still there when its scene opens again: the newcomer gives way.
    std::set<std::string>& kept = keptNames.get();
    // A remembered name is not proof enough, because names are never removed from the set. Only
    // another root of that name in the kept scene makes this object give way; if none is found, it
    // becomes the kept one. Objects are told apart by name alone, so two different ones meant to
    // survive need different names.
    if (kept.count(gameObject().name())) {
        for (const auto& o : engine::Engine::current().scenes().keptScene().roots()) {
            if (o.get() != &gameObject() && o->name() == gameObject().name()) {
                engine::destroy(&gameObject());
                return;
            }
        }
    }
    kept.insert(gameObject().name());
    engine::dontDestroyOnLoad(gameObject());
}

void Waypoint::start() {
    // Only the renderer is switched off; the object stays active and its position can still be
    // read.
    if (auto* r = getComponent<engine::MeshRenderer>()) r->setEnabled(false);
}

void WaitAndAnimate::reflect(engine::TypeBuilder<WaitAndAnimate>& b) {
    using W = WaitAndAnimate;
    b.field("_animator", &W::_animator)
        .field("waitTime", &W::waitTime)
        .field("repeateTime", &W::repeateTime)
        .op("Animate", &W::Animate);
}

// "Animate" here is the op registered above, not the animator trigger of the same name.
void WaitAndAnimate::start() { invokeRepeating("Animate", waitTime, repeateTime); }

void WaitAndAnimate::Animate() {
    // While the animator's object is inactive the turn is skipped, but the repetition goes on and
    // triggers again at the next interval after it returns.
    if (_animator && _animator->gameObject().activeInHierarchy()) _animator->setTrigger("Animate");
}

}  // namespace game
