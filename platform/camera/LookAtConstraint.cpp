/*
 * Turns an object toward the weighted mean position of its sources at late update, blending from a
 * remembered rest rotation. The source list is edited by index and read afresh by each late
 * update, while the rest rotation and the holding flag carry over between updates.
 */
#include "platform/camera/LookAtConstraint.h"

#include <stdexcept>

#include "engine/reflect/TypeBuilder.h"

namespace platform {

using engine::Vec3;
namespace math = engine::math;

void ConstraintSource::reflect(engine::TypeBuilder<ConstraintSource>& b) {
    b.field("sourceTransform", &ConstraintSource::sourceTransform).field("weight", &ConstraintSource::weight);
}

void LookAtConstraint::reflect(engine::TypeBuilder<LookAtConstraint>& b) {
    b.field("sources", &LookAtConstraint::sources)
        .field("constraintActive", &LookAtConstraint::constraintActive)
        .field("weight", &LookAtConstraint::weight)
        .field("roll", &LookAtConstraint::roll);
}

int LookAtConstraint::addSource(const ConstraintSource& source) {
    sources.push_back(source);
    return static_cast<int>(sources.size()) - 1;
}

void LookAtConstraint::setSource(int index, const ConstraintSource& source) {
    if (index < 0) throw std::out_of_range("constraint source index out of range");
    if (index >= static_cast<int>(sources.size())) sources.resize(static_cast<size_t>(index) + 1);
    sources[static_cast<size_t>(index)] = source;
}

void LookAtConstraint::removeSource(int index) {
    if (index < 0 || index >= static_cast<int>(sources.size()))
        throw std::out_of_range("constraint source index out of range");
    // Later sources move down by one, so indices that addSource returned for them no longer match.
    sources.erase(sources.begin() + index);
}

ConstraintSource LookAtConstraint::getSource(int index) const {
    if (index < 0 || index >= static_cast<int>(sources.size()))
        throw std::out_of_range("constraint source index out of range");
    return sources[static_cast<size_t>(index)];
}

void LookAtConstraint::lateUpdate() {
    Vec3 centre(0);
    float total = 0;
    for (const ConstraintSource& s : sources) {
        // Sources without a transform or with no positive weight enter neither sum. Weights 1 and
        // 3 at x 0 and 4 sum to 12 over a total of 4, a centre of 3.
        if (s.sourceTransform && s.weight > 0) {
            centre += s.sourceTransform->position() * s.weight;
            total += s.weight;
        }
    }
    if (!constraintActive || total <= 0) {
        holding_ = false;
        return;
    }
    engine::Transform& self = transform();
    // Taken only on the first update in force. Afterwards the rotation is this method's own
    // output, and taking it again would creep toward the target whatever the weight.
    if (!holding_) rest_ = self.rotation();
    holding_ = true;
    const Vec3 direction = centre / total - self.position();
    // At the centre itself there is no direction to face, so the rotation stays as it is.
    if (glm::length(direction) < 1e-5f) return;
    const engine::Quat facing = math::lookRotation(direction) * math::angleAxis(roll, math::kForward);
    self.setRotation(math::slerp(rest_, facing, math::clamp01(weight)));
}

}  // namespace platform
