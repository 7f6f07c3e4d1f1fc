#pragma once
// The loading screen: loads a scene in the background behind a bar and a percentage that fill over
// waitTimeToLoad seconds, and lets the new scene take over once the wait is over and the switch is allowed
// (by autoLoadNextSceneOnComplete or TapToContinue).

#include <memory>
#include <string>

#include "engine/object/Behaviour.h"
#include "engine/object/Ref.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace engine {
class AsyncOperation;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace game {

class SceneLoader : public engine::Behaviour {
public:
    std::string sceneName_s;
    engine::Ref<engine::ui::Image> loadingBar_I;   // required
    engine::Ref<engine::ui::Text> loadingValue_T;  // may be empty
    bool executeInStart = false;
    bool autoLoadNextSceneOnComplete = false;
    float waitTimeToLoad = 5;
    float sceneLoaderEnabledTime = 0;

    static void reflect(engine::TypeBuilder<SceneLoader>& b);

    void LoadScene();
    void LoadScene(const std::string& sceneName);
    void TapToContinue();

    // The label's text for an elapsed fraction: "LOADING...     49%".
    [[nodiscard]] static std::string labelFor(float fraction);
    [[nodiscard]] bool isLoading() const noexcept { return loading_; }

protected:
    void onEnable() override;
    void start() override;
    void update() override;

private:
    engine::Routine<> LoadSceneCoroutine();
    void showProgress();
    void fail(const std::string& why);

    bool loading_ = false;
};

}  // namespace game
