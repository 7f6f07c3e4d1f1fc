// The baked surface layers: each tiles without a seam (the noise is periodic over the layer), each
// pattern shows in its layer, and the bake is the same every time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/desktop/SurfaceTextures.h"

using namespace app::desktop;
using engine::SurfacePattern;

namespace {

constexpr int kSize = 64;

int texel(const std::vector<uint8_t>& t, int x, int y, int channel) { return t[(size_t(y) * kSize + x) * 4 + channel]; }

// Mean difference of neighbouring columns (or rows) of one channel: `at` the seam (the last and the first)
// or over the inside of the layer.
double stepAcross(const std::vector<uint8_t>& t, int channel, bool rows, bool seam) {
    double sum = 0;
    int n = 0;
    for (int a = seam ? kSize - 1 : 0; a < (seam ? kSize : kSize - 1); ++a) {
        const int b = (a + 1) % kSize;
        for (int k = 0; k < kSize; ++k) {
            sum += std::abs(rows ? texel(t, k, a, channel) - texel(t, k, b, channel)
                                 : texel(t, a, k, channel) - texel(t, b, k, channel));
            ++n;
        }
    }
    return sum / n;
}

TEST(SurfaceTextures, NoiseRepeatsOverItsPeriod) {
    for (float x : {0.1f, 1.7f, 3.3f}) {
        for (float y : {0.4f, 2.2f}) {
            EXPECT_NEAR(periodicFbm(x, y, 4), periodicFbm(x + 4, y, 4), 1e-5f);
            EXPECT_NEAR(periodicFbm(x, y, 4), periodicFbm(x, y + 4, 4), 1e-5f);
            EXPECT_GE(periodicFbm(x, y, 4), 0.0f);
            EXPECT_LE(periodicFbm(x, y, 4), 1.0f);
        }
    }
    EXPECT_NE(periodicFbm(0.5f, 0.5f, 4), periodicFbm(1.5f, 0.5f, 4));
}

TEST(SurfaceTextures, EveryLayerTilesWithoutASeam) {
    // Smooth layers: the step across the seam is like a step inside. (The checker and stripes have sharp
    // edges at whole tiles, which the seam is one of.)
    for (SurfacePattern p : {SurfacePattern::Plain, SurfacePattern::Asphalt, SurfacePattern::Grass,
                             SurfacePattern::Sand, SurfacePattern::Water}) {
        SCOPED_TRACE(static_cast<int>(p));
        const std::vector<uint8_t> t = bakeSurface(p, kSize);
        ASSERT_EQ(t.size(), size_t(kSize) * kSize * 4);
        for (bool rows : {false, true}) {
            const double inside = stepAcross(t, 0, rows, false), seam = stepAcross(t, 0, rows, true);
            EXPECT_LE(seam, inside * 2.5 + 1.0) << (rows ? "rows" : "columns");
        }
    }
}

TEST(SurfaceTextures, EachPatternShowsInItsLayer) {
    struct Case {
        SurfacePattern pattern;
        int minSpread;  // of the second colour's share over the layer, 0..255
        bool grain;     // brightness varies
    };
    const Case cases[] = {{SurfacePattern::Checker, 255, false}, {SurfacePattern::Stripes, 255, false},
                          {SurfacePattern::Asphalt, 120, true},  {SurfacePattern::Grass, 120, true},
                          {SurfacePattern::Sand, 120, true},     {SurfacePattern::Water, 60, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.pattern));
        const std::vector<uint8_t> t = bakeSurface(c.pattern, kSize);
        int lo = 255, hi = 0, glo = 255, ghi = 0;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                lo = std::min(lo, texel(t, x, y, 0));
                hi = std::max(hi, texel(t, x, y, 0));
                glo = std::min(glo, texel(t, x, y, 1));
                ghi = std::max(ghi, texel(t, x, y, 1));
            }
        }
        EXPECT_GE(hi - lo, c.minSpread);
        if (c.grain) {
            EXPECT_GT(ghi - glo, 8);
        } else {
            EXPECT_EQ(glo, 128) << "brightness unchanged";
            EXPECT_EQ(ghi, 128);
        }
        EXPECT_EQ(t, bakeSurface(c.pattern, kSize)) << "the same every time";
    }
    // The checker's cells are a tile each: kTilesPerRepeat cells a side.
    const std::vector<uint8_t> checker = bakeSurface(SurfacePattern::Checker, kSize);
    const int cell = kSize / kTilesPerRepeat;
    EXPECT_NE(texel(checker, cell / 2, cell / 2, 0), texel(checker, cell + cell / 2, cell / 2, 0));
    EXPECT_EQ(texel(checker, cell / 2, cell / 2, 0), texel(checker, cell + cell / 2, cell + cell / 2, 0));
}

TEST(SurfaceTextures, EveryLayerBakedSideBySideIsTheLayerBakedAlone) {
    const auto layers = bakeSurfaceLayers(kSize);
    for (int layer = 0; layer < kSurfaceLayers; ++layer) {
        EXPECT_EQ(layers[size_t(layer)], bakeSurface(SurfacePattern(layer), kSize)) << "layer " << layer;
    }
}

// The bake reads its noise from lattices worked out ahead: each texel of the water layer is the periodic
// noise of its centre (seeds 5 and 6), as periodicFbm gives it.
TEST(SurfaceTextures, TheWaterLayerHoldsItsTwoNoisesAtEveryTexel) {
    const auto water = bakeSurface(SurfacePattern::Water, kSize);
    const auto toByte = [](float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    int wrong = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float u = (float(x) + 0.5f) / kSize * kTilesPerRepeat,
                        v = (float(y) + 0.5f) / kSize * kTilesPerRepeat;
            wrong += texel(water, x, y, 0) != toByte(periodicFbm(u, v, kTilesPerRepeat, 5));
            wrong += texel(water, x, y, 1) != toByte(periodicFbm(u, v, kTilesPerRepeat, 6));
        }
    }
    EXPECT_EQ(wrong, 0);
}

// Each mip level is half the one above each way, down to one texel, every texel the rounded mean of the
// four above it, channel by channel.
TEST(SurfaceTextures, EachMipLevelAveragesTheOneAbove) {
    const auto layer = bakeSurface(SurfacePattern::Grass, kSize);
    const auto levels = mipLevelsBelow(layer, kSize);
    ASSERT_EQ(levels.size(), 6u);  // 32, 16, 8, 4, 2, 1
    const std::vector<uint8_t>* above = &layer;
    int side = kSize / 2;
    for (const auto& level : levels) {
        ASSERT_EQ(level.size(), size_t(side) * side * 4);
        const auto at = [](const std::vector<uint8_t>& t, int s, int x, int y, int c) {
            return int(t[(size_t(y) * s + x) * 4 + c]);
        };
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                for (int c = 0; c < 4; ++c) {
                    const int sum = at(*above, side * 2, 2 * x, 2 * y, c) + at(*above, side * 2, 2 * x + 1, 2 * y, c) +
                                    at(*above, side * 2, 2 * x, 2 * y + 1, c) +
                                    at(*above, side * 2, 2 * x + 1, 2 * y + 1, c);
                    ASSERT_EQ(at(level, side, x, y, c), (sum + 2) / 4)
                        << "level of " << side << " at " << x << "," << y;
                }
            }
        }
        above = &level;
        side /= 2;
    }
}

}  // namespace
