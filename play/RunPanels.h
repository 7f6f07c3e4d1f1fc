#pragma once
// Which of the run's panels shows: the gameplay HUD, the pause panel, the completion and the failure panel;
// and what the HUD's own buttons do (pause and resume, the camera, the video store).

#include "core/SceneInstance.h"
#include "engine/math/Math.h"
#include "engine/object/Behaviour.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeRegistry.h"

namespace game {

class RunPanels : public engine::Behaviour {
public:
    static inline InstanceSlot<RunPanels> instance{};
    [[nodiscard]] static RunPanels* Instance() { return instanceOf(instance); }

    engine::Ref<engine::GameObject> gameplayPanel, pausePanel, missionCompletePanel, missionFailPanel;
    engine::Vec3 velocity{0};  // the vehicle's, saved by Pause

    static void reflect(engine::TypeBuilder<RunPanels>& b);

    void Pause();
    void Resume();
    void ChangeCamera();
    void OpenStore();

    void showGameplay(bool shown);
    void showCompletion();
    void showFailure();
    [[nodiscard]] bool playing() const { return shown(gameplayPanel); }
    [[nodiscard]] bool paused() const { return shown(pausePanel); }
    [[nodiscard]] bool completed() const { return shown(missionCompletePanel); }
    [[nodiscard]] bool failed() const { return shown(missionFailPanel); }

protected:
    void awake() override;

private:
    [[nodiscard]] static bool shown(const engine::Ref<engine::GameObject>& panel) {
        return panel && panel->activeInHierarchy();
    }
};

}  // namespace game
