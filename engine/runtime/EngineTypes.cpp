/*
 * Fills the process-wide type registry with the engine's built-in types, pairing a C++ type with
 * the string it is known by, and registers the asset kinds beside them. The whole list runs inside
 * one call_once block, so callers share a single finished registration whichever of them comes
 * first.
 */
#include "engine/runtime/EngineTypes.h"

#include <mutex>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/content/AssetDatabase.h"
#include "engine/content/Template.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/TextMesh.h"
#include "engine/scene/SceneLoadOnStart.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/KeyShortcut.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {

void registerEngineTypes() {
    static std::once_flag once;
    // Callers that arrive while the list is running wait here until it is done, so none returns to
    // a half-filled registry. If an entry throws, the flag stays unset and the next call starts
    // again from the first entry.
    std::call_once(once, [] {
        TypeRegistry& r = TypeRegistry::instance();
        r.add<GameObject>("GameObject").op("SetActive", &GameObject::SetActive);
        r.add<Transform>("Transform");
        // Passes its kind and loader directly, where the other asset kinds below go through their
        // own registerAssetKind().
        AssetDatabase::registerKind(Template::assetKind, &Template::load);
        r.add<SceneLoadOnStart>("SceneLoadOnStart");
        r.add<Camera>("Camera");
        r.add<TextMesh>("TextMesh");
        r.add<MeshRenderer>("MeshRenderer");
        r.add<Light>("Light");
        r.add<Sky>("Sky");
        r.add<Material>("Material");
        Material::registerAssetKind();
        // The ui types are named without their namespace: ui::Text is "Text".
        r.add<ui::RectTransform>("RectTransform");
        r.add<ui::Canvas>("Canvas");
        r.add<ui::Graphic>("Graphic");
        r.add<ui::Image>("Image");
        r.add<ui::Text>("Text");
        r.add<ui::Button>("Button");
        r.add<ui::EventTrigger>("EventTrigger");
        r.add<ui::KeyShortcut>("KeyShortcut");
        r.add<AudioSource>("AudioSource");
        r.add<AudioListener>("AudioListener");
        r.add<Animator>("Animator");
        r.add<ParticleSystem>("ParticleSystem");
        ui::Sprite::registerAssetKind();
        AudioClip::registerAssetKind();
        AnimationClip::registerAssetKind();
        AnimatorController::registerAssetKind();
        r.add<Rigidbody>("Rigidbody");
        r.add<Collider>("Collider");
        r.add<BoxCollider>("BoxCollider");
        r.add<SphereCollider>("SphereCollider");
        r.add<CapsuleCollider>("CapsuleCollider");
        r.add<MeshCollider>("MeshCollider");
        r.add<WheelCollider>("WheelCollider");
    });
}

}  // namespace engine
