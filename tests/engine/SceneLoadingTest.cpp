// Scene loading: the build list, loads at the end of the frame, background and additive loads, kept objects,
// and the headless runner from the command line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <unistd.h>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/frame/Time.h"
#include "engine/object/Behaviour.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/scene/SceneManager.h"

using namespace engine;

namespace {

// The macro must expand to a string literal, since it is joined to the path by the compiler. The
// same folder serves as the engine's content root in the fixture and as the --content argument in
// the runner tests.
const char* const kFixtures = STUNTS_SOURCE_DIR "/tests/engine/fixtures";

// A global, because the probes are created from scene files and get no reference to the test. The
// tests compare it whole, so the order of its entries counts as much as their presence.
std::vector<std::string> sceneJournal;

// Makes object lifetimes visible: a probe labelled "menu" writes "menu.awake" when it wakes and
// "menu.destroy" when it goes.
class SceneProbe : public Behaviour {
public:
    std::string label;
    // The quoted name is the one scene files must use. The broken content case depends on a
    // misspelt "lable" being refused as an unknown field.
    static void reflect(TypeBuilder<SceneProbe>& b) { b.field("label", &SceneProbe::label); }

protected:
    void awake() override { sceneJournal.push_back(label + ".awake"); }
    void onDestroy() override { sceneJournal.push_back(label + ".destroy"); }
};

class SceneLoadingTest : public ::testing::Test {
protected:
    // Runs before the first fixture object and its engine are built, so the type is known by the
    // time a scene file names it.
    static void SetUpTestSuite() { TypeRegistry::instance().add<SceneProbe>("SceneProbe"); }
    // The journal is cleared a second time after Start is open, so that its own awake entries are
    // not part of what a test compares.
    void SetUp() override {
        sceneJournal.clear();
        Log::setCapture(true);
        Log::clearCaptured();
        // Unlike loadScene, this opens the scene at once: the tests look up Start's objects
        // without running a frame first.
        ASSERT_NE(scenes().openScene("Start"), nullptr);
        sceneJournal.clear();
    }

    SceneManager& scenes() { return engine.scenes(); }
    // Null stands both for a scene that is not open and for a path the scene does not hold.
    GameObject* find(const char* scene, const char* path) {
        Scene* s = scenes().getSceneByName(scene);
        return s ? s->find(path) : nullptr;
    }

    // googletest builds a new fixture object for each test, so open scenes and settings such as
    // the async frame count do not carry over.
    Engine engine{EngineOptions{kFixtures, {}, 1}};
};

}  // namespace

TEST_F(SceneLoadingTest, LoadSceneReplacesTheOpenScenesAtTheEndOfTheFrame) {
    // A Ref turns false once its object is destroyed, so it can be tested after the load, where a
    // plain pointer would dangle.
    Ref<GameObject> loader = find("Start", "Loader");
    ASSERT_TRUE(loader);
    engine.runFrames(3);
    // This only queues the load. The two checks that follow find Start's object alive and no menu
    // scene yet.
    scenes().loadScene("menu");
    EXPECT_TRUE(loader) << "nothing changes before the end of the frame";
    EXPECT_EQ(scenes().getSceneByName("menu"), nullptr);

    engine.frame(1.0f / 60);
    EXPECT_FALSE(loader);
    // The old scene's objects are destroyed before any object of the new one wakes.
    EXPECT_EQ(sceneJournal, (std::vector<std::string>{"start.destroy", "menu.awake"}));
    EXPECT_EQ(scenes().sceneCount(), 1);
    EXPECT_EQ(scenes().activeScene().name(), "menu");
    EXPECT_EQ(scenes().activeScene().buildIndex(), 1);
    EXPECT_TRUE(Log::contains("scene loaded: menu"));
    // The load comes at the end of the frame, after time has moved on, so the level's clock reads
    // 0 here. The next frame of 0.25 s is the first one it counts.
    EXPECT_FLOAT_EQ(Time::timeSinceLevelLoad(), 0);
    engine.frame(0.25f);
    EXPECT_FLOAT_EQ(Time::timeSinceLevelLoad(), 0.25f);
}

// Two loads in a row, so the object has to outlive more than the load right after it was marked.
// It belongs to the kept scene, not to whichever scene is active.
TEST_F(SceneLoadingTest, KeptObjectsSurviveLoads) {
    GameObject* kept = GameObject::create("Music");
    dontDestroyOnLoad(*kept);
    Ref<GameObject> handle = kept;
    scenes().loadScene("GamePlay");
    engine.frame(1.0f / 60);
    scenes().loadScene("menu");
    engine.frame(1.0f / 60);
    EXPECT_TRUE(handle);
    EXPECT_EQ(handle->scene(), &scenes().keptScene());
    EXPECT_EQ(scenes().activeScene().name(), "menu");
}

TEST_F(SceneLoadingTest, LoadsByBuildIndexAndEnvironmentsByName) {
    // A scene's index is its place in this list: Start is 0, menu 1 and GamePlay 2, so
    // loadScene(2) opens GamePlay.
    EXPECT_EQ(scenes().buildList(), (std::vector<std::string>{"Start", "menu", "GamePlay"}));
    scenes().loadScene(2);
    engine.frame(1.0f / 60);
    EXPECT_EQ(scenes().activeScene().name(), "GamePlay");
    EXPECT_EQ(scenes().activeScene().buildIndex(), 2);
    // Not in the build list, found under scenes/ by name.
    scenes().loadScene("Desert");
    engine.frame(1.0f / 60);
    EXPECT_EQ(scenes().activeScene().name(), "Desert");
    // Scenes outside the build list report -1 as their index.
    EXPECT_EQ(scenes().activeScene().buildIndex(), -1);
}

// The cases run one after another on the same open Start scene, so a case that changed anything
// would also upset the checks of the cases after it.
TEST_F(SceneLoadingTest, UnknownOrBrokenScenesAreLoggedAndChangeNothing) {
    struct Case {
        const char* what;
        // The manager is passed in, so the lambdas capture nothing and the table does not depend
        // on the fixture.
        std::function<void(SceneManager&)> load;
        const char* error;
    };
    const Case cases[] = {
        {"unknown name", [](SceneManager& s) { s.loadScene("Nowhere"); },
         "Scene 'Nowhere' couldn't be loaded: it is not in the build list (fixtures/build.json) and there is no "
         "fixtures/scenes/Nowhere.json"},
        {"index out of range", [](SceneManager& s) { s.loadScene(3); },
         "Scene with build index 3 couldn't be loaded: the build list has 3 scenes"},
        {"unknown name, background", [](SceneManager& s) { EXPECT_EQ(s.loadSceneAsync("Nowhere"), nullptr); },
         "Scene 'Nowhere' couldn't be loaded"},
        {"broken content", [](SceneManager& s) { s.loadScene("Broken"); },
         "fixtures/scenes/Broken.json: object 'Canvas/Pause': SceneProbe.lable: unknown field"},
    };
    Ref<GameObject> loader = find("Start", "Loader");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Needed for each case: the text expected for the background load is also the beginning of
        // the first case's message, so an old line could satisfy it.
        Log::clearCaptured();
        c.load(scenes());
        // Queued loads are only carried out at the end of a frame. By checking after it, the test
        // catches errors raised at the call and those raised while loading.
        engine.frame(1.0f / 60);
        EXPECT_TRUE(Log::contains(c.error, LogLevel::Error));
        EXPECT_TRUE(loader);
        EXPECT_EQ(scenes().sceneCount(), 1);
        EXPECT_EQ(scenes().activeScene().name(), "Start");
    }
    // Covers both directions: no object of Broken woke before the bad field was met, and Start's
    // probe was not destroyed to make room.
    EXPECT_TRUE(sceneJournal.empty()) << "nothing of a failed file ran";
}

TEST_F(SceneLoadingTest, BackgroundLoadHoldsAtNinetyUntilActivationIsAllowed) {
    scenes().setAsyncLoadFrames(3);
    auto op = scenes().loadSceneAsync("GamePlay");
    ASSERT_NE(op, nullptr);
    // Has to be set before the frames run, or the scene would open as soon as its loading frames
    // are over.
    op->allowSceneActivation = false;
    int completed = 0;
    op->onCompleted([&](AsyncOperation&) { ++completed; });

    std::vector<float> progress;
    for (int i = 0; i < 6; ++i) {
        engine.frame(1.0f / 60);
        progress.push_back(op->progress());
    }
    // Loading covers the range up to 0.9 in equal steps: with 3 frames the first gives 0.9 / 3 =
    // 0.3 and the second 0.6. Frames three to six all report 0.9, because activation is held back.
    EXPECT_NEAR(progress[0], 0.3f, 1e-6);
    EXPECT_NEAR(progress[1], 0.6f, 1e-6);
    for (size_t i = 2; i < progress.size(); ++i) EXPECT_EQ(progress[i], 0.9f);
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(scenes().getSceneByName("GamePlay"), nullptr);
    EXPECT_TRUE(find("Start", "Loader"));

    // Setting the flag is followed by a frame, since that is where the held scene opens and
    // replaces Start.
    op->allowSceneActivation = true;
    engine.frame(1.0f / 60);
    EXPECT_TRUE(op->isDone());
    EXPECT_FALSE(op->failed());
    EXPECT_EQ(op->progress(), 1.0f);
    // Exactly one call, although the operation sat ready for several frames.
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(scenes().activeScene().name(), "GamePlay");
    EXPECT_EQ(scenes().getSceneByName("Start"), nullptr);
    int late = 0;
    op->onCompleted([&](AsyncOperation&) { ++late; });
    EXPECT_EQ(late, 1) << "a callback added when done runs at once";
}

TEST_F(SceneLoadingTest, AdditiveLoadJoinsTheOpenScenes) {
    // Kept as a reference and compared by address later, so the Scene object must not move when
    // another scene joins.
    Scene& first = scenes().activeScene();
    // One loading frame leaves a moment in which the operation exists but the scene cannot be
    // found yet.
    scenes().setAsyncLoadFrames(1);
    auto op = scenes().loadSceneAsync("Desert", LoadSceneMode::Additive);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(scenes().getSceneByName("Desert"), nullptr) << "still loading";
    engine.frame(1.0f / 60);
    ASSERT_TRUE(op->isDone());
    EXPECT_EQ(scenes().sceneCount(), 2);
    EXPECT_TRUE(find("Start", "Loader"));
    ASSERT_TRUE(find("Desert", "Terrain"));
    EXPECT_EQ(&scenes().activeScene(), &first) << "an additive scene does not take over by itself";
    EXPECT_TRUE(Log::contains("scene loaded: Desert (additive)"));

    Scene* desert = scenes().getSceneByName("Desert");
    // Desert is made active first, so that unloading it has to hand the active role back to the
    // scene that remains.
    EXPECT_TRUE(scenes().setActiveScene(*desert));
    EXPECT_EQ(&scenes().activeScene(), desert);

    // An unload is queued like a load and is done after the next frame.
    auto unload = scenes().unloadSceneAsync("Desert");
    ASSERT_NE(unload, nullptr);
    engine.frame(1.0f / 60);
    EXPECT_TRUE(unload->isDone());
    EXPECT_EQ(scenes().sceneCount(), 1);
    EXPECT_EQ(scenes().activeScene().name(), "Start");
    EXPECT_EQ(scenes().unloadSceneAsync("Start"), nullptr) << "the last open scene stays";
    // Start's probe appears nowhere, so neither the additive load nor the unload touched its
    // objects.
    EXPECT_EQ(sceneJournal, (std::vector<std::string>{"desert.awake", "desert.destroy"}));
}

TEST_F(SceneLoadingTest, LaterLoadsWaitForAHeldOne) {
    // With no loading frames both operations are ready at once, so the second can only be waiting
    // for the first.
    scenes().setAsyncLoadFrames(0);
    auto held = scenes().loadSceneAsync("Desert", LoadSceneMode::Additive);
    held->allowSceneActivation = false;
    auto next = scenes().loadSceneAsync("GamePlay", LoadSceneMode::Additive);
    engine.runFrames(2);
    EXPECT_FALSE(next->isDone());
    // The second load was never told to wait, yet it stops at 0.9 too, because loads open in the
    // order they were asked for.
    EXPECT_EQ(next->progress(), 0.9f);
    held->allowSceneActivation = true;
    // One frame is enough to open both, which makes three scenes with Start.
    engine.frame(1.0f / 60);
    EXPECT_TRUE(held->isDone());
    EXPECT_TRUE(next->isDone());
    EXPECT_EQ(scenes().sceneCount(), 3);
}

// --- the headless runner -----------------------------------------------------------------------------------

namespace {

// An exitCode of -1 means the command could not be started or did not exit normally. Real exit
// codes run from 0 to 255, so the two cannot be confused.
struct RunResult {
    int exitCode;
    std::string output;
};

// Progress in memory, so that nothing is written into the tester's home.
RunResult runStunts(const std::string& args) {
    // The shell splits this line, so paths in args must not contain spaces. Errors are folded into
    // standard output, because the pipe carries only that and the cases look for warnings in it.
    const std::string command = std::string(STUNTS_BIN) + " --data-dir :memory: " + args + " 2>&1";
    RunResult r{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    // The bytes read are not null-terminated, so they are appended with their count. A read of 0
    // bytes ends the loop.
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) r.output.append(buffer, n);
    // pclose waits for the program and returns a wait status, which holds an exit code only if
    // WIFEXITED says so.
    const int status = pclose(pipe);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace

// Hostile scene files, written once per run: objects nested 100,000 deep, and a 50 MB scene.
// In a folder of this process's own, so that test runs side by side do not write over each other's files.
std::filesystem::path hostilePath(const char* name) {
    const auto dir = std::filesystem::temp_directory_path() / ("stunts-hostile-" + std::to_string(::getpid()));
    // Asking for a path also creates the folder, so callers can write to it straight away.
    std::filesystem::create_directories(dir);
    return dir / ("stunts-hostile-" + std::string(name) + ".json");
}

std::string hostileScene(const char* name) {
    const std::filesystem::path file = hostilePath(name);
    // No regular file at all; a FIFO that no writer ever opens would hang a reader that waited for one.
    if (std::string(name) == "folder") {
        std::filesystem::create_directories(file);
        return file.string();
    }
    if (std::string(name) == "fifo") {
        ::mkfifo(file.c_str(), 0644);
        return file.string();
    }
    std::ofstream out(file, std::ios::binary);
    // For "deep" each level takes 27 bytes to open and 2 to close. 100,000 levels and 28 bytes
    // around them make the 2,900,028 bytes quoted in the runner's expected message, which is over
    // the size limit.
    constexpr int kDepth = 100000;
    if (std::string(name) == "deep") {
        out << "{\"types\": [], \"objects\": [";
        for (int i = 0; i < kDepth; ++i) out << "{\"name\": \"o\", \"children\": [";
        for (int i = 0; i < kDepth; ++i) out << "]}";
        out << "]}";
    } else if (std::string(name) == "deep-lists") {
        // Only 200,028 bytes, under the 1,048,576 limit, so this file gets past the size check and
        // meets the nesting limit instead.
        out << "{\"types\": [], \"objects\": [" << std::string(kDepth, '[') << std::string(kDepth, ']') << "]}";
    } else {
        out << "{\"types\": [], \"objects\": [";
        const std::string object = "{\"name\": \"block\", \"position\": [1.0, 2.0, 3.0]}";
        // 50u << 20 is 52,428,800 bytes. Each turn adds one object and a comma, and the last
        // object is written without one to keep the JSON valid.
        for (size_t written = 0; written < 50u << 20; written += object.size() + 1) out << object << ",";
        out << object << "]}";
    }
    // The stream closes as the function returns, so the file is complete before the caller uses
    // its path.
    return file.string();
}

TEST(HeadlessRunner, RunsASceneFromTheCommandLine) {
    const std::string content = std::string("--content ") + kFixtures;
    struct Case {
        const char* what;
        std::string args;
        int exitCode;
        const char* output;
    };
    // The files are written while this table is built, from top to bottom. The replay case only
    // asks for the FIFO's path and relies on the scene case above it having made the FIFO. Exit
    // code 2 goes with input that was refused, while switches that are merely ignored give a
    // warning and 0.
    const Case cases[] = {
        {"scene by name", "--headless " + content + " --scene Runner --frames 3", 0, "scene loaded: Runner"},
        {"scene file", "--headless " + content + " --scene " + kFixtures + "/scenes/Runner.json --frames 2 --dt 0.25",
         0, "headless run finished: 2 frames, 0.50 s of game time"},
        {"build index 0 of the game's content", "--headless --frames 1", 0, "scene loaded: Launch"},
        {"broken scene", "--headless " + content + " --scene Broken --frames 1", 2, "fixtures/scenes/Broken.json: "},
        {"unknown scene", "--headless " + content + " --scene Nowhere", 2, "Scene 'Nowhere' couldn't be loaded"},
        {"objects nested 100,000 deep", "--headless --scene " + hostileScene("deep"), 2,
         "stunts-hostile-deep.json: the content file is 2900028 bytes, larger than a content file may be (1048576)"},
        {"lists nested 100,000 deep", "--headless --scene " + hostileScene("deep-lists"), 2,
         "stunts-hostile-deep-lists.json: nesting deeper than 64"},
        {"50 MB scene", "--headless --scene " + hostileScene("big"), 2, "larger than a content file may be (1048576)"},
        {"folder as a scene", "--headless --scene " + hostileScene("folder"), 2,
         "stunts-hostile-folder.json: the content file is a folder, not a regular file"},
        {"FIFO as a scene", "--headless --scene " + hostileScene("fifo"), 2,
         "stunts-hostile-fifo.json: the content file is a FIFO, not a regular file"},
        {"device as a scene", "--headless --scene /dev/zero", 2,
         "/dev/zero: the content file is a character device, not a regular file"},
        {"FIFO as a replay to verify", "--headless --verify-replay " + hostilePath("fifo").string(), 2,
         "stunts-hostile-fifo.json: the replay is a FIFO, not a regular file"},
        {"bad frame count", "--headless --frames many", 2, "--frames expects a whole number"},
        {"screenshot headless", "--headless " + content + " --scene Runner --frames 1 --screenshot /tmp/never.png", 0,
         "warning: --screenshot needs the window: no picture is written"},
        {"window switches headless", "--headless " + content + " --scene Runner --frames 1 --fps 30 --stats --fps 20",
         0, "warning: --fps, --stats: for the window only, ignored headless"},
        {"level with a scene", "--headless " + content + " --scene Runner --frames 1 --level 3", 0,
         "warning: --level and --vehicle start a level from the launch scene; ignored with --scene"},
        {"vehicle without a level", "--headless " + content + " --scene Runner --frames 1 --vehicle 3", 0,
         "warning: --level and --vehicle start a level from the launch scene; ignored with --scene"},
        {"unknown switch", "--fast", 2, "unknown argument '--fast'"},
        {"missing value", "--headless --scene", 2, "--scene needs a value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult r = runStunts(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
        EXPECT_NE(r.output.find(c.output), std::string::npos) << r.output;
    }
    // Removes the whole folder of this process, with every file the table made.
    std::filesystem::remove_all(hostilePath("deep").parent_path());
}

// What a replay restores and a recording notes down happens between the two: the old scene is gone, no
// object of the new one is awake yet, and the time since level load starts from what the listener left.
TEST_F(SceneLoadingTest, OpeningListenersAreHeardAfterTheOldSceneClosesAndBeforeTheNewOneWakes) {
    std::vector<std::string> heard;
    // The listener writes to the same journal as the probes, so its place between destroy and
    // awake can be compared directly.
    const int id = scenes().addSceneOpeningListener([&](const std::string& name, LoadSceneMode mode) {
        sceneJournal.push_back("opening " + name + (mode == LoadSceneMode::Additive ? " additive" : ""));
        engine.time().time = 100;  // a restored start
    });
    scenes().loadScene("menu");
    engine.frame(1.0f / 60);
    EXPECT_EQ(sceneJournal, (std::vector<std::string>{"start.destroy", "opening menu", "menu.awake"}));
    // The level's start time is read after the listener has run: it is the 100 set there, not the
    // time at which the frame began.
    EXPECT_DOUBLE_EQ(engine.time().levelLoadTime, 100);
    scenes().removeSceneOpeningListener(id);
    sceneJournal.clear();
    scenes().loadScene("Start");
    engine.frame(1.0f / 60);
    // With the listener removed, the second load leaves no "opening" entry.
    EXPECT_EQ(sceneJournal, (std::vector<std::string>{"menu.destroy", "start.awake"}));
}
