#include "engine/content/Template.h"

#include <filesystem>
#include <map>
#include <stdexcept>

#include "engine/base/Log.h"
#include "engine/content/AssetDatabase.h"
#include "engine/content/ContentDocument.h"
#include "engine/frame/Engine.h"
#include "engine/object/GameObject.h"
#include "engine/scene/SceneManager.h"

namespace engine {
namespace {

// Templates whose trial build is running: one that names itself (a spawner of its own kind) gets the
// template being loaded instead of loading it again forever.
std::map<std::string, std::shared_ptr<Template>, std::less<>>& loadingTemplates() {
    static std::map<std::string, std::shared_ptr<Template>, std::less<>> loading;
    return loading;
}

bool checkTemplate(const Template& t, std::string& error) {
    if (t.document().objects().size() != 1) {
        error = t.document().displayName() + ": a template holds exactly one object, this one has " +
                std::to_string(t.document().objects().size());
        return false;
    }
    std::vector<std::unique_ptr<GameObject>> trial;
    return t.document().build(trial, error);
}

}  // namespace

Template::Template(ContentDocument document)
    : document_(std::make_shared<const ContentDocument>(std::move(document))) {}

std::shared_ptr<Template> Template::fromDocument(ContentDocument document, std::string& error) {
    std::shared_ptr<Template> t(new Template(std::move(document)));
    if (!checkTemplate(*t, error)) return nullptr;
    t->rootName_ = t->document_->objects()[0].value("name", std::string("GameObject"));
    return t;
}

std::shared_ptr<Asset> Template::load(std::string_view name) {
    auto& loading = loadingTemplates();
    if (auto it = loading.find(name); it != loading.end()) return it->second;
    AssetDatabase& db = AssetDatabase::current();
    const std::string relative = "templates/" + std::string(name) + ".json";
    // No file is no template: whoever names it reports that. A broken file is reported here, with its reason.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(db.contentPath(relative), ec)) return nullptr;
    std::string error;
    auto document = ContentDocument::read(db.contentPath(relative), contentDisplayName(db.contentDir(), relative), error);
    if (!document) {
        Log::error(error);
        return nullptr;
    }
    std::shared_ptr<Template> t(new Template(std::move(*document)));
    t->setAssetName(std::string(name));
    const std::string key(name);
    loading[key] = t;
    const bool ok = checkTemplate(*t, error);
    loading.erase(key);
    if (!ok) {
        Log::error(error);
        return nullptr;
    }
    t->rootName_ = t->document_->objects()[0].value("name", std::string("GameObject"));
    return t;
}

std::unique_ptr<GameObject> Template::build() const {
    std::vector<std::unique_ptr<GameObject>> roots;
    std::string error;
    if (!document_->build(roots, error) || roots.size() != 1) {
        Log::error(error.empty() ? document_->displayName() + ": a template holds exactly one object" : error);
        return nullptr;
    }
    return std::move(roots.front());
}

namespace {

GameObject* spawn(const Template& source, Transform* parent, const Vec3* position, const Quat* rotation) {
    auto object = source.build();
    if (!object) return nullptr;
    object->setName(object->name() + "(Clone)");
    Transform& t = object->transform();
    // The pose is set before attaching: creation callbacks run inside the attach and must see it.
    if (position) t.setLocalPosition(parent ? parent->inverseTransformPoint(*position) : *position);
    if (rotation) t.setLocalRotation(parent ? glm::inverse(parent->rotation()) * *rotation : *rotation);
    Scene* scene = parent ? parent->gameObject().scene() : &Engine::current().scenes().activeScene();
    if (!scene) throw std::logic_error("instantiate: the parent is not in a scene");
    return &scene->attach(std::move(object), parent);
}

}  // namespace

GameObject* instantiate(const Template& source, Transform* parent) { return spawn(source, parent, nullptr, nullptr); }

GameObject* instantiate(const Template& source, const Vec3& position, const Quat& rotation, Transform* parent) {
    return spawn(source, parent, &position, &rotation);
}

GameObject* instantiate(const std::shared_ptr<Template>& source, Transform* parent) {
    if (!source) {
        Log::error("instantiate: the template is not set");
        return nullptr;
    }
    return instantiate(*source, parent);
}

GameObject* instantiate(const std::shared_ptr<Template>& source, const Vec3& position, const Quat& rotation,
                        Transform* parent) {
    if (!source) {
        Log::error("instantiate: the template is not set");
        return nullptr;
    }
    return instantiate(*source, position, rotation, parent);
}

}  // namespace engine
