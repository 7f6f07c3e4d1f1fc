// Laying a long course: the editor rebuilds after every edit and the game builds a course file at load,
// so a 500-piece course (more than any built-in level has) should build well within a frame or two.
#include <benchmark/benchmark.h>

#include "course/CourseBuilder.h"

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

}  // namespace
