#pragma once
// A template: one object with its children and components, kept as a parsed file and spawned as often as
// needed. Templates are assets of kind "Template" loaded from content/templates/NAME.json.

#include <memory>
#include <string>
#include <string_view>

#include "engine/math/Math.h"
#include "engine/object/Object.h"

namespace engine {

class ContentDocument;
class GameObject;
class Transform;

class Template : public Asset {
public:
    static constexpr const char* assetKind = "Template";

    // Checks the document: exactly one object, and a trial build so that a bad field fails at load time
    // rather than at the first spawn. nullptr with `error` set otherwise.
    [[nodiscard]] static std::shared_ptr<Template> fromDocument(ContentDocument document, std::string& error);
    // The asset loader: content/templates/NAME.json. nullptr when there is no such file, or (logged with
    // its reason) when the file is broken.
    [[nodiscard]] static std::shared_ptr<Asset> load(std::string_view name);

    [[nodiscard]] const ContentDocument& document() const noexcept { return *document_; }
    [[nodiscard]] const std::string& rootName() const noexcept { return rootName_; }

    // A fresh detached copy of the object, or nullptr (logged) when the build fails.
    [[nodiscard]] std::unique_ptr<GameObject> build() const;

private:
    explicit Template(ContentDocument document);

    // Held apart so that the parsed file (and the JSON library) stays out of this header.
    std::shared_ptr<const ContentDocument> document_;
    std::string rootName_;
};

// Spawns a copy under `parent` (or as a root of the active scene). In an active parent its creation and
// enabled callbacks run inside this call. The copy is named "NAME(Clone)"; nullptr when the build fails.
GameObject* instantiate(const Template& source, Transform* parent = nullptr);
// The same at a world position and rotation.
GameObject* instantiate(const Template& source, const Vec3& position, const Quat& rotation,
                        Transform* parent = nullptr);
// An empty template handle is logged and spawns nothing.
GameObject* instantiate(const std::shared_ptr<Template>& source, Transform* parent = nullptr);
GameObject* instantiate(const std::shared_ptr<Template>& source, const Vec3& position, const Quat& rotation,
                        Transform* parent = nullptr);

}  // namespace engine
