// The drawn frame: one whole engine frame with the desktop front-end (behaviours, physics, drawing every
// camera, the UI, the swap) at 1280 x 720 under Mesa's software renderer as on a small machine (two
// rasteriser threads, the process on three cores), in a virtual display this benchmark starts when there
// is none. The busiest level of the content at each quality level, and a stress course ten times as busy,
// drawn instanced and one draw per object.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/desktop/DesktopFrontEnd.h"
#include "app/desktop/Gl.h"
#include "app/desktop/SurfaceTextures.h"
#include "app/desktop/Window.h"
#include "app/game/GameTypes.h"
#include "data/PlayerPrefsHandler.h"
#include "engine/base/Application.h"
#include "engine/base/Log.h"
#include "engine/content/ContentDocument.h"
#include "engine/formats/Json.h"
#include "engine/frame/Engine.h"
#include "engine/scene/SceneManager.h"
#include "engine/storage/PlayerPrefs.h"

extern char** environ;

namespace {

// Xvfb for the whole run, on a display number it picks (-displayfd), when there is no display.
class BenchDisplay {
public:
    BenchDisplay() {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);  // the figures are for the software renderer
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        // A small machine: two rasteriser threads, and three cores for the whole process (the first three
        // it may use; fewer if it was given fewer).
        setenv("LP_NUM_THREADS", "2", 0);
        cpu_set_t allowed;
        if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 3) {
            cpu_set_t three;
            CPU_ZERO(&three);
            for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 3; ++cpu) {
                if (CPU_ISSET(cpu, &allowed)) CPU_SET(cpu, &three), ++taken;
            }
            sched_setaffinity(0, sizeof three, &three);
        }
        const char* current = std::getenv("DISPLAY");
        if (current && *current) return;
        int fds[2];
        if (pipe(fds) != 0) return;
        fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        std::string fd = std::to_string(fds[1]);
        char* args[] = {
            const_cast<char*>("Xvfb"),      const_cast<char*>("-displayfd"), fd.data(),
            const_cast<char*>("-screen"),   const_cast<char*>("0"),          const_cast<char*>("1920x1080x24"),
            const_cast<char*>("-nolisten"), const_cast<char*>("tcp"),        nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const bool started = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, args, environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (started && poll(&p, 1, 15000) > 0) {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (!number.empty()) setenv("DISPLAY", (":" + number).c_str(), 1);
    }
    ~BenchDisplay() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }

private:
    pid_t pid_ = -1;
};

BenchDisplay& display() {
    static BenchDisplay d;
    return d;
}

// A stress course of 1500 meshes: rows of crates, ramps, drums and balls on a checkered ground, with a
// camera looking down the length of it and a few UI labels and bars.
std::filesystem::path writeBusyScene() {
    const auto dir = std::filesystem::temp_directory_path() / "stunts-render-bench";
    std::filesystem::create_directories(dir / "scenes");
    std::filesystem::create_directories(dir / "assets/materials");
    std::ofstream(dir / "assets/materials/Ground.json")
        << R"({ "color": [0.3, 0.6, 0.3], "checkered": true, "secondColor": [0.2, 0.45, 0.2], "tileSize": 4 })";
    std::ofstream out(dir / "scenes/Busy.json");
    out << R"({ "types": ["Camera", "Light", "MeshRenderer", "RectTransform", "Canvas", "Image", "Text"], "objects": [
  { "name": "Main Camera", "tag": "MainCamera", "position": [0, 8, -30], "rotation": [14, 0, 0],
    "components": [ { "type": "Camera" } ] },
  { "name": "Sun", "rotation": [50, 30, 0], "components": [ { "type": "Light" } ] },
  { "name": "Ground", "scale": [600, 1, 600],
    "components": [ { "type": "MeshRenderer", "fields": { "mesh": 4, "material": "Ground" } } ] })";
    const char* colors[] = {"[0.9, 0.2, 0.2]", "[0.9, 0.8, 0.1]", "[0.2, 0.3, 0.9]", "[0.9, 0.9, 0.9]"};
    for (int z = 0; z < 50; ++z) {
        for (int x = -15; x < 15; ++x) {
            const int kind = (x + z + 100) % 4;
            out << ",\n  { \"position\": [" << x * 4 << ", 1, " << z * 6 << "], \"rotation\": [0, "
                << (x * 37 + z * 11) % 360
                << ", 0], \"scale\": [2, 2, 3], \"components\": [ { \"type\": \"MeshRenderer\", \"fields\": { "
                   "\"mesh\": "
                << kind << ", \"color\": " << colors[kind] << " } } ] }";
        }
    }
    out << R"(,
  { "name": "Canvas", "components": [ { "type": "RectTransform" }, { "type": "Canvas" } ], "children": [)";
    for (int i = 0; i < 8; ++i) {
        out << (i ? "," : "") << R"(
    { "components": [ { "type": "RectTransform", "fields": { "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
        "anchoredPosition": [)"
            << 20 + 150 * i << R"(, -20], "sizeDelta": [140, 50] } },
      { "type": "Text", "fields": { "text": "LABEL )"
            << i << R"(", "fontSize": 30 } } ] },
    { "components": [ { "type": "RectTransform", "fields": { "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
        "anchoredPosition": [)"
            << 20 + 150 * i << R"(, 20], "sizeDelta": [140, 30] } },
      { "type": "Image", "fields": { "color": [1, 0, 1], "type": 3, "fillMethod": 0, "fillAmount": 0.6 } } ] })";
    }
    out << "\n  ] }\n] }\n";
    return dir;
}

int meshCount(const nlohmann::json& object) {
    int n = 0;
    for (const auto& c : object.value("components", nlohmann::json::array()))
        n += c.value("type", "") == "MeshRenderer";
    for (const auto& child : object.value("children", nlohmann::json::array())) n += meshCount(child);
    return n;
}

int fileMeshCount(const std::filesystem::path& file, std::string* environment = nullptr) {
    // As the game loads it: a level's course is laid from the pieces in its template.
    game::registerGameTypes();
    std::string error;
    const auto loaded = engine::ContentDocument::read(file, file.filename().string(), error);
    if (!loaded) return 0;
    const nlohmann::json doc = {{"objects", loaded->objects()}};
    int n = 0;
    for (const auto& o : doc.value("objects", nlohmann::json::array())) {
        n += meshCount(o);
        for (const auto& c : o.value("components", nlohmann::json::array())) {
            if (environment && c.value("type", "") == "LevelInfo") {
                *environment = c.value("fields", nlohmann::json::object()).value("EnvironmentToLoad", "");
            }
        }
    }
    return n;
}

// The level whose template and environment scene hold the most meshes.
int busiestLevel(const std::filesystem::path& content, int& meshes) {
    int best = -1;
    meshes = 0;
    for (int level = 0;; ++level) {
        const auto file = content / "templates" / ("Level" + std::to_string(level) + ".json");
        if (!std::filesystem::exists(file)) break;
        std::string environment;
        int n = fileMeshCount(file, &environment);
        if (!environment.empty()) n += fileMeshCount(content / "scenes" / (environment + ".json"));
        if (n > meshes) {
            meshes = n;
            best = level;
        }
    }
    return best;
}

struct Run {
    std::unique_ptr<app::desktop::Window> window;
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<app::desktop::DesktopFrontEnd> frontEnd;
};

// The window, the engine and the front-end, or an error for SkipWithError.
std::string start(Run& run, const std::filesystem::path& content, bool instancing, int quality) {
    display();
    engine::Log::setConsole(false);
    game::registerGameTypes();
    app::desktop::WindowSettings settings;
    settings.vsync = false;
    try {
        run.window = std::make_unique<app::desktop::Window>(settings);
    } catch (const std::exception& e) {
        return e.what();
    }
    engine::EngineOptions engineOptions;
    engineOptions.contentDir = content;
    run.engine = std::make_unique<engine::Engine>(engineOptions);
    app::desktop::DesktopOptions options;
    options.instancing = instancing;
    options.quality = quality;
    run.frontEnd = std::make_unique<app::desktop::DesktopFrontEnd>(*run.window, *run.engine, options);
    // The front-end draws at the application's quality level (what the settings store), as the game does.
    run.engine->application().setQualityLevel(quality);
    return {};
}

void measure(benchmark::State& state, Run& run) {
    for (auto _ : state) {
        run.engine->frame(1.0f / 60.0f);
        glFinish();
    }
    const auto& last = run.frontEnd->lastFrame();
    state.counters["meshes"] = last.scene.meshes;
    state.counters["draws"] = last.scene.drawCalls + last.ui.drawCalls;
    run.frontEnd.reset();
    run.engine.reset();
    engine::Log::setConsole(true);
}

// The level as the menus start it, with the car at the start line and the camera behind it.
void busiestLevelFrame(benchmark::State& state) {
    const std::filesystem::path content = STUNTS_CONTENT_DIR;
    int meshes = 0;
    const int level = busiestLevel(content, meshes);
    if (level < 0) return state.SkipWithError("no level templates in the content");
    Run run;
    if (auto error = start(run, content, true, int(state.range(0))); !error.empty())
        return state.SkipWithError(error.c_str());
    engine::PlayerPrefs::setInt(game::PlayerPrefsHandler::currentLevelString, level);
    game::PlayerPrefsHandler::CurrentVehicle(0);
    engine::SceneManager& scenes = run.engine->scenes();
    if (!scenes.openScene(scenes.buildList().front())) return state.SkipWithError("the launch scene does not load");
    scenes.loadScene("GamePlay");
    // The environment loads in the background and the run starts; shaders compile on the first frames.
    for (int i = 0; i < 180; ++i) run.engine->frame(1.0f / 60.0f);
    state.SetLabel("level " + std::to_string(level) + ", " + std::to_string(meshes) + " meshes in its files");
    measure(state, run);
}

void stressFrame(benchmark::State& state) {
    static const std::filesystem::path content = writeBusyScene();
    Run run;
    if (auto error = start(run, content, state.range(0) != 0, 1); !error.empty())
        return state.SkipWithError(error.c_str());
    if (!run.engine->scenes().openSceneFile(content / "scenes/Busy.json")) {
        return state.SkipWithError("the stress course does not load");
    }
    for (int i = 0; i < 10; ++i) run.engine->frame(1.0f / 60.0f);
    measure(state, run);
}

// The surface layers the window bakes before its first frame, one after another (0) or side by side (1).
void bakeSurfaceTextures(benchmark::State& state) {
    constexpr int kSize = 512;  // the renderer's
    for (auto _ : state) {
        if (state.range(0) != 0) {
            benchmark::DoNotOptimize(app::desktop::bakeSurfaceLayers(kSize));
        } else {
            for (int layer = 0; layer < app::desktop::kSurfaceLayers; ++layer) {
                benchmark::DoNotOptimize(app::desktop::bakeSurface(engine::SurfacePattern(layer), kSize));
            }
        }
    }
}

}  // namespace

BENCHMARK(bakeSurfaceTextures)
    ->Name("Render/BakeSurfaces512")
    ->ArgName("sideBySide")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(busiestLevelFrame)
    ->Name("Render/BusiestLevel1280x720")
    ->ArgName("quality")
    ->DenseRange(0, 2)
    ->Iterations(240)  // a fixed count: each run loads the level once
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Instanced (1) or one draw per object (0).
BENCHMARK(stressFrame)
    ->Name("Render/StressCourse1280x720")
    ->ArgName("instanced")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(120)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
