#include "engine/object/Component.h"

#include "engine/frame/Engine.h"
#include "engine/frame/Lifecycle.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeRegistry.h"

namespace engine {

void throwDeadReference(const char* typeName) {
    throw DeadReferenceError(std::string("use of a destroyed or unset reference to ") + typeName);
}

Transform& Component::transform() const noexcept { return owner_->transform(); }

const std::string& Component::tag() const noexcept { return owner_->tag(); }

bool Component::compareTag(std::string_view tag) const noexcept { return owner_->compareTag(tag); }

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    Engine::current().lifecycle().setEnabled(*this, enabled);
}

std::string Component::typeName() const {
    if (type_) return type_->name;
    return typeid(*this).name();
}

}  // namespace engine
