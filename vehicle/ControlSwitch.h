#pragma once
// The player's choice of steering control: left/right buttons or the steering wheel, kept under
// "carcontrol" (0 buttons, 1 wheel).

#include <vector>

#include "data/PlayerPrefsHandler.h"
#include "engine/object/Behaviour.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeRegistry.h"

namespace game {

class controlswitch : public engine::Behaviour {
public:
    static constexpr const char* kKey = PlayerPrefsHandler::carControlKey;

    std::vector<engine::Ref<engine::GameObject>> controlbtn;  // 0 left button, 1 right button, 2 the wheel
    std::vector<engine::Ref<engine::GameObject>> tick;        // 0 buttons option, 1 wheel option

    static void reflect(engine::TypeBuilder<controlswitch>& b);

    void LeftRight();
    void Streeing();

protected:
    void start() override;

private:
    void show(bool wheel);
};

}  // namespace game
