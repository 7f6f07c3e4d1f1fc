/*
 * Starts a routine that waits and then asks the scene manager for the scene. loadScene only queues
 * the request, so the scene opens at an end of frame.
 */
#include "engine/scene/SceneLoadOnStart.h"

#include "engine/frame/Engine.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/scene/SceneManager.h"

namespace engine {

void SceneLoadOnStart::reflect(TypeBuilder<SceneLoadOnStart>& b) {
    b.field("sceneName", &SceneLoadOnStart::sceneName).field("delay", &SceneLoadOnStart::delay);
}

void SceneLoadOnStart::start() { startRoutine(loadAfterDelay()); }

Routine<> SceneLoadOnStart::loadAfterDelay() {
    // Zero or a negative delay skips the wait.
    if (delay > 0) co_await WaitForSeconds(delay);
    Engine::current().scenes().loadScene(sceneName);
}

}  // namespace engine
