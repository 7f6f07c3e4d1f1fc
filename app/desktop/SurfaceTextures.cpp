#include "app/desktop/SurfaceTextures.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

namespace app::desktop {
namespace {

using engine::SurfacePattern;

// Integer hash: shifts fold high bits into low ones and the odd multipliers spread them upward,
// wrapping on overflow. Each step can be undone, so different inputs never collide.
uint32_t mixBits(uint32_t x) noexcept {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// Inside the period already (nearly every call) costs no division.
uint32_t wrapTo(int v, int period) noexcept {
    if (v >= 0 && v < period) return uint32_t(v);
    if (v == period) return 0;
    return uint32_t(((v % period) + period) % period);
}

// 0..1 for a lattice point already wrapped to the period, so the noise tiles.
float latticeWrapped(uint32_t x, uint32_t y, uint32_t seed) noexcept {
    return float(mixBits(x * 0x9e3779b1U ^ mixBits(y + seed * 0x85ebca6bU)) >> 8) / float(1 << 24);
}

float lattice(int x, int y, int period, uint32_t seed) noexcept {
    return latticeWrapped(wrapTo(x, period), wrapTo(y, period), seed);
}

// Value noise over `period` lattice cells, the corners from `corner(x, y)` (wrapped to the period).
template <class Corner>
float valueNoiseOf(float x, float y, int period, const Corner& corner) noexcept {
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = int(fx), iy = int(fy);
    const float u = x - fx, v = y - fy;
    const float su = u * u * (3 - 2 * u), sv = v * v * (3 - 2 * v);
    // The four corners once each, every coordinate wrapped once.
    const uint32_t x0 = wrapTo(ix, period), x1 = wrapTo(ix + 1, period);
    const uint32_t y0 = wrapTo(iy, period), y1 = wrapTo(iy + 1, period);
    const float l00 = corner(x0, y0), l10 = corner(x1, y0);
    const float l01 = corner(x0, y1), l11 = corner(x1, y1);
    const float bottom = l00 + (l10 - l00) * su;
    const float top = l01 + (l11 - l01) * su;
    return bottom + (top - bottom) * sv;
}

float valueNoise(float x, float y, int period, uint32_t seed) noexcept {
    return valueNoiseOf(x, y, period, [seed](uint32_t cx, uint32_t cy) { return latticeWrapped(cx, cy, seed); });
}

// One period of the lattice worked out ahead: a texel then reads its corners instead of hashing them.
class Lattice {
public:
    Lattice(int period, uint32_t seed) : period_(period), values_(size_t(period) * size_t(period)) {
        for (int y = 0; y < period; ++y) {
            for (int x = 0; x < period; ++x)
                values_[size_t(y * period + x)] = latticeWrapped(uint32_t(x), uint32_t(y), seed);
        }
    }
    [[nodiscard]] float noise(float x, float y) const noexcept {
        return valueNoiseOf(x, y, period_,
                            [this](uint32_t cx, uint32_t cy) { return values_[cy * uint32_t(period_) + cx]; });
    }

private:
    int period_;
    std::vector<float> values_;
};

// periodicFbm's three octaves as lattices.
class Fbm {
public:
    Fbm(int period, uint32_t seed)
        : octaves_{Lattice(period, seed), Lattice(period * 2, seed + 1), Lattice(period * 4, seed + 2)} {}
    [[nodiscard]] float noise(float x, float y) const noexcept {
        float v = 0, a = 0.5f;
        for (const Lattice& octave : octaves_) {
            v += a * octave.noise(x, y);
            x *= 2;
            y *= 2;
            a *= 0.5f;
        }
        return v / 0.875f;
    }

private:
    std::array<Lattice, 3> octaves_;
};

float smoothstep(float e0, float e1, float x) noexcept {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Rounded half away from zero, as std::lround, without the library call (v - whole is exact here).
uint8_t byte(float v) noexcept {
    const float scaled = std::clamp(v, 0.0f, 1.0f) * 255.0f;
    const int whole = int(scaled);
    return uint8_t(scaled - float(whole) >= 0.5f ? whole + 1 : whole);
}

}  // namespace

float periodicFbm(float x, float y, int period, uint32_t seed) noexcept {
    float v = 0, a = 0.5f;
    for (int octave = 0; octave < 3; ++octave) {
        v += a * valueNoise(x, y, period, seed + uint32_t(octave));
        x *= 2;
        y *= 2;
        // The period doubles with the coordinates, so an octave still repeats over the same span
        // of the input.
        period *= 2;
        a *= 0.5f;
    }
    // The weights add up to 0.5 + 0.25 + 0.125 = 0.875; dividing by it brings the range back to
    // 0..1.
    return v / 0.875f;
}

namespace {

// Rows [first, last) of a layer into `out` (size x size RGBA8). The noises' lattices are worked out once
// a call: the same values periodicFbm and valueNoise hash at every corner.
void bakeRows(SurfacePattern pattern, int size, int first, int last, uint8_t* out) {
    constexpr int repeat = kTilesPerRepeat;
    // The pattern's noises by seed (see each case below).
    std::optional<Fbm> slow, slowSecond;
    std::optional<Lattice> fine;
    switch (pattern) {
        case SurfacePattern::Plain:
            slow.emplace(repeat, 12);
            fine.emplace(repeat * 6, 13);
            break;
        case SurfacePattern::Asphalt: slow.emplace(repeat, 1); break;
        case SurfacePattern::Grass:
            slow.emplace(repeat, 2);
            fine.emplace(repeat * 8, 3);
            break;
        case SurfacePattern::Sand: slow.emplace(repeat, 4); break;
        case SurfacePattern::Water:
            slow.emplace(repeat, 5);
            slowSecond.emplace(repeat, 6);
            break;
        case SurfacePattern::Checker:
        case SurfacePattern::Stripes: break;
    }
    // One grain a texel, tiling with the texture.
    const auto grain = [size](int i, int j) { return lattice(i, j, size, 101); };
    for (int j = first; j < last; ++j) {
        for (int i = 0; i < size; ++i) {
            // In tiles: the pattern's lattice has one cell a tile.
            const float x = (float(i) + 0.5f) / float(size) * repeat, y = (float(j) + 0.5f) / float(size) * repeat;
            float second = 0, bright = 1;
            switch (pattern) {
                case SurfacePattern::Plain:  // the clouds' noise: a finer octave over the slow one
                    second = slow->noise(x, y) * 0.7f + fine->noise(x * 6, y * 6) * 0.3f;
                    break;
                case SurfacePattern::Checker:
                    second = (int(std::floor(x)) + int(std::floor(y))) % 2 != 0 ? 1.0f : 0.0f;
                    break;
                case SurfacePattern::Asphalt:  // worn patches and fine grain
                    second = smoothstep(0.35f, 0.75f, slow->noise(x, y));
                    bright = 0.9f + 0.2f * grain(i, j);
                    break;
                case SurfacePattern::Grass:  // tufts and blades
                    second = smoothstep(0.3f, 0.7f, slow->noise(x, y));
                    bright = 0.82f + 0.3f * fine->noise(x * 8, y * 8);
                    break;
                case SurfacePattern::Sand: {  // wind ripples bent by a slow noise, whole periods a repeat
                    const float bend = slow->noise(x, y);
                    second = 0.5f + 0.35f * std::sin((x + 0.25f * y + bend) * 2.0f * engine::math::kPi);
                    bright = 0.92f + 0.16f * grain(i, j);
                    break;
                }
                case SurfacePattern::Water:  // two ripple noises; the shader moves them apart
                    second = slow->noise(x, y);
                    bright = 2 * slowSecond->noise(x, y);
                    break;
                case SurfacePattern::Stripes:  // diagonal bands a tile wide
                    second = (int(std::floor(x + y)) % 2 + 2) % 2 != 0 ? 1.0f : 0.0f;
                    break;
            }
            uint8_t* p = &out[(size_t(j) * size + i) * 4];
            p[0] = byte(second);
            p[1] = byte(bright * 0.5f);
            p[2] = 0;
            p[3] = 255;
        }
    }
}

// The cores this process may run on (a `taskset` leaves fewer than the machine has).
unsigned coresToUse() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return unsigned(CPU_COUNT(&set));
    return std::thread::hardware_concurrency();
}

using Layers = std::array<std::vector<uint8_t>, kSurfaceLayers>;
using Prepared = std::array<BakedSurface, kSurfaceLayers>;

std::mutex aheadMutex;
std::future<Prepared> ahead;  // the bake startBakingSurfaces began, until taken

Layers bakeSurfaceLayersOn(int size, unsigned threads);

Prepared prepare(Layers layers) {
    Prepared out;
    for (int layer = 0; layer < kSurfaceLayers; ++layer) {
        std::vector<uint8_t>& texels = layers[size_t(layer)];
        BakedSurface& baked = out[size_t(layer)];
        double first = 0, second = 0;
        for (size_t i = 0; i + 3 < texels.size(); i += 4) {
            const double red = texels[i] / 255.0, bright = 2.0 * texels[i + 1] / 255.0;
            first += (1 - red) * bright;
            second += red * bright;
        }
        const double texelCount = double(texels.size() / 4);
        baked.firstShare = float(first / texelCount);
        baked.secondShare = float(second / texelCount);
        baked.levels = mipLevelsBelow(texels, kSurfaceSize);
        baked.levels.insert(baked.levels.begin(), std::move(texels));
    }
    return out;
}

}  // namespace

std::vector<uint8_t> bakeSurface(SurfacePattern pattern, int size) {
    size = std::max(size, 1);
    std::vector<uint8_t> out(size_t(size) * size * 4);
    bakeRows(pattern, size, 0, size, out.data());
    return out;
}

std::array<std::vector<uint8_t>, kSurfaceLayers> bakeSurfaceLayers(int size) {
    return bakeSurfaceLayersOn(size, std::clamp(coresToUse(), 1u, 8u));
}

namespace {

Layers bakeSurfaceLayersOn(int size, unsigned threads) {
    size = std::max(size, 1);
    std::array<std::vector<uint8_t>, kSurfaceLayers> out;
    for (auto& layer : out) layer.resize(size_t(size) * size * 4);
    // Bands of rows, taken in turn by every thread: the layers differ in cost, the bands even it out.
    constexpr int kBands = 8;
    std::atomic<int> next{0};
    const auto work = [&] {
        for (int task; (task = next.fetch_add(1)) < kSurfaceLayers * kBands;) {
            const int layer = task / kBands, band = task % kBands;
            bakeRows(SurfacePattern(layer), size, size * band / kBands, size * (band + 1) / kBands,
                     out[size_t(layer)].data());
        }
    };
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(work);
    work();  // this thread bakes too
    for (auto& helper : helpers) helper.join();
    return out;
}

}  // namespace

void startBakingSurfaces() {
    std::lock_guard lock(aheadMutex);
    // One core is left to the thread that opens the window and loads the first scene.
    const unsigned threads = std::clamp(coresToUse(), 2u, 8u) - 1;
    if (!ahead.valid())
        ahead =
            std::async(std::launch::async, [threads] { return prepare(bakeSurfaceLayersOn(kSurfaceSize, threads)); });
}

std::array<BakedSurface, kSurfaceLayers> takeBakedSurfaces() {
    std::future<Prepared> started;
    {
        std::lock_guard lock(aheadMutex);
        started = std::move(ahead);
    }
    return started.valid() ? started.get() : prepare(bakeSurfaceLayers(kSurfaceSize));
}

std::vector<std::vector<uint8_t>> mipLevelsBelow(const std::vector<uint8_t>& layer, int size) {
    std::vector<std::vector<uint8_t>> levels;
    const std::vector<uint8_t>* above = &layer;
    for (int side = size / 2; side >= 1; side /= 2) {
        const int aboveSide = side * 2;
        std::vector<uint8_t> level(size_t(side) * size_t(side) * 4);
        for (int y = 0; y < side; ++y) {
            const uint8_t* row0 = above->data() + size_t(2 * y) * size_t(aboveSide) * 4;
            const uint8_t* row1 = row0 + size_t(aboveSide) * 4;
            uint8_t* to = level.data() + size_t(y) * size_t(side) * 4;
            for (int x = 0; x < side * 4; ++x) {
                const int a = (x / 4) * 8 + x % 4;  // the same channel of the two texels above, both rows
                to[x] = uint8_t((row0[a] + row0[a + 4] + row1[a] + row1[a + 4] + 2) / 4);
            }
        }
        levels.push_back(std::move(level));
        above = &levels.back();
    }
    return levels;
}

}  // namespace app::desktop
