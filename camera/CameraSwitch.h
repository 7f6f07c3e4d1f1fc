#pragma once
// Cycles through a list of camera objects: only the current one is active, and a label shows its name.

#include <vector>

#include "engine/object/Behaviour.h"
#include "engine/object/GameObject.h"
#include "engine/object/Ref.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/Text.h"

namespace game {

class CameraSwitch : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::GameObject>> objects;
    engine::Ref<engine::ui::Text> text;
    int m_CurrentActiveObject = 0;

    static void reflect(engine::TypeBuilder<CameraSwitch>& b);

    void NextCamera();  // bound to a UI button

protected:
    void onEnable() override;

private:
    void showName();
};

}  // namespace game
