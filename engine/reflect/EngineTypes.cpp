/*
 * Registers the engine's built-in types under the names content uses, along with the loaders for
 * template and material assets. The once flag lets it be called repeatedly and from several
 * threads; if registration throws, the next call tries again.
 */
#include "engine/reflect/EngineTypes.h"

#include <mutex>

#include "engine/content/AssetDatabase.h"
#include "engine/content/Template.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"

namespace engine {

void registerEngineTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        TypeRegistry& r = TypeRegistry::instance();
        r.add<GameObject>("GameObject").op("SetActive", &GameObject::SetActive);
        r.add<Transform>("Transform");
        AssetDatabase::registerKind(Template::assetKind, &Template::load);
        r.add<Camera>("Camera");
        r.add<MeshRenderer>("MeshRenderer");
        r.add<Light>("Light");
        r.add<Material>("Material");
        Material::registerAssetKind();
    });
}

}  // namespace engine
