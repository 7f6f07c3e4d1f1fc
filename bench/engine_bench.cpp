// Engine overheads next to the plain code they stand on. Pairs share a name after "Engine/" and "Baseline/";
// scripts/bench prints each pair as a ratio.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/frame/Engine.h"
#include "engine/frame/Lifecycle.h"
#include "engine/object/Behaviour.h"
#include "engine/object/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/storage/SettingsStore.h"

using namespace engine;

namespace {

constexpr int kBehaviours = 1000;

class Spinner : public Behaviour {
public:
    float angle = 0;

protected:
    void update() override { angle += 0.5f; }
};

struct PlainBase {
    virtual ~PlainBase() = default;
    virtual void update() = 0;
};
struct PlainSpinner : PlainBase {
    float angle = 0;
    void update() override { angle += 0.5f; }
};

void engineUpdates(benchmark::State& state) {
    Engine engine;
    for (int i = 0; i < kBehaviours; ++i) GameObject::create("s")->addComponent<Spinner>();
    engine.frame(0.0f);  // starts
    for (auto _ : state) engine.lifecycle().runUpdates();
    state.SetItemsProcessed(state.iterations() * kBehaviours);
}
BENCHMARK(engineUpdates)->Name("Engine/frame_updates_1000");

void rawVirtualCalls(benchmark::State& state) {
    std::vector<std::unique_ptr<PlainBase>> objects;
    for (int i = 0; i < kBehaviours; ++i) objects.push_back(std::make_unique<PlainSpinner>());
    for (auto _ : state) {
        for (auto& o : objects) o->update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBehaviours);
}
BENCHMARK(rawVirtualCalls)->Name("Baseline/frame_updates_1000");

std::vector<std::string> keys() {
    std::vector<std::string> k;
    for (int i = 0; i < 256; ++i) k.push_back("Vehicle" + std::to_string(i));
    return k;
}

void settingsRead(benchmark::State& state) {
    SettingsStore store;
    auto k = keys();
    for (size_t i = 0; i < k.size(); ++i) store.setInt(k[i], static_cast<int>(i));
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(store.getInt(k[i++ & 255], 0));
}
BENCHMARK(settingsRead)->Name("Engine/settings_read");

void hashMapRead(benchmark::State& state) {
    std::unordered_map<std::string, int> map;
    auto k = keys();
    for (size_t i = 0; i < k.size(); ++i) map[k[i]] = static_cast<int>(i);
    size_t i = 0;
    for (auto _ : state) {
        auto it = map.find(k[i++ & 255]);
        benchmark::DoNotOptimize(it == map.end() ? 0 : it->second);
    }
}
BENCHMARK(hashMapRead)->Name("Baseline/settings_read");

std::filesystem::path benchDir(const char* name) {
    auto dir = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// A frame's worth of writes (ten keys) committed in one transaction.
void settingsCommit(benchmark::State& state) {
    auto dir = benchDir("stunts-bench-settings");
    SettingsStore store;
    store.open(dir);
    auto k = keys();
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        for (int j = 0; j < 10; ++j) store.setInt(k[static_cast<size_t>(j)], frame);
        store.commit();
    }
    store.close();
    std::filesystem::remove_all(dir);
}
BENCHMARK(settingsCommit)->Name("Engine/settings_commit_10");

void rawSqliteCommit(benchmark::State& state) {
    auto dir = benchDir("stunts-bench-sqlite");
    sqlite3* db = nullptr;
    sqlite3_open((dir / "raw.db").c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                     "CREATE TABLE t (key TEXT PRIMARY KEY, value INTEGER) WITHOUT ROWID;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* put = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO t VALUES (?, ?)", -1, &put, nullptr);
    auto k = keys();
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (int j = 0; j < 10; ++j) {
            sqlite3_bind_text(put, 1, k[static_cast<size_t>(j)].c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int(put, 2, frame);
            sqlite3_step(put);
            sqlite3_reset(put);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(put);
    sqlite3_close(db);
    std::filesystem::remove_all(dir);
}
BENCHMARK(rawSqliteCommit)->Name("Baseline/settings_commit_10");

// Closing a scene of N roots: the time per root stays the same as N grows (closing is linear).
void closeScene(benchmark::State& state) {
    const auto roots = static_cast<int>(state.range(0));
    Engine engine;
    for (auto _ : state) {
        state.PauseTiming();
        Scene& scene = engine.scenes().createScene("Bulk");
        engine.scenes().setActiveScene(scene);
        for (int i = 0; i < roots; ++i) GameObject::create("o");
        state.ResumeTiming();
        engine.scenes().closeScene(scene);
    }
    state.SetItemsProcessed(state.iterations() * roots);
}
BENCHMARK(closeScene)->Name("Engine/close_scene_roots")->Arg(40000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
