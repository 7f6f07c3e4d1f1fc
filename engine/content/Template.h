#pragma once
// A template: one object with its children and components, kept as a parsed file and spawned as often as
// needed. Templates are assets of kind "Template" loaded from content/templates/NAME.json.
//
// Loaded by name (AssetDatabase::get) a template is read and trial-built at once, so a broken file is
// refused there. Named by a field of a file being loaded, it is only looked for: the file must exist, and
// it is read on first use (the first spawn), where a broken one is reported and spawns nothing. A scene
// that names twenty levels so reads only the one that is played. Parsed files are kept for the whole
// process (see ContentCache below), so a second engine does not read them again.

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
    // For a field that names a template: the one already made, or one read on first use; nullptr when
    // there is no such file.
    [[nodiscard]] static std::shared_ptr<Template> named(std::string_view name);

    // Read on first use for a template made by named(); a broken file gives an empty document.
    [[nodiscard]] const ContentDocument& document() const;
    [[nodiscard]] const std::string& rootName() const;

    // A fresh detached copy of the object, or nullptr (logged) when the build fails.
    [[nodiscard]] std::unique_ptr<GameObject> build() const;

private:
    Template() = default;
    bool read(std::string& error) const;

    // Held apart so that the parsed file (and the JSON library) stays out of this header.
    mutable std::shared_ptr<const ContentDocument> document_;
    mutable std::string rootName_;
    mutable bool broken_ = false;  // read on first use and refused: reported once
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
