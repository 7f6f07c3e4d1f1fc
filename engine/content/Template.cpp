/*
 * Turns JSON files under templates/ into shared templates and spawns copies of them into a scene.
 * Templates come about in two ways: load and fromDocument run a trial build at once, so content
 * errors surface early, while named only checks that the file exists and leaves reading to the
 * first use. After that, document, rootName and build go through read, which fills document_ and
 * rootName_ once or sets broken_. The instantiate overloads meet in spawn, which builds a detached
 * object, renames and poses it, and attaches it last.
 */
#include "engine/content/Template.h"

#include <filesystem>
#include <map>
#include <stdexcept>

#include "engine/base/Log.h"
#include "engine/content/AssetDatabase.h"
#include "engine/content/ContentDocument.h"
#include "engine/frame/Engine.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/FieldValue.h"
#include "engine/scene/SceneManager.h"

namespace engine {
namespace {

// Templates whose trial build is running: one that names itself (a spawner of its own kind) gets the
// template being loaded instead of loading it again forever.
std::map<std::string, std::shared_ptr<Template>, std::less<>>& loadingTemplates() {
    static std::map<std::string, std::shared_ptr<Template>, std::less<>> loading;
    return loading;
}

// One object, whose name (read before the template is ever built) is a text when it is there.
bool holdsOneObject(const ContentDocument& document, std::string& error) {
    // Checked first because objects()[0] below needs a non-empty list; a file with 0 or 2 objects
    // stops here.
    if (document.objects().size() != 1) {
        error = document.displayName() + ": a template holds exactly one object, this one has " +
                std::to_string(document.objects().size());
        return false;
    }
    const auto& root = document.objects()[0];
    if (!root.is_object()) {
        error = document.displayName() + ": object 'objects[0]': expected an object, got " + detail::jsonKind(root);
        return false;
    }
    if (const auto name = root.find("name"); name != root.end() && !name->is_string()) {
        error = document.displayName() + ": object 'objects[0]': name: expected string, got " + detail::jsonKind(*name);
        return false;
    }
    return true;
}

// Safe once holdsOneObject said yes.
std::string rootNameOf(const ContentDocument& document) {
    const auto& root = document.objects()[0];
    const auto name = root.find("name");
    return name != root.end() ? name->get<std::string>() : std::string("GameObject");
}

// The trial resolves types, fields and asset names as a real spawn does, and its objects are
// destroyed on return. document_ must already be set, otherwise document() would go and read the
// file.
bool checkTemplate(const Template& t, std::string& error) {
    if (!holdsOneObject(t.document(), error)) return false;
    std::vector<std::unique_ptr<GameObject>> trial;
    return t.document().build(trial, error);
}

// With the content directory "content", the name "enemies/bat" gives
// content/templates/enemies/bat.json, both as the path and as displayName.
std::filesystem::path templatePath(std::string_view name, std::string& displayName) {
    AssetDatabase& db = AssetDatabase::current();
    const std::string relative = "templates/" + std::string(name) + ".json";
    displayName = contentDisplayName(db.contentDir(), relative);
    return db.contentPath(relative);
}

bool templateFileExists(const std::filesystem::path& file) {
    std::error_code ec;
    return std::filesystem::is_regular_file(file, ec);
}

}  // namespace

std::shared_ptr<Template> Template::fromDocument(ContentDocument document, std::string& error) {
    std::shared_ptr<Template> t(new Template());
    t->document_ = std::make_shared<const ContentDocument>(std::move(document));
    if (!checkTemplate(*t, error)) return nullptr;
    // Only after the check: rootNameOf would throw on a name that is not a string.
    t->rootName_ = rootNameOf(*t->document_);
    return t;
}

std::shared_ptr<Asset> Template::load(std::string_view name) {
    auto& loading = loadingTemplates();
    if (auto it = loading.find(name); it != loading.end()) return it->second;
    std::string shown;
    const auto file = templatePath(name, shown);
    // No file is no template: whoever names it reports that. A broken file is reported here, with its reason.
    if (!templateFileExists(file)) return nullptr;
    std::string error;
    auto document = ContentCache::read(file, shown, error);
    if (!document) {
        Log::error(error);
        return nullptr;
    }
    std::shared_ptr<Template> t(new Template());
    t->document_ = std::move(document);
    t->setAssetName(std::string(name));
    const std::string key(name);
    // Entered before the trial build, whose fields may name this same template:
    // LoadContext::findAsset asks named, which finds this entry.
    loading[key] = t;
    const bool ok = checkTemplate(*t, error);
    // Erased before the result is looked at, so a refused template leaves no entry and a later
    // load tries again.
    loading.erase(key);
    if (!ok) {
        Log::error(error);
        return nullptr;
    }
    t->rootName_ = rootNameOf(*t->document_);
    return t;
}

// Lookup order is the database, then templates in their trial build, then the disk. A non-null
// result promises only that the file exists; its content may still turn out to be broken on first
// use.
std::shared_ptr<Template> Template::named(std::string_view name) {
    AssetDatabase& db = AssetDatabase::current();
    if (auto made = std::dynamic_pointer_cast<Template>(db.find(assetKind, name))) return made;
    if (auto it = loadingTemplates().find(name); it != loadingTemplates().end()) return it->second;
    std::string shown;
    if (!templateFileExists(templatePath(name, shown))) return nullptr;
    std::shared_ptr<Template> t(new Template());
    // read derives the file path from this name, so it has to be set before the template is used.
    t->setAssetName(std::string(name));
    db.add(assetKind, name, t);
    return t;
}

// Succeeds at once when document_ is set. After a failure broken_ makes later calls return false
// with error left untouched, which is how callers tell the first failure from a repeat. Unlike
// load it runs no trial build, so an unknown field shows up only in build.
bool Template::read(std::string& error) const {
    if (document_) return true;
    if (broken_) return false;
    std::string shown;
    const auto file = templatePath(assetName(), shown);
    auto document = ContentCache::read(file, shown, error);
    if (!document || !holdsOneObject(*document, error)) {
        broken_ = true;
        return false;
    }
    document_ = std::move(document);
    rootName_ = rootNameOf(*document_);
    return true;
}

const ContentDocument& Template::document() const {
    // Stands in for a document that could not be read, so callers get a valid reference with zero
    // objects.
    static const std::shared_ptr<const ContentDocument> empty = [] {
        std::string ignored;
        return std::make_shared<const ContentDocument>(*ContentDocument::parse(R"({"objects": []})", "", ignored));
    }();
    std::string error;
    if (!read(error)) {
        if (!error.empty()) Log::error(error);
        return *empty;
    }
    return *document_;
}

// The document itself is not needed here; the call makes read fill rootName_ on first use.
const std::string& Template::rootName() const {
    (void)document();
    return rootName_;
}

std::unique_ptr<GameObject> Template::build() const {
    std::string error;
    if (!read(error)) {
        // Reported with its reason the first time; after that, that it was refused.
        Log::error(!error.empty() ? error : "template '" + assetName() + "' could not be read and spawns nothing");
        return nullptr;
    }
    std::vector<std::unique_ptr<GameObject>> roots;
    if (!document_->build(roots, error) || roots.size() != 1) {
        Log::error(error.empty() ? document_->displayName() + ": a template holds exactly one object" : error);
        return nullptr;
    }
    return std::move(roots.front());
}

namespace {

// A null position or rotation keeps the value from the template's file. Given ones are in world
// space and converted to the parent's space, since the transform stores local values.
GameObject* spawn(const Template& source, Transform* parent, const Vec3* position, const Quat* rotation) {
    auto object = source.build();
    if (!object) return nullptr;
    object->setName(object->name() + "(Clone)");
    Transform& t = object->transform();
    // The pose is set before attaching: creation callbacks run inside the attach and must see it.
    if (position) t.setLocalPosition(parent ? parent->inverseTransformPoint(*position) : *position);
    // With the parent turned 30 degrees about Y and 90 about Y asked for, the local rotation
    // becomes 60.
    if (rotation) t.setLocalRotation(parent ? glm::inverse(parent->rotation()) * *rotation : *rotation);
    Scene* scene = parent ? parent->gameObject().scene() : &Engine::current().scenes().activeScene();
    // Reached only with a parent, as the active scene is taken by reference; the built object is
    // destroyed as the exception leaves.
    if (!scene) throw std::logic_error("instantiate: the parent is not in a scene");
    return &scene->attach(std::move(object), parent);
}

}  // namespace

// No pose is passed, so under a parent the file's position and rotation count as local to it.
GameObject* instantiate(const Template& source, Transform* parent) { return spawn(source, parent, nullptr, nullptr); }

GameObject* instantiate(const Template& source, const Vec3& position, const Quat& rotation, Transform* parent) {
    return spawn(source, parent, &position, &rotation);
}

// An unset template is logged and gives nullptr, the same result as one that fails to build.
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
