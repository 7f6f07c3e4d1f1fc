/*
 * Advancing the index sets the active state of every object in the list and then refreshes the
 * label. Enabling only refreshes the label, so the objects' initial active states must already
 * agree with the index.
 */
#include "camera/CameraSwitch.h"

#include "engine/reflect/TypeBuilder.h"

namespace game {

void CameraSwitch::reflect(engine::TypeBuilder<CameraSwitch>& b) {
    b.field("objects", &CameraSwitch::objects)
        .field("text", &CameraSwitch::text)
        .field("m_CurrentActiveObject", &CameraSwitch::m_CurrentActiveObject)
        .op("NextCamera", &CameraSwitch::NextCamera);
}

void CameraSwitch::onEnable() { showName(); }

void CameraSwitch::NextCamera() {
    if (objects.empty()) return;
    const int count = static_cast<int>(objects.size());
    // With three objects, 2 wraps to 0, and a negative index also restarts at 0.
    m_CurrentActiveObject =
        m_CurrentActiveObject + 1 >= count || m_CurrentActiveObject < 0 ? 0 : m_CurrentActiveObject + 1;
    for (int i = 0; i < count; ++i) {
        // An empty reference is skipped but still takes its turn in the cycle.
        if (engine::GameObject* o = objects[i].get()) o->setActive(i == m_CurrentActiveObject);
    }
    showName();
}

void CameraSwitch::showName() {
    engine::ui::Text* label = text.get();
    if (!label || objects.empty()) return;
    const int i = m_CurrentActiveObject;
    if (i < 0 || i >= static_cast<int>(objects.size())) return;
    if (const engine::GameObject* o = objects[i].get()) label->setText(o->name());
}

}  // namespace game
