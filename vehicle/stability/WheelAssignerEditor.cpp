/*
 * Exposes the four wheel-name prefixes to reflection under the same names as their members, with
 * no start-up or per-frame work.
 */
#include "vehicle/stability/WheelAssignerEditor.h"

#include "engine/reflect/TypeBuilder.h"

namespace game {

void WheelAssignerEditor::reflect(engine::TypeBuilder<WheelAssignerEditor>& b) {
    using C = WheelAssignerEditor;
    b.field("frontLeftPrefix", &C::frontLeftPrefix)
        .field("frontRightPrefix", &C::frontRightPrefix)
        .field("backLeftPrefix", &C::backLeftPrefix)
        .field("backRightPrefix", &C::backRightPrefix);
}

}  // namespace game
