/*
 * Loads a scene in the background while a timer fills the bar and the label. update adds up the
 * time since enabling, and the coroutine started by LoadScene reads that timer each frame, draws
 * it and decides when the new scene may activate. TapToContinue just sets a flag that the running
 * coroutine picks up on a later frame. Failures end in fail, which logs them and replaces the
 * label.
 */
#include "menus/SceneLoader.h"

#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/frame/Time.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/scene/SceneManager.h"

namespace game {

void SceneLoader::reflect(engine::TypeBuilder<SceneLoader>& b) {
    using S = SceneLoader;
    // LoadScene is overloaded, so each binding needs a cast to pick one; the version taking a name
    // is bound as LoadSceneNamed.
    b.field("sceneName_s", &S::sceneName_s)
        .field("loadingBar_I", &S::loadingBar_I)
        .field("loadingValue_T", &S::loadingValue_T)
        .field("executeInStart", &S::executeInStart)
        .field("autoLoadNextSceneOnComplete", &S::autoLoadNextSceneOnComplete)
        .field("waitTimeToLoad", &S::waitTimeToLoad)
        .op("LoadScene", static_cast<void (S::*)()>(&S::LoadScene))
        .op("LoadSceneNamed", static_cast<void (S::*)(const std::string&)>(&S::LoadScene))
        .op("TapToContinue", &S::TapToContinue);
}

std::string SceneLoader::labelFor(float fraction) {
    // Truncated toward zero: 2.49 s of 5 reads 49.
    const int percent = static_cast<int>(fraction * 100.0f);
    return "LOADING...     " + std::to_string(percent) + "%";
}

// The wait counts from enabling, not from LoadScene: with a wait of 5 s, a load begun 3 s after
// enabling has 2 s left.
void SceneLoader::onEnable() { sceneLoaderEnabledTime = 0; }

void SceneLoader::start() {
    if (executeInStart) LoadScene();
}

void SceneLoader::update() { sceneLoaderEnabledTime += engine::Time::deltaTime(); }

void SceneLoader::LoadScene() { startRoutine(LoadSceneCoroutine()); }

void SceneLoader::LoadScene(const std::string& sceneName) {
    sceneName_s = sceneName;
    LoadScene();
}

void SceneLoader::TapToContinue() { autoLoadNextSceneOnComplete = true; }

void SceneLoader::fail(const std::string& why) {
    // Said on the screen as well as in the log: the loading screen cannot go anywhere.
    engine::Log::error("SceneLoader on '" + gameObject().name() + "': " + why);
    if (loadingValue_T) loadingValue_T->setText("CANNOT LOAD \"" + sceneName_s + "\"");
}

void SceneLoader::showProgress() {
    // A wait of zero or less counts as full at once, which also avoids dividing by zero.
    const float fraction = waitTimeToLoad > 0 ? sceneLoaderEnabledTime / waitTimeToLoad : 1.0f;
    if (loadingValue_T) loadingValue_T->setText(labelFor(fraction));
    // No null check: the coroutine ends before its first call here when the bar is unset.
    loadingBar_I->fillAmount = fraction;
}

engine::Routine<> SceneLoader::LoadSceneCoroutine() {
    co_await engine::NextFrame();
    if (!loadingBar_I) {
        fail("no loading bar (loadingBar_I) is set");
        co_return;
    }
    if (sceneName_s.empty()) {
        fail("no scene to load (sceneName_s is empty)");
        co_return;
    }
    std::shared_ptr<engine::AsyncOperation> op = engine::Engine::current().scenes().loadSceneAsync(sceneName_s);
    if (!op) {
        fail("the scene \"" + sceneName_s + "\" is not in the build and has no file");
        co_return;
    }
    // Held back from the start, so a quickly loaded scene cannot take over before the wait is
    // over.
    op->allowSceneActivation = false;
    loading_ = true;
    while (!op->isDone()) {
        if (sceneLoaderEnabledTime > waitTimeToLoad) {
            // The wait is over: the label shows the whole of it (it would otherwise stop at the last
            // truncated value, 99%).
            sceneLoaderEnabledTime = waitTimeToLoad;
        }
        showProgress();
        // All three must hold: the load is far enough, continuing is allowed and the wait has
        // passed. The clamp above sets the time equal to the wait, hence >= and not >.
        if (op->progress() >= 0.9f && autoLoadNextSceneOnComplete && sceneLoaderEnabledTime >= waitTimeToLoad)
            op->allowSceneActivation = true;
        co_await engine::NextFrame();
    }
    loading_ = false;
    if (op->failed()) fail("the scene \"" + sceneName_s + "\" could not be built");
}

}  // namespace game
