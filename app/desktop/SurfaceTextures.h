#pragma once
// The surface patterns baked once into tiling textures, one layer per engine::SurfacePattern, so a pixel
// pays one filtered fetch instead of octaves of noise (on a software renderer every octave costs on
// every pixel, and far surfaces come out smoother too). A layer holds what the pattern does, not its
// colours, so every material of a pattern shares it and the colours stay the material's:
//   red    the share of the material's second colour (0 its colour .. 1 the second)
//   green  brightness / 2 (grain, blades), 0.5 is the colour unchanged
// The water layer holds two ripple noises instead (red, green), which its shader drifts apart in time;
// layer 0 (Plain) holds the clouds' noise in red. Plain data, no GL, so it is tested headless.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/render/MeshRenderer.h"

namespace app::desktop {

// A layer repeats every this many of the material's tiles: the noise is periodic over it, so the seams
// line up, and the repeat is long enough not to show along a road.
inline constexpr int kTilesPerRepeat = 4;
// One layer per pattern, Plain (the clouds) to Stripes.
inline constexpr int kSurfaceLayers = 7;

// RGBA8, size x size texels covering kTilesPerRepeat tiles each way.
[[nodiscard]] std::vector<uint8_t> bakeSurface(engine::SurfacePattern pattern, int size);
// The window's layers are this size.
inline constexpr int kSurfaceSize = 512;

// Every layer, in pattern order, baked in bands of rows on every core: the same texels as
// bakeSurface, in a fraction of the start-up's time.
[[nodiscard]] std::array<std::vector<uint8_t>, kSurfaceLayers> bakeSurfaceLayers(int size);

// A layer as the renderer uploads it: its mip levels, the full size first, and what it makes of the
// material's two colours on average (a texel gives colour * (1 - red) * 2 green + second * red * 2 green),
// for the look without the layer.
struct BakedSurface {
    std::vector<std::vector<uint8_t>> levels;
    float firstShare = 0, secondShare = 0;
};

// The window's layers (kSurfaceSize) baked ahead on threads of their own: started as the window's program
// starts, the bake overlaps opening the window, the GL context and the first scene, and the renderer takes
// it when it makes its textures (baking then if nothing was started).
void startBakingSurfaces();
[[nodiscard]] std::array<BakedSurface, kSurfaceLayers> takeBakedSurfaces();

// The mip levels below a size x size RGBA8 layer (size a power of two), down to 1 x 1: each texel the
// rounded mean of the four above it, as the driver's own mipmap generation would give, without the
// shaders a software renderer compiles for that (most of the start-up's time there).
[[nodiscard]] std::vector<std::vector<uint8_t>> mipLevelsBelow(const std::vector<uint8_t>& layer, int size);

// Periodic value noise, three octaves over `period` lattice cells: 0..1, tiling over the period.
[[nodiscard]] float periodicFbm(float x, float y, int period, uint32_t seed = 0) noexcept;

}  // namespace app::desktop
