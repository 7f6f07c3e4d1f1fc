#pragma once
// Keeps its object turned toward the weighted centre of its sources, after all frame updates. `weight`
// blends from the rotation the object had when the constraint came into force (0) to facing the sources (1).

#include <vector>

#include "engine/math/Math.h"
#include "engine/object/Behaviour.h"
#include "engine/object/Ref.h"
#include "engine/object/Transform.h"

namespace engine {
template <class T>
class TypeBuilder;
}

namespace platform {

struct ConstraintSource {
    engine::Ref<engine::Transform> sourceTransform;
    float weight = 1;
    static void reflect(engine::TypeBuilder<ConstraintSource>& b);
};

class LookAtConstraint : public engine::Behaviour {
public:
    std::vector<ConstraintSource> sources;
    bool constraintActive = true;
    float weight = 1;
    float roll = 0;  // degrees about the look direction

    static void reflect(engine::TypeBuilder<LookAtConstraint>& b);

    int addSource(const ConstraintSource& source);  // its index
    // Sets source `index`, adding empty ones up to it when the list is shorter.
    void setSource(int index, const ConstraintSource& source);
    void removeSource(int index);
    [[nodiscard]] ConstraintSource getSource(int index) const;
    [[nodiscard]] int sourceCount() const noexcept { return static_cast<int>(sources.size()); }

protected:
    void lateUpdate() override;

private:
    bool holding_ = false;  // in force during the last late update
    engine::Quat rest_{1, 0, 0, 0};
};

}  // namespace platform
