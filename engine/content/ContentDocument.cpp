#include "engine/content/ContentDocument.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <unordered_map>

#include "engine/base/Files.h"
#include "engine/content/AssetDatabase.h"
#include "engine/content/Template.h"
#include "engine/formats/Json.h"
#include "engine/formats/JsonQuick.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/scene/Scene.h"

namespace engine {
namespace {

using nlohmann::json;

// Resolves paths and assets for the fields of one file, and keeps the first failure with where it happened.
// Where it is (object path, component type, key) is held as views of strings that outlive the check, and
// put into words only when something fails: a scene has thousands of objects and fields, and copying
// every path and "Type.field" for a message that is almost never written was a fifth of building it.
class LoadContext : public FieldContext {
public:
    LoadContext(const std::string& file, const std::vector<std::unique_ptr<GameObject>>& roots)
        : file_(file), roots_(roots) {}

    // `where` and `field` name the place inside the object: "where.field" when both are given.
    void at(std::string_view objectPath, std::string_view where = {}, std::string_view field = {}) {
        objectPath_ = objectPath;
        where_ = where;
        field_ = field;
    }
    void setWhere(std::string_view where) {
        where_ = where;
        field_ = {};
    }

    GameObject* findObject(std::string_view path) override {
        while (!path.empty() && path.front() == '/') path.remove_prefix(1);
        const size_t slash = path.find('/');
        const std::string_view rootName = path.substr(0, slash);
        for (const auto& root : roots_) {
            if (root->name() != rootName) continue;
            if (slash == std::string_view::npos) return root.get();
            if (Transform* t = root->transform().find(path.substr(slash + 1))) return &t->gameObject();
        }
        return nullptr;
    }

    std::shared_ptr<Asset> findAsset(std::string_view kind, std::string_view name) override {
        // A template named by a field is read when it is first spawned (engine/content/Template.h).
        if (kind == Template::assetKind) return Template::named(name);
        return AssetDatabase::current().get(kind, name);
    }

    void fail(std::string message) override {
        if (failed()) return;  // the first problem is the one worth reading
        error_ = file_ + ": ";
        if (!objectPath_.empty()) error_.append("object '").append(objectPath_).append("': ");
        if (!where_.empty()) {
            error_.append(where_);
            if (!field_.empty()) error_.append(".").append(field_);
            error_ += ": ";
        }
        error_ += message;
    }

    [[nodiscard]] bool failed() const noexcept { return !error_.empty(); }
    [[nodiscard]] const std::string& error() const noexcept { return error_; }

private:
    const std::string& file_;
    const std::vector<std::unique_ptr<GameObject>>& roots_;
    std::string_view objectPath_;
    std::string_view where_;
    std::string_view field_;
    std::string error_;
};

struct PendingFields {
    Component* component;
    const TypeInfo* type;
    const json* fields;
    std::string objectPath;
};

class Builder {
public:
    Builder(const ContentDocument& doc, LoadContext& ctx, std::vector<PendingFields>& pending)
        : ctx_(ctx), pending_(pending) {
        // The file's own list, resolved once (the caller checked that each name is a registered type).
        for (const std::string& name : doc.types()) listed_.emplace(name, TypeRegistry::instance().find(name));
    }

    // `index` is the place in the parent's list, to name an object whose own name cannot be read.
    std::unique_ptr<GameObject> makeObject(const json& desc, const std::string& parentPath, size_t index) {
        auto failAtPlace = [&](std::string_view where, std::string message) {
            const std::string place = parentPath.empty() ? "objects[" + std::to_string(index) + "]"
                                                         : parentPath + "/children[" + std::to_string(index) + "]";
            ctx_.at(place, where);
            ctx_.fail(std::move(message));
            return nullptr;
        };
        if (!desc.is_object()) return failAtPlace({}, "expected an object, got " + detail::jsonKind(desc));
        std::string name = "GameObject";
        if (auto it = desc.find("name"); it != desc.end()) {
            if (!it->is_string()) return failAtPlace("name", "expected string, got " + detail::jsonKind(*it));
            name = it->get_ref<const std::string&>();
        }
        const std::string path = parentPath.empty() ? name : parentPath + "/" + name;
        ctx_.at(path);
        auto object = GameObject::createDetached(std::move(name));
        Transform& t = object->transform();
        for (auto it = desc.begin(); it != desc.end(); ++it) {
            const std::string& key = it.key();
            const json& value = it.value();
            ctx_.setWhere(key);
            if (key == "name" || key == "components" || key == "children") continue;
            if (key == "tag") {
                std::string tag;
                if (FieldCodec<std::string>::load(tag, value, ctx_)) object->setTag(std::move(tag));
            } else if (key == "active") {
                bool active = true;
                if (FieldCodec<bool>::load(active, value, ctx_)) object->setActive(active);
            } else if (key == "layer") {
                int layer = 0;
                if (FieldCodec<int>::load(layer, value, ctx_)) object->setLayer(layer);
            } else if (key == "position") {
                Vec3 p{0};
                if (FieldCodec<Vec3>::load(p, value, ctx_)) t.setLocalPosition(p);
            } else if (key == "rotation") {
                Quat q = math::kIdentity;
                if (FieldCodec<Quat>::load(q, value, ctx_)) t.setLocalRotation(q);
            } else if (key == "scale") {
                Vec3 s{1};
                if (FieldCodec<Vec3>::load(s, value, ctx_)) t.setLocalScale(s);
            } else {
                ctx_.setWhere({});
                ctx_.fail("unknown key '" + key + "'");
            }
            if (ctx_.failed()) return nullptr;
        }
        if (!addComponents(*object, desc, path)) return nullptr;
        if (auto it = desc.find("children"); it != desc.end()) {
            if (!it->is_array()) {
                ctx_.at(path, "children");
                ctx_.fail("expected a list, got " + detail::jsonKind(*it));
                return nullptr;
            }
            for (size_t i = 0; i < it->size(); ++i) {
                auto child = makeObject((*it)[i], path, i);
                if (!child) return nullptr;
                Scene::adoptChild(t, std::move(child));
            }
        }
        return object;
    }

private:
    bool addComponents(GameObject& object, const json& desc, const std::string& path) {
        auto it = desc.find("components");
        if (it == desc.end()) return true;
        ctx_.at(path, "components");
        if (!it->is_array()) return ctx_.fail("expected a list, got " + detail::jsonKind(*it)), false;
        for (const auto& entry : *it) {
            ctx_.at(path);
            if (!entry.is_object())
                return ctx_.fail("a component should be an object, got " + detail::jsonKind(entry)), false;
            auto type = entry.find("type");
            if (type == entry.end() || !type->is_string()) return ctx_.fail("a component needs a \"type\" name"), false;
            const std::string& typeName = type->get_ref<const std::string&>();
            const TypeInfo* info = resolveType(typeName);
            if (!info) return false;
            auto owned = TypeRegistry::instance().create(*info);
            Component& c = object.addComponent(std::move(owned));
            const json* fields = nullptr;
            for (auto field = entry.begin(); field != entry.end(); ++field) {
                const std::string& key = field.key();
                const json& value = field.value();
                if (key == "type") continue;
                ctx_.at(path, typeName, key);
                if (key == "enabled") {
                    bool enabled = true;
                    if (!FieldCodec<bool>::load(enabled, value, ctx_)) return false;
                    c.setEnabled(enabled);
                } else if (key == "fields") {
                    if (!value.is_object())
                        return ctx_.fail("expected an object of fields, got " + detail::jsonKind(value)), false;
                    fields = &value;
                } else {
                    ctx_.at(path, typeName);
                    return ctx_.fail("unknown key '" + key + "'"), false;
                }
            }
            if (fields) pending_.push_back({&c, info, fields, path});
        }
        return true;
    }

    const TypeInfo* resolveType(const std::string& name) {
        if (name == "Transform") return ctx_.fail("the Transform is written as position, rotation and scale"), nullptr;
        const auto listed = listed_.find(name);
        if (listed == listed_.end()) {
            return ctx_.fail("component type '" + name + "' is not listed in \"types\""), nullptr;
        }
        const TypeInfo* info = listed->second;
        if (!info) return ctx_.fail("unknown component type '" + name + "'"), nullptr;
        if (!info->create) return ctx_.fail("'" + name + "' is not a component type content can create"), nullptr;
        return info;
    }

    LoadContext& ctx_;
    std::vector<PendingFields>& pending_;
    std::unordered_map<std::string_view, const TypeInfo*> listed_;
};

bool loadComponentFields(const PendingFields& p, LoadContext& ctx) {
    const std::string& typeName = p.type->name;
    for (auto it = p.fields->begin(); it != p.fields->end(); ++it) {
        const std::string& name = it.key();
        ctx.at(p.objectPath, typeName, name);
        const FieldInfo* field = p.type->findField(name);
        if (!field) return ctx.fail("unknown field"), false;
        try {
            field->load(static_cast<Object*>(p.component), it.value(), ctx);
        } catch (const std::exception& e) {
            ctx.fail(e.what());
        }
        if (ctx.failed()) return false;
    }
    return true;
}

// nlohmann's messages start with "[json.exception.parse_error.101] "; the rest is what a reader needs.
std::string plainJsonError(const std::string& what) {
    const size_t close = what.find("] ");
    return what.rfind("[json.", 0) == 0 && close != std::string::npos ? what.substr(close + 2) : what;
}

}  // namespace

namespace {
// The whole file; false with `error` set when it is not a regular file, over the size cap (measured
// before reading, so a huge file costs no memory and no time) or cannot be read.
bool readContentText(const std::filesystem::path& file, const std::string& displayName, std::string& text,
                     std::string& error) {
    FileRead read = readFileBounded(file, kContentLimits.maxBytes, "content file");
    if (!read) {
        // The reader names the full path; content errors name the file as content sees it.
        const std::string full = file.string();
        error = read.error.starts_with(full) ? displayName + read.error.substr(full.size()) : read.error;
        return false;
    }
    text = std::move(read.bytes);
    return true;
}
}  // namespace

std::optional<ContentDocument> ContentDocument::read(const std::filesystem::path& file, std::string displayName,
                                                     std::string& error) {
    std::string text;
    if (!readContentText(file, displayName, text, error)) return std::nullopt;
    return parse(text, std::move(displayName), error, file);
}

namespace {
std::map<std::string, DocumentComposer, std::less<>>& composers() {
    static std::map<std::string, DocumentComposer, std::less<>> registered;
    return registered;
}
}  // namespace

void ContentDocument::registerComposer(std::string key, DocumentComposer composer) {
    composers()[std::move(key)] = std::move(composer);
}

std::optional<ContentDocument> ContentDocument::parse(std::string_view text, std::string displayName,
                                                      std::string& error, const std::filesystem::path& source) {
    // The same caps as every other JSON reader: the tree is never deeper than maxDepth, so building
    // objects from it recurses at most that far.
    // Content files are plain JSON, read by the quick reader; anything it leaves goes to the full one.
    std::string why;
    std::optional<json> parsed = parseJsonQuick(text, kContentLimits);
    if (!parsed) parsed = parseJsonTree(text, &why, kContentLimits);
    if (!parsed) {
        // A tree over the caps is well-formed, just too big for content.
        const bool overCap = why.starts_with("nesting deeper") || why.starts_with("JSON text of");
        error = displayName + (overCap ? ": " : ": malformed JSON: ") + plainJsonError(why);
        return std::nullopt;
    }
    json& root = *parsed;
    const std::string& file = displayName;
    if (!root.is_object()) {
        error = file + ": expected an object with \"types\" and \"objects\", got " + detail::jsonKind(root);
        return std::nullopt;
    }
    for (const auto& [key, compose] : composers()) {
        if (!root.contains(key)) continue;
        std::string why;
        if (!compose(root, source, text, why)) {
            error = file + ": \"" + key + "\": " + why;
            return std::nullopt;
        }
    }
    ContentDocument doc;
    for (auto& [key, value] : root.items()) {
        if (key == "types") {
            if (!value.is_array()) {
                error = file + ": \"types\" should be a list of type names, got " + detail::jsonKind(value);
                return std::nullopt;
            }
            for (const auto& t : value) {
                if (!t.is_string()) {
                    error = file + ": \"types\" should be a list of type names, got " + detail::jsonKind(t);
                    return std::nullopt;
                }
                doc.types_.push_back(t.get<std::string>());
            }
        } else if (key == "objects") {
            if (!value.is_array()) {
                error = file + ": \"objects\" should be a list, got " + detail::jsonKind(value);
                return std::nullopt;
            }
            doc.objects_ = std::move(value);
        } else {
            error = file + ": unknown key '" + key + "'";
            return std::nullopt;
        }
    }
    if (!doc.objects_.is_array()) {
        error = file + ": no \"objects\" list";
        return std::nullopt;
    }
    doc.displayName_ = std::move(displayName);
    return doc;
}

bool ContentDocument::build(std::vector<std::unique_ptr<GameObject>>& roots, std::string& error) const {
    for (const auto& t : types_) {
        if (!TypeRegistry::instance().find(t)) {
            error = displayName_ + ": unknown type '" + t + "' in \"types\"";
            return false;
        }
    }
    std::vector<std::unique_ptr<GameObject>> built;
    std::vector<PendingFields> pending;
    LoadContext ctx(displayName_, built);
    Builder builder(*this, ctx, pending);
    try {
        // 1. every object and component, so that fields may refer to any of them
        for (size_t i = 0; i < objects_.size(); ++i) {
            auto object = builder.makeObject(objects_[i], {}, i);
            if (!object) {
                error = ctx.error();
                return false;
            }
            built.push_back(std::move(object));
        }
        // 2. the fields, in file order
        for (const auto& p : pending) {
            if (!loadComponentFields(p, ctx)) {
                error = ctx.error();
                return false;
            }
        }
    } catch (const json::exception& e) {
        // A reader that trusted a value's type: still a content error, at the place being read.
        ctx.fail(std::string("a value of the wrong type (") + e.what() + ")");
        error = ctx.error();
        return false;
    }
    for (auto& object : built) roots.push_back(std::move(object));
    return true;
}

std::shared_ptr<const ContentDocument> ContentCache::read(const std::filesystem::path& file,
                                                          const std::string& displayName, std::string& error) {
    struct Entry {
        std::string text;
        std::shared_ptr<const ContentDocument> document;
    };
    // Kept until the process ends: the documents are small next to what a run builds from them.
    static auto* entries = new std::map<std::string, Entry>();
    std::string text;
    if (!readContentText(file, displayName, text, error)) return nullptr;
    // Reading the file is cheap next to parsing it; comparing its text (not its size and time, which a
    // rewrite within one clock tick keeps) means a changed file is never served from the cache.
    const std::string key = file.lexically_normal().string() + '\n' + displayName;
    auto it = entries->find(key);
    if (it != entries->end() && it->second.text == text) return it->second.document;
    auto document = ContentDocument::parse(text, displayName, error, file);
    if (!document) return nullptr;
    auto shared = std::make_shared<const ContentDocument>(std::move(*document));
    (*entries)[key] = Entry{std::move(text), shared};
    return shared;
}

std::string contentDisplayName(const std::filesystem::path& contentDir, std::string_view relative) {
    std::filesystem::path dir = contentDir.lexically_normal();
    if (dir.filename().empty()) dir = dir.parent_path();
    std::filesystem::path shown = dir.filename().empty() ? std::filesystem::path(relative) : dir.filename() / relative;
    return shown.generic_string();
}

}  // namespace engine
