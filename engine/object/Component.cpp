/*
 * Answers component queries through the owning game object, which must already be set because
 * owner_ is not checked, and builds readable type names for errors and unregistered types.
 */
#include "engine/object/Component.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "engine/frame/Engine.h"
#include "engine/frame/Lifecycle.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeRegistry.h"

namespace engine {

namespace {
// typeid names are mangled; the readable form names the class the way the code does.
std::string readableTypeName(const char* mangled) {
    int status = 0;
    // The demangled text is allocated with malloc, hence std::free as the deleter; on failure the
    // mangled name is returned.
    std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && readable ? readable.get() : mangled;
}
}  // namespace

void throwDeadReference(const char* typeName) {
    throw DeadReferenceError("use of a destroyed or unset reference to " + readableTypeName(typeName));
}

Transform& Component::transform() const noexcept { return owner_->transform(); }

const std::string& Component::tag() const noexcept { return owner_->tag(); }

bool Component::compareTag(std::string_view tag) const noexcept { return owner_->compareTag(tag); }

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    // enabled_ is not written here: Lifecycle gets the component with its old flag and makes the
    // change.
    Engine::current().lifecycle().setEnabled(*this, enabled);
}

std::string Component::typeName() const {
    if (type_) return type_->name;
    return readableTypeName(typeid(*this).name());
}

}  // namespace engine
