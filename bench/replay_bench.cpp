// The content version that every level start asks for (the recorder, and the ghost when it races a best
// run), with the names the run's GameManager gives: the first call in a process reads the files, and later
// ones find them as they were (a `stat` a file).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "replay/Versions.h"

namespace {

std::filesystem::path sourceContentDir() { return std::filesystem::path(STUNTS_SOURCE_DIR) / "content"; }

void contentVersion(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    std::string error;
    const auto run = game::runContentOf(sourceContentDir(), level, 0, error);
    if (!run || !game::contentVersion(sourceContentDir(), *run, error)) state.SkipWithError(error.c_str());
    for (auto _ : state) benchmark::DoNotOptimize(game::contentVersion(sourceContentDir(), *run, error));
}
BENCHMARK(contentVersion)->Name("Engine/content_version_level")->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
