/*
 * Computes the texels of a surface pattern from hashed value noise. A hash gives a number to a
 * lattice point, valueNoise blends the four points around a position, and periodicFbm sums three
 * octaves of that; bakeSurface then shapes the noise into the two stored channels. Nothing is kept
 * between calls, so the same pattern and size give the same bytes. The result tiles because each
 * noise wraps at a period that spans the whole texture.
 */
#include "app/desktop/SurfaceTextures.h"

#include <algorithm>
#include <cmath>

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

// 0..1 for a lattice point, wrapped to the period so the noise tiles.
float lattice(int x, int y, int period, uint32_t seed) noexcept {
    // The remainder of a negative number is negative in C++, hence the second one: -1 with period
    // 4 gives -1, then 3.
    const auto wrap = [period](int v) { return uint32_t(((v % period) + period) % period); };
    // Dropping 8 bits leaves 24, which a float holds exactly, so the result stays below 1.
    return float(mixBits(wrap(x) * 0x9e3779b1U ^ mixBits(wrap(y) + seed * 0x85ebca6bU)) >> 8) / float(1 << 24);
}

float valueNoise(float x, float y, int period, uint32_t seed) noexcept {
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = int(fx), iy = int(fy);
    const float u = x - fx, v = y - fy;
    // These weights have zero slope at 0 and 1, so neighbouring cells meet without a crease.
    const float su = u * u * (3 - 2 * u), sv = v * v * (3 - 2 * v);
    const float bottom =
        lattice(ix, iy, period, seed) + (lattice(ix + 1, iy, period, seed) - lattice(ix, iy, period, seed)) * su;
    const float top = lattice(ix, iy + 1, period, seed) +
                      (lattice(ix + 1, iy + 1, period, seed) - lattice(ix, iy + 1, period, seed)) * su;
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
        // The period doubles with the coordinates, so an octave still repeats over the same span
        // of the input.
        period *= 2;
        a *= 0.5f;
    }
    // The weights add up to 0.5 + 0.25 + 0.125 = 0.875; dividing by it brings the range back to
    // 0..1.
    return v / 0.875f;
}

std::vector<uint8_t> bakeSurface(SurfacePattern pattern, int size) {
    size = std::max(size, 1);
    std::vector<uint8_t> out(size_t(size) * size * 4);
    constexpr int repeat = kTilesPerRepeat;
    for (int j = 0; j < size; ++j) {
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
                    // The repeat of 4 tiles is even, so the squares still alternate across the
                    // texture's seam.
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
                    // Four tiles of y shift the phase by 0.25 * 4 = 1 whole wave, so the slanted
                    // ripples meet at the seam.
                    second = 0.5f + 0.35f * std::sin((x + 0.25f * y + bend) * 2.0f * engine::math::kPi);
                    bright = 0.92f + 0.16f * grain;
                    break;
                }
                case SurfacePattern::Water:  // two ripple noises; the shader moves them apart
                    second = periodicFbm(x, y, repeat, 5);
                    // Doubled because the green channel is halved when stored: the texel ends up
                    // holding the noise itself.
                    bright = 2 * periodicFbm(x, y, repeat, 6);
                    break;
                case SurfacePattern::Stripes:  // diagonal bands a tile wide
                    second = (int(std::floor(x + y)) % 2 + 2) % 2 != 0 ? 1.0f : 0.0f;
                    break;
            }
            uint8_t* p = &out[(size_t(j) * size + i) * 4];
            p[0] = byte(second);
            // Halving leaves room to brighten: 1.1 is stored as 0.55, and anything above 2 would
            // be clamped.
            p[1] = byte(bright * 0.5f);
            p[2] = 0;
            p[3] = 255;
        }
    }
    return out;
}

}  // namespace app::desktop
