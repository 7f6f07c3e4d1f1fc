#pragma once
// The opening camera tour of a level: five shots, each a camera with its panel, 1.5 seconds each (the
// last 1 second), then control passes to the player through the game manager's SkipCutScene. Enabling
// the object again starts the tour over from the first shot.

#include <vector>

#include "engine/frame/Routine.h"
#include "engine/object/Behaviour.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeRegistry.h"

namespace game {

class StartingCutScene : public engine::Behaviour {
public:
    static constexpr int kShots = 5;
    std::vector<engine::Ref<engine::GameObject>> StartCutSceneCameras;  // shot k shows camera k
    std::vector<engine::Ref<engine::GameObject>> PanelsStartCutScene;   // and panel k

    static void reflect(engine::TypeBuilder<StartingCutScene>& b);

protected:
    void onEnable() override;

private:
    engine::Routine<> StartCutScene();
    void showOnly(int shot);
    engine::RoutineHandle tour_;
};

}  // namespace game
