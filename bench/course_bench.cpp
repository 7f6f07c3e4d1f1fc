// Laying a long course: the editor rebuilds after every edit and the game builds a course file at load,
// so a 500-piece course (more than any built-in level has) should build well within a frame or two.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/desktop/DesktopFrontEnd.h"
#include "app/desktop/DesktopOptions.h"
#include "app/desktop/Gl.h"
#include "app/desktop/Window.h"
#include "app/game/GameTypes.h"
#include "course/CourseEditor.h"
#include "course/EditorScene.h"
#include "course/EditorScreen.h"
#include "course/EditorSession.h"
#include "engine/base/Application.h"
#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/scene/Find.h"
#include "engine/scene/SceneManager.h"

#include "course/CourseBuilder.h"
#include "course/CourseContent.h"
#include "engine/base/Files.h"
#include "engine/content/ContentDocument.h"
#include "engine/formats/Json.h"

namespace {

course::Course longCourse(int pieces) {
    course::Course c;
    c.name = "Long";
    c.pieces.push_back({course::PieceType::Start});
    for (int i = 1; i + 1 < pieces; ++i) {
        course::Piece p;
        switch (i % 5) {
            case 0: p.type = course::PieceType::Straight, p.length = 30, p.stars = 2, p.item = "nitro"; break;
            case 1: p.type = course::PieceType::Bend, p.angle = i % 2 ? 45 : -45, p.radius = 30, p.item = "star"; break;
            case 2: p.type = course::PieceType::Jump, p.length = 8, p.rise = 1.6, p.gap = 6; break;
            case 3: p.type = course::PieceType::Checkpoint; break;
            default: p.type = course::PieceType::Straight, p.length = 20; break;
        }
        c.pieces.push_back(p);
    }
    course::Piece finish;
    finish.type = course::PieceType::Finish;
    finish.length = 50;
    c.pieces.push_back(finish);
    return c;
}

void buildLongCourse(benchmark::State& state) {
    const course::Course c = longCourse(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(course::buildCourse(c));
    state.counters["pieces"] = static_cast<double>(c.pieces.size());
}
BENCHMARK(buildLongCourse)->Name("Course/build")->Arg(500)->Unit(benchmark::kMillisecond);

// A built-in level as it is loaded: its template and its environment scene read and their course laid from
// the pieces. Two levels in turn, so that each load lays its course afresh as a process's first load does;
// the figure is per level.
void loadBuiltInLevel(benchmark::State& state) {
    course::registerCourseContent();
    const std::filesystem::path content = std::filesystem::path(STUNTS_SOURCE_DIR) / "content";
    int turn = 0;
    for (auto _ : state) {
        const std::string level = std::to_string(18 + (turn++ & 1));
        std::string error;
        auto level_ = engine::ContentDocument::read(content / ("templates/Level" + level + ".json"), "level", error);
        auto scene = engine::ContentDocument::read(content / ("scenes/Env" + level + ".json"), "scene", error);
        if (!level_ || !scene) return state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(scene->objects().size());
    }
}
BENCHMARK(loadBuiltInLevel)->Name("Course/LoadLevel18And19InTurn")->Unit(benchmark::kMillisecond);

// The same files without their courses laid (the documents as they were written before the game laid
// them would cost the parse of the whole): the read and parse of what the files hold themselves.
void readBuiltInLevelFiles(benchmark::State& state) {
    const std::filesystem::path content = std::filesystem::path(STUNTS_SOURCE_DIR) / "content";
    for (auto _ : state) {
        for (const char* file : {"templates/Level19.json", "scenes/Env19.json"}) {
            auto read = engine::readFileBytes(content / file);
            benchmark::DoNotOptimize(engine::parseJsonTree(*read));
        }
    }
}
BENCHMARK(readBuiltInLevelFiles)->Name("Course/ReadLevel19FilesOnly")->Unit(benchmark::kMillisecond);

// The editor in the window with a 200-piece course, on the software renderer with two rasteriser threads
// at quality 1, in the top-down view (arg 0) and the orbit view (1). Needs a display: run under xvfb-run.
void editorView(benchmark::State& state) {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("LP_NUM_THREADS", "2", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return state.SkipWithError("no display: run under xvfb-run");
    engine::Log::setConsole(false);
    game::registerGameTypes();
    app::desktop::WindowSettings settings;
    settings.vsync = false;
    std::unique_ptr<app::desktop::Window> window;
    try {
        window = std::make_unique<app::desktop::Window>(settings);
    } catch (const std::exception& e) {
        return state.SkipWithError(e.what());
    }
    engine::EngineOptions engineOptions;
    engineOptions.contentDir = std::filesystem::path(STUNTS_SOURCE_DIR) / "content";
    auto engine = std::make_unique<engine::Engine>(engineOptions);
    app::desktop::DesktopOptions options;
    options.quality = 1;
    auto frontEnd = std::make_unique<app::desktop::DesktopFrontEnd>(*window, *engine, options);
    engine->application().setQualityLevel(1);
    course::EditorSession::current().editor = std::make_unique<course::CourseEditor>(longCourse(200));
    engine->scenes().provideScene(course::kEditorScene, course::editorSceneDocument());
    if (!engine->scenes().openScene(course::kEditorScene)) return state.SkipWithError("the editor does not open");
    auto* screen = engine::findObjectOfType<course::EditorScreen>();
    if (screen && state.range(0) == 1) screen->ToggleView();
    for (int i = 0; i < 30; ++i) engine->frame(1.0f / 60.0f);  // shaders compile on the first frames
    for (auto _ : state) {
        engine->frame(1.0f / 60.0f);
        glFinish();
    }
    state.counters["meshes"] = frontEnd->lastFrame().scene.meshes;
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    frontEnd.reset();
    engine.reset();
    course::EditorSession::current().editor.reset();
    engine::Log::setConsole(true);
}
BENCHMARK(editorView)
    ->Name("Course/EditorView200Pieces1280x720")
    ->ArgName("orbit")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(240)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
