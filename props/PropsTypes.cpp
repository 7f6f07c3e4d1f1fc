/*
 * Fills the shared type registry with the prop behaviours, each under the name by which content
 * refers to it. The string is the contract with content, not the class name: a class can be
 * renamed freely in C++, while a changed string no longer matches the scenes that use it. Several
 * strings differ from their class for that reason, so they must not be aligned or respelled here
 * alone.
 */
#include "props/PropsTypes.h"

#include "engine/reflect/TypeBuilder.h"
#include "props/Effects.h"
#include "props/Handling.h"
#include "props/Helpers.h"
#include "props/Motion.h"
#include "props/Surfaces.h"
#include "props/Timers.h"

namespace game {

void registerPropsTypes() {
    engine::TypeRegistry& r = engine::TypeRegistry::instance();
    r.add<WaitAndDisable>("WaitAndDisable");
    r.add<DisableAfterTime>("DisableAfterTime");
    r.add<objfalse>("objfalse");
    // Adds nothing to its base in code, yet needs its own entry because content names it
    // separately.
    r.add<panelfalse>("panelfalse");
    r.add<objfalse1>("objfalse1");
    r.add<disable>("disable");
    r.add<crossbtnactive>("crossbtnactive");
    r.add<btndisactive>("btndisactive");
    r.add<coldisable>("coldisable");
    r.add<DisableTargetObjectByAnimator>("DisableTargetObjectByAnimator");
    r.add<DestroyGameObjectWithTime>("DestroyGameObjectWithTime");
    r.add<DestroyAfterTime>("DestroyAfterTime");
    r.add<DontDestroyOnLoadInstance>("DontDestroyOnLoadInstance");
    r.add<Waypoint>("Waypoint");
    r.add<WaitAndAnimate>("WaitAndAnimate");
    r.add<ZSpinner>("rotator");
    r.add<rotator_Circle>("rotator_Circle");
    r.add<carrotate>("carrotate");
    r.add<CameraOrbit>("camerroate");
    r.add<ForwardMover>("move");
    // Differs from the "rotator" entry above only in its capital letter, and the two are unrelated
    // classes: that one spins about z, this one follows a curve in yaw.
    r.add<CurveYawRotator>("Rotator");
    r.add<ParticleRotator>("ParticleRotator");
    r.add<NormalizeRotation>("NormalizeRotation");
    r.add<AnimatorIK>("AnimatorIK");
    r.add<Nl_DragObject>("Nl_DragObject");
    r.add<ScrollUV>("ScrollUV");
    r.add<TextureOffset>("TextureOffset");
    r.add<WaterMove>("WaterMove");
    r.add<RatingPngSetter>("RatingPngSetter");
    r.add<HeightAndWidthMatcher>("HeightAndWidthMatcher");
    r.add<FadeInOut>("FadeInOut");
    r.add<GP_RandomSounds>("GP_RandomSounds");
    r.add<FPSCS>("FPSCS");
    // From here on the classes are empty markers.
    r.add<Detection>("detectection");
    r.add<wall>("wall");
    r.add<waypointno>("waypointno");
    r.add<ObjectSpawner>("ObjectSpawner");
    r.add<TimedEffectDestroyer>("PEDestoryTimed");
    r.add<ChangeAnimatorSettingsInSplash>("ChangeAnimatorSettingsInSplash");
    r.add<ACTIVE>("ACTIVE");
}

}  // namespace game
