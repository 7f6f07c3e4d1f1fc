#pragma once
// The description of one level, on the root of each level template: it loads the level's environment
// scene and, once that scene is ready, places the vehicle and points input and camera at it.

#include <string>

#include "engine/object/Behaviour.h"
#include "engine/object/Transform.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/render/Camera.h"

namespace game {

enum class LevelType { Stunt = 0, Soccer = 1, Bowling = 2 };

class LevelInfo : public engine::Behaviour {
public:
    bool doesDependOnCutScene = false;
    engine::Ref<engine::Camera> cutSceneCamera;  // its object is the opening cut scene
    LevelType levelType = LevelType::Stunt;
    engine::Ref<engine::Transform> vehiclePos;  // start point, and the first reset point
    int enemiesToKill = 0;
    int levelReward = 0;
    engine::Ref<engine::Transform> checkPoints;  // child k's first child is checkpoint k's pose
    std::string EnvironmentToLoad;

    static void reflect(engine::TypeBuilder<LevelInfo>& b);

    // Called once per run, when the environment scene is loaded and active.
    void OnInitialized();

protected:
    void awake() override;
};

}  // namespace game
