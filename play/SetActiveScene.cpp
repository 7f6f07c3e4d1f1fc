/*
 * Polls every frame until the scene called sceneName is loaded, then makes it active, starts the
 * level's set-up through GameManager and removes itself.
 */
#include "play/SetActiveScene.h"

#include "core/Required.h"
#include "engine/frame/Engine.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/scene/SceneManager.h"
#include "play/GameManager.h"
#include "play/LevelInfo.h"

namespace game {

void SetActiveScene::reflect(engine::TypeBuilder<SetActiveScene>& b) {
    b.field("sceneName", &SetActiveScene::sceneName)
        .field("objectToEnable", &SetActiveScene::objectToEnable)
        .field("isSetted", &SetActiveScene::isSetted);
}

void SetActiveScene::onEnable() {
    if (objectToEnable) objectToEnable->setActive(true);
}

void SetActiveScene::update() {
    if (isSetted) return;  // removal takes effect at the end of the frame
    engine::SceneManager& scenes = engine::Engine::current().scenes();
    engine::Scene* environment = scenes.getSceneByName(sceneName);
    // A scene can be found before it has finished loading, so both states mean trying again next
    // frame.
    if (!environment || !environment->isLoaded()) return;
    // Comes before OnInitialized, so that the level's set-up runs with the environment already
    // active.
    scenes.setActiveScene(*environment);
    isSetted = true;
    engine::destroy(this);
    required(GameManager::Instance(), "GameManager").levelInfo->OnInitialized();
}

}  // namespace game
