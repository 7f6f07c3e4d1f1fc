#pragma once
// Waits for the level's environment scene, makes it the active scene and has the level place the vehicle;
// then removes itself, so that this happens once.

#include <string>

#include "engine/object/Behaviour.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeRegistry.h"

namespace game {

class SetActiveScene : public engine::Behaviour {
public:
    std::string sceneName;
    engine::Ref<engine::GameObject> objectToEnable;
    bool isSetted = false;

    static void reflect(engine::TypeBuilder<SetActiveScene>& b);

protected:
    void onEnable() override;
    void update() override;
};

}  // namespace game
