#include "app/desktop/SurfaceTextures.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace app::desktop {
namespace {

using engine::SurfacePattern;

uint32_t mixBits(uint32_t x) noexcept {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

uint32_t wrapTo(int v, int period) noexcept { return uint32_t(((v % period) + period) % period); }

// 0..1 for a lattice point already wrapped to the period, so the noise tiles.
float latticeWrapped(uint32_t x, uint32_t y, uint32_t seed) noexcept {
    return float(mixBits(x * 0x9e3779b1U ^ mixBits(y + seed * 0x85ebca6bU)) >> 8) / float(1 << 24);
}

float lattice(int x, int y, int period, uint32_t seed) noexcept {
    return latticeWrapped(wrapTo(x, period), wrapTo(y, period), seed);
}

float valueNoise(float x, float y, int period, uint32_t seed) noexcept {
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = int(fx), iy = int(fy);
    const float u = x - fx, v = y - fy;
    const float su = u * u * (3 - 2 * u), sv = v * v * (3 - 2 * v);
    // The four corners once each, every coordinate wrapped once.
    const uint32_t x0 = wrapTo(ix, period), x1 = wrapTo(ix + 1, period);
    const uint32_t y0 = wrapTo(iy, period), y1 = wrapTo(iy + 1, period);
    const float l00 = latticeWrapped(x0, y0, seed), l10 = latticeWrapped(x1, y0, seed);
    const float l01 = latticeWrapped(x0, y1, seed), l11 = latticeWrapped(x1, y1, seed);
    const float bottom = l00 + (l10 - l00) * su;
    const float top = l01 + (l11 - l01) * su;
    return bottom + (top - bottom) * sv;
}

float smoothstep(float e0, float e1, float x) noexcept {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

uint8_t byte(float v) noexcept { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

float periodicFbm(float x, float y, int period, uint32_t seed) noexcept {
    float v = 0, a = 0.5f;
    for (int octave = 0; octave < 3; ++octave) {
        v += a * valueNoise(x, y, period, seed + uint32_t(octave));
        x *= 2;
        y *= 2;
        period *= 2;
        a *= 0.5f;
    }
    return v / 0.875f;
}

namespace {

// Rows [first, last) of a layer into `out` (size x size RGBA8).
void bakeRows(SurfacePattern pattern, int size, int first, int last, uint8_t* out) {
    constexpr int repeat = kTilesPerRepeat;
    for (int j = first; j < last; ++j) {
        for (int i = 0; i < size; ++i) {
            // In tiles: the pattern's lattice has one cell a tile.
            const float x = (float(i) + 0.5f) / float(size) * repeat, y = (float(j) + 0.5f) / float(size) * repeat;
            const float grain = lattice(i, j, size, 101);  // one grain a texel, tiling with the texture
            float second = 0, bright = 1;
            switch (pattern) {
                case SurfacePattern::Plain:  // the clouds' noise: a finer octave over the slow one
                    second = periodicFbm(x, y, repeat, 12) * 0.7f + valueNoise(x * 6, y * 6, repeat * 6, 13) * 0.3f;
                    break;
                case SurfacePattern::Checker:
                    second = (int(std::floor(x)) + int(std::floor(y))) % 2 != 0 ? 1.0f : 0.0f;
                    break;
                case SurfacePattern::Asphalt:  // worn patches and fine grain
                    second = smoothstep(0.35f, 0.75f, periodicFbm(x, y, repeat, 1));
                    bright = 0.9f + 0.2f * grain;
                    break;
                case SurfacePattern::Grass:  // tufts and blades
                    second = smoothstep(0.3f, 0.7f, periodicFbm(x, y, repeat, 2));
                    bright = 0.82f + 0.3f * valueNoise(x * 8, y * 8, repeat * 8, 3);
                    break;
                case SurfacePattern::Sand: {  // wind ripples bent by a slow noise, whole periods a repeat
                    const float bend = periodicFbm(x, y, repeat, 4);
                    second = 0.5f + 0.35f * std::sin((x + 0.25f * y + bend) * 2.0f * engine::math::kPi);
                    bright = 0.92f + 0.16f * grain;
                    break;
                }
                case SurfacePattern::Water:  // two ripple noises; the shader moves them apart
                    second = periodicFbm(x, y, repeat, 5);
                    bright = 2 * periodicFbm(x, y, repeat, 6);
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

}  // namespace

std::vector<uint8_t> bakeSurface(SurfacePattern pattern, int size) {
    size = std::max(size, 1);
    std::vector<uint8_t> out(size_t(size) * size * 4);
    bakeRows(pattern, size, 0, size, out.data());
    return out;
}

std::array<std::vector<uint8_t>, kSurfaceLayers> bakeSurfaceLayers(int size) {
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
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(work);
    work();  // this thread bakes too
    for (auto& helper : helpers) helper.join();
    return out;
}

}  // namespace app::desktop
