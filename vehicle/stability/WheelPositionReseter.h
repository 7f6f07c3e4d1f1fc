#pragma once
// On a wheel model: fits its wheel collider to the model every frame (position, rotation, radius from the
// model's meshes), logging what makes the fit doubtful. The collider must not be an ancestor of the model,
// or moving it would drag the model along.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Log.h"
#include "engine/object/Behaviour.h"
#include "engine/object/Ref.h"
#include "engine/physics/WheelCollider.h"
#include "engine/reflect/TypeRegistry.h"

namespace engine {
class MeshRenderer;
}

namespace game {

class WheelPositionReseter : public engine::Behaviour {
public:
    // Half-height and half-depth of a round wheel agree within this.
    static constexpr float kRoundnessTolerance = 0.01f;

    engine::Ref<engine::WheelCollider> wheelCollider;

    static void reflect(engine::TypeBuilder<WheelPositionReseter>& b);

protected:
    void update() override;

private:
    void fitRadius(engine::Transform& model);
    // The meshes under the model, collected again only when the object tree has changed.
    const std::vector<engine::MeshRenderer*>& meshes();
    // Logs `name` + `text` when `condition` starts to hold; `raised` remembers it until it stops.
    static void warnOnce(bool& raised, bool condition, engine::LogLevel level, const std::string& name,
                         std::string_view text);

    std::vector<engine::MeshRenderer*> meshes_;
    std::uint64_t meshesAt_ = 0;  // the tree's version `meshes_` was collected at
    bool missingCollider_ = false;
    bool noMeshes_ = false;
    bool notRound_ = false;
};

}  // namespace game
