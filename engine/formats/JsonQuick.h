#pragma once
// A quick reader for the game's own content files, which are most of what a run parses: half the
// instructions of nlohmann's parser (no per-character token buffer, no error bookkeeping; building the
// tree costs the same), giving the very same tree. It takes only plain documents: UTF-8 text, the string escapes but
// surrogate pairs, whole numbers of up to 18 digits, doubles in range, nesting up to 256 deep. Anything else, valid
// JSON or not, gives nullopt, and the caller hands the text to the full parser, which takes the rest and words the
// errors.

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/formats/Json.h"

namespace engine {

[[nodiscard]] std::optional<nlohmann::json> parseJsonQuick(std::string_view text, JsonLimits limits = {});

}  // namespace engine
