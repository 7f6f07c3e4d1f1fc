#pragma once
// The desktop's keys for a level in play: Esc (a pad's Start) pauses and resumes (the pause button's and the
// resume button's operations), C (Y) cycles the gameplay camera (the CAM button's), Return (Back) puts the
// vehicle back on the last checkpoint for a life (the RESET button's). They act only while their button could
// be pressed: Esc while the gameplay or pause panel shows, C while the gameplay panel does, Return while the
// RESET button shows and the player drives.

#include "engine/input/KeyCode.h"
#include "engine/object/Behaviour.h"
#include "engine/reflect/TypeRegistry.h"

namespace game {

class GameplayKeys : public engine::Behaviour {
public:
    engine::KeyCode pauseKey = engine::KeyCode::Escape;
    engine::KeyCode cameraKey = engine::KeyCode::C;
    engine::KeyCode pausePadKey = engine::KeyCode::GamepadStart;  // the same on a gamepad
    engine::KeyCode cameraPadKey = engine::KeyCode::GamepadY;
    engine::KeyCode resetKey = engine::KeyCode::Return;
    engine::KeyCode resetPadKey = engine::KeyCode::GamepadBack;

    static void reflect(engine::TypeBuilder<GameplayKeys>& b);

protected:
    void update() override;
};

}  // namespace game
