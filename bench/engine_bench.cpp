// Engine overheads next to the plain code they stand on. Pairs share a name after "Engine/" and "Baseline/";
// scripts/bench prints each pair as a ratio.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/DispatchBaseline.h"
#include "engine/frame/Engine.h"
#include "engine/frame/Lifecycle.h"
#include "engine/object/Behaviour.h"
#include "engine/object/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/storage/SettingsStore.h"

using namespace engine;

namespace {

// The frame's update pass over N behaviours, each on its own object; the baseline calls the same update
// through a base pointer (bench/DispatchBaseline.cpp keeps the compiler from seeing the type).
void engineUpdates(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    Engine engine;
    for (int i = 0; i < count; ++i) GameObject::create("s")->addComponent<bench::Spinner>();
    engine.frame(0.0f);  // starts
    for (auto _ : state) engine.lifecycle().runUpdates();
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(engineUpdates)->Name("Engine/frame_updates")->Arg(1000)->Arg(10000);

void rawVirtualCalls(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<bench::PlainBase>> objects;
    for (int i = 0; i < count; ++i) objects.push_back(bench::makePlainSpinner());
    for (auto _ : state) {
        for (auto& o : objects) o->update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(rawVirtualCalls)->Name("Baseline/frame_updates")->Arg(1000)->Arg(10000);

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

// Nanoseconds this thread has spent ready to run but waiting for a processor (Linux schedstat).
double runQueueWaitNs() {
    std::FILE* f = std::fopen("/proc/thread-self/schedstat", "r");
    if (!f) return 0;
    unsigned long long onCpu = 0, waiting = 0;
    const int got = std::fscanf(f, "%llu %llu", &onCpu, &waiting);
    std::fclose(f);
    return got == 2 ? static_cast<double>(waiting) : 0;
}

// Each call timed on its own: the frame that pays for a checkpoint is the one that matters, and the mean
// hides it. Counters in microseconds: the median, the 99th percentile and the worst, as the wall clock saw
// them, and the worst once the time the thread stood in the run queue (another process had the core) is
// taken out: what the call itself waited for, on the processor or on the disk.
class CallTimes {
public:
    template <class F>
    void time(F&& call) {
        const double queuedBefore = runQueueWaitNs();
        const auto start = std::chrono::steady_clock::now();
        call();
        const double wall = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        const double queued = (runQueueWaitNs() - queuedBefore) / 1000.0;
        wall_.push_back(wall);
        own_.push_back(std::max(0.0, wall - queued));
    }
    void report(benchmark::State& state) {
        if (wall_.empty()) return;
        std::sort(wall_.begin(), wall_.end());
        std::sort(own_.begin(), own_.end());
        const auto at = [&](double q) { return wall_[static_cast<size_t>(q * static_cast<double>(wall_.size() - 1))]; };
        state.counters["p50_us"] = at(0.5);
        state.counters["p99_us"] = at(0.99);
        state.counters["worst_us"] = wall_.back();
        state.counters["worst_unqueued_us"] = own_.back();
    }

private:
    std::vector<double> wall_;
    std::vector<double> own_;
};

// A frame's worth of writes (ten keys) committed in one transaction.
void settingsCommit(benchmark::State& state) {
    auto dir = benchDir("stunts-bench-settings");
    SettingsStore store;
    store.open(dir);
    auto k = keys();
    int frame = 0;
    CallTimes times;
    for (auto _ : state) {
        ++frame;
        for (int j = 0; j < 10; ++j) store.setInt(k[static_cast<size_t>(j)], frame);
        bool ok = true;
        times.time([&] { ok = store.commit(); });
        if (!ok) state.SkipWithError("commit failed");
    }
    times.report(state);
    store.close();
    std::filesystem::remove_all(dir);
}
BENCHMARK(settingsCommit)->Name("Engine/settings_commit_10");

void rawSqliteCommit(benchmark::State& state) {
    auto dir = benchDir("stunts-bench-sqlite");
    sqlite3* db = nullptr;
    sqlite3_open((dir / "raw.db").c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                 "CREATE TABLE t (key TEXT PRIMARY KEY, value INTEGER) WITHOUT ROWID;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* put = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO t VALUES (?, ?)", -1, &put, nullptr);
    auto k = keys();
    int frame = 0;
    CallTimes times;
    for (auto _ : state) {
        ++frame;
        times.time([&] {
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            for (int j = 0; j < 10; ++j) {
                sqlite3_bind_text(put, 1, k[static_cast<size_t>(j)].c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_int(put, 2, frame);
                sqlite3_step(put);
                sqlite3_reset(put);
            }
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        });
    }
    times.report(state);
    sqlite3_finalize(put);
    sqlite3_close(db);
    std::filesystem::remove_all(dir);
}
BENCHMARK(rawSqliteCommit)->Name("Baseline/settings_commit_10");

// The machine's own floor for the worst case above: a loop of plain arithmetic about as long as a commit,
// timed the same way. Its worst case is what the scheduler and the other processes add to any call.
void plainWork(benchmark::State& state) {
    CallTimes times;
    double x = 0;
    for (auto _ : state) {
        times.time([&] {
            for (int j = 0; j < 6000; ++j) x += j * 0.5;
            benchmark::DoNotOptimize(x);
        });
    }
    times.report(state);
}
BENCHMARK(plainWork)->Name("Reference/plain_work_20us");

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
BENCHMARK(closeScene)
    ->Name("Engine/close_scene_roots")
    ->Arg(40000)
    ->Arg(100000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
