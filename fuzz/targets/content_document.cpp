// Scene and template files may come from anywhere (a mod, a damaged download): any text must load or
// fail with one message, never crash, throw or recurse away. Accepted documents are built into objects,
// as a scene and as a template, with the game's own types and assets to refer to.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/game/GameTypes.h"
#include "engine/base/Log.h"
#include "engine/content/ContentDocument.h"
#include "engine/content/Template.h"
#include "engine/frame/Engine.h"

namespace {

engine::Engine& fuzzEngine() {
    static engine::Engine* engine = [] {
        engine::Log::setConsole(false);
        game::registerGameTypes();
        engine::EngineOptions options;
        options.contentDir = STUNTS_SOURCE_DIR "/content";
        return new engine::Engine(options);  // lives as long as the process
    }();
    return *engine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzEngine();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto document = engine::ContentDocument::parse(text, "scenes/fuzz.json", error);
    if (!document) {
        if (error.empty()) std::abort();  // every refusal says why
        return 0;
    }
    std::vector<std::unique_ptr<engine::GameObject>> roots;
    error.clear();
    const bool built = document->build(roots, error);
    if (built != error.empty()) std::abort();
    if (!built && !roots.empty()) std::abort();  // a failed build hands out nothing
    if (built && roots.size() != document->objects().size()) std::abort();
    roots.clear();

    error.clear();
    const auto asTemplate = engine::Template::fromDocument(std::move(*document), error);
    if (!asTemplate && error.empty()) std::abort();
    if (asTemplate && !asTemplate->build()) std::abort();  // a template that loaded must build
    return 0;
}
