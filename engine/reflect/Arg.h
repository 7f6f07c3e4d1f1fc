#pragma once
// The argument of an operation called by name: none, int, float, bool, string, an object reference, or a
// record of any other type (damage records and the like).

#include <any>
#include <string>
#include <variant>

#include "engine/object/Ref.h"

namespace engine {

class GameObject;

using Arg = std::variant<std::monostate, int, float, bool, std::string, Ref<GameObject>, std::any>;

enum class ArgKind { None, Int, Float, Bool, String, Object, Record };

[[nodiscard]] const char* argKindName(ArgKind kind);

}  // namespace engine
