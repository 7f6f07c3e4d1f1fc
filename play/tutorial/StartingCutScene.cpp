/*
 * Runs the opening tour as a single coroutine that walks two parallel lists, cameras and panels,
 * by one shared index. Each enable stops the routine held in tour_ and starts another; the routine
 * shows a shot, waits, and at the end hands over to the game manager and switches its own object
 * off.
 */
#include "play/tutorial/StartingCutScene.h"

#include <string>

#include "core/Required.h"
#include "engine/base/Log.h"
#include "engine/reflect/TypeBuilder.h"
#include "play/GameManager.h"

namespace game {

namespace {
constexpr float kFirstWait = 0.0001f;
constexpr float kShotSeconds = 1.5f;
constexpr float kLastShotSeconds = 1.0f;

// The index must be 0 or more: only the upper bound and an empty entry are tested here.
void setActive(const std::vector<engine::Ref<engine::GameObject>>& list, int index, bool active) {
    if (index < static_cast<int>(list.size()) && list[index]) list[index]->setActive(active);
}
}  // namespace

void StartingCutScene::reflect(engine::TypeBuilder<StartingCutScene>& b) {
    b.field("StartCutSceneCameras", &StartingCutScene::StartCutSceneCameras)
        .field("PanelsStartCutScene", &StartingCutScene::PanelsStartCutScene);
}

void StartingCutScene::onEnable() {
    tour_.stop();
    tour_ = startRoutine(StartCutScene());
}

void StartingCutScene::showOnly(int shot) {
    // All entries go off first, so the previous shot cannot stay on beside the new one.
    for (const auto* list : {&StartCutSceneCameras, &PanelsStartCutScene}) {
        for (const auto& o : *list) {
            if (o) o->setActive(false);
        }
    }
    setActive(StartCutSceneCameras, shot, true);
    setActive(PanelsStartCutScene, shot, true);
}

engine::Routine<> StartingCutScene::StartCutScene() {
    co_await engine::WaitForSeconds(kFirstWait);
    const int cameras = static_cast<int>(StartCutSceneCameras.size());
    const int panels = static_cast<int>(PanelsStartCutScene.size());
    if (cameras < kShots || panels < kShots) {
        // A short tour still hands over to the player; the shots it lacks are skipped.
        engine::Log::error("StartingCutScene '" + gameObject().name() + "': " + std::to_string(cameras) +
                           " cameras and " + std::to_string(panels) + " panels, the tour needs " +
                           std::to_string(kShots) + " of each");
    }
    for (int k = 0; k < kShots; ++k) {
        // With 3 cameras and 5 panels, shots 0 to 2 play and 3 and 4 pass without a wait; the
        // shorter last wait belongs to index 4 alone.
        if (k >= cameras || k >= panels) continue;
        showOnly(k);
        co_await engine::WaitForSeconds(k == kShots - 1 ? kLastShotSeconds : kShotSeconds);
    }
    required(GameManager::Instance(), "GameManager").SkipCutScene();
    gameObject().setActive(false);
}

}  // namespace game
