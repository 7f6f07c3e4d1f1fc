#pragma once
// Runs the game without a window: opens the first scene and steps a fixed number of frames of a fixed
// length, with the log on the console. The same options give the same run.

#include "app/headless/Options.h"

namespace engine {
class Engine;
class Scene;
class SceneManager;
}  // namespace engine

namespace app {
// The first scene of a run: a content scene by name, a .json file by path, else build index 0.
engine::Scene* openFirstScene(engine::SceneManager& scenes, const std::string& scene);

// What every run does with a new engine: the platform, a line saying where progress is kept, and the
// stored quality choice.
void startEngine(engine::Engine& engine, const RunOptions& options);

// 0 after the last frame; 2 when the first scene cannot be loaded (the reason is logged).
[[nodiscard]] int runHeadless(const RunOptions& options);

// The end of a run whose summary is printed: with `options.exitWhenDone` the stored settings are saved
// and closed, the output flushed and the process ends here with `status`, skipping the teardown of every
// object, asset and parsed file (a tenth of a short run) that the operating system does at once.
// Otherwise it returns `status` and the engine is taken down as usual.
int finishRun(const RunOptions& options, engine::Engine& engine, int status);

}  // namespace app
