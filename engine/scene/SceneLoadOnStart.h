#pragma once
// Loads a named scene once its object has started, after an optional delay in game time: the launch scene
// uses it to go on to the first playable scene.

#include <string>

#include "engine/object/Behaviour.h"
#include "engine/reflect/TypeRegistry.h"

namespace engine {

class SceneLoadOnStart : public Behaviour {
public:
    std::string sceneName;
    float delay = 0;

    static void reflect(TypeBuilder<SceneLoadOnStart>& b);

protected:
    void start() override;

private:
    Routine<> loadAfterDelay();
};

}  // namespace engine
