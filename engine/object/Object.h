#pragma once
// Base of everything a handle can point at: scene objects, components and shared assets.

#include <memory>
#include <string>

#include "engine/object/Ref.h"

namespace engine {

class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    [[nodiscard]] const std::shared_ptr<ObjectLife>& lifeToken() const noexcept { return life_; }

private:
    std::shared_ptr<ObjectLife> life_ = std::make_shared<ObjectLife>();
};

// A shared, named piece of content (event channel, template, sprite, clip, material) loaded by name.
class Asset : public Object {
public:
    [[nodiscard]] const std::string& assetName() const noexcept { return assetName_; }
    void setAssetName(std::string name) { assetName_ = std::move(name); }

private:
    std::string assetName_;
};

}  // namespace engine
