#pragma once
// Switches the gameplay promotion panel by the dispatcher's custom-native flag, each time it is enabled.

#include "engine/object/Behaviour.h"
#include "engine/object/Ref.h"

namespace engine {
class GameObject;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace game {

class ShouldGamePlayNativeBeShown : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> customGamePlayNativePanel;

    static void reflect(engine::TypeBuilder<ShouldGamePlayNativeBeShown>& b);

protected:
    void onEnable() override;
};

}  // namespace game
