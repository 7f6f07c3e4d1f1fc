// The content version that every level start asks for (the recorder, and the ghost when it races a best
// run): the first call in a process reads the level's files, and later ones find them as they were.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "replay/Versions.h"

namespace {

std::filesystem::path contentDir() { return std::filesystem::path(__FILE__).parent_path().parent_path() / "content"; }

void contentVersion(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    std::string error;
    if (!game::contentVersion(contentDir(), level, 0, error)) state.SkipWithError(error.c_str());
    for (auto _ : state) benchmark::DoNotOptimize(game::contentVersion(contentDir(), level, 0, error));
}
BENCHMARK(contentVersion)->Name("Engine/content_version_level")->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
