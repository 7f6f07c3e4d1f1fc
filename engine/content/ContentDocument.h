#pragma once
// A scene or template file, parsed: the behaviour types it uses and its objects, built on request into
// detached objects. See docs/content.md for the format.
//
// Building resolves every name once: all objects and components are made first, then every field is
// loaded (so a reference may point forward in the file), and only a complete build is handed out. The
// first problem ends the build with one message naming file, object path, component and field:
//   content/scenes/GamePlay.json: object 'Canvas/Pause': GameManager.pausePanel: no object at path 'Canvas/Paus'

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/formats/Json.h"
#include "engine/object/GameObject.h"

namespace engine {

// Scene and template files are read with the caps of every other JSON reader.
inline constexpr JsonLimits kContentLimits{};

// Part of a document made in code: a file whose top level holds the key a composer is registered for is
// handed, as parsed, to that composer before its objects are read. It fills in the objects and types and
// takes its key out. `file` is where the document was read from (empty for a text made in code), so a
// composer may find what the key names beside it, and `text` what it was parsed from. False with `error`
// set refuses the document.
using DocumentComposer = std::function<bool(nlohmann::json& document, const std::filesystem::path& file,
                                            std::string_view text, std::string& error)>;

class ContentDocument {
public:
    // Process-wide, as the type registry is; registering a key again replaces its composer.
    static void registerComposer(std::string key, DocumentComposer composer);

    // Reads and parses a file; nullopt with `error` set when it is missing, malformed or of the wrong shape.
    // `displayName` names the file in messages ("content/scenes/menu.json").
    [[nodiscard]] static std::optional<ContentDocument> read(const std::filesystem::path& file, std::string displayName,
                                                             std::string& error);
    [[nodiscard]] static std::optional<ContentDocument> parse(std::string_view text, std::string displayName,
                                                              std::string& error,
                                                              const std::filesystem::path& file = {});

    [[nodiscard]] const std::string& displayName() const noexcept { return displayName_; }
    [[nodiscard]] const nlohmann::json& objects() const noexcept { return objects_; }
    [[nodiscard]] const std::vector<std::string>& types() const noexcept { return types_; }

    // Builds every root object detached, in file order; nothing runs until they are attached to a scene.
    // False with `error` set (and nothing built) on the first problem.
    [[nodiscard]] bool build(std::vector<std::unique_ptr<GameObject>>& roots, std::string& error) const;

private:
    ContentDocument() = default;

    std::string displayName_;
    std::vector<std::string> types_;
    nlohmann::json objects_;
};

// Parsed files kept for the whole process, so that the engines a process makes one after another (the
// tests make hundreds) parse each file once. The file is read every time and its parsed form used again
// only while the text is the same; a failure is not kept.
class ContentCache {
public:
    [[nodiscard]] static std::shared_ptr<const ContentDocument> read(const std::filesystem::path& file,
                                                                     const std::string& displayName,
                                                                     std::string& error);
};

// The name a content file goes by in messages: its path from the content folder's parent
// ("content/scenes/menu.json"), so messages read the same on every machine.
[[nodiscard]] std::string contentDisplayName(const std::filesystem::path& contentDir, std::string_view relative);

}  // namespace engine
