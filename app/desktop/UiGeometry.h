#pragma once
// The shapes UI elements are drawn with, in the unit square of their rectangle (0,0 bottom-left,
// 1,1 top-right): the part of a filled image that shows, and where a picture or a text block sits
// inside its rectangle. Texture coordinates are the same unit coordinates, so the sprite is cut, not
// squeezed, as a bar fills.

#include <vector>

#include "engine/math/Math.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace app::desktop {

struct UnitRect {
    engine::Vec2 min{0, 0};
    engine::Vec2 max{1, 1};
};

// Triangles (three points each) covering the shown part of a filled image. Horizontal origin 0 is the
// left edge, 1 the right; vertical 0 bottom, 1 top; radial 90 origins are the corners bottom-left,
// top-left, top-right, bottom-right; radial 180 and 360 origins are the edges bottom, left, top, right
// (180) and bottom, right, top, left (360), as designers know them.
[[nodiscard]] std::vector<engine::Vec2> fillTriangles(engine::ui::Image::FillMethod method, float amount, int origin,
                                                      bool clockwise);

// The part of a rectangle of `rectSize` a picture of `pictureSize` takes when its aspect is kept:
// centred, as large as fits.
[[nodiscard]] UnitRect fitPreservingAspect(engine::Vec2 rectSize, engine::Vec2 pictureSize);

// Where a text block of `blockSize` sits in a rectangle of `rectSize` (same units) for an alignment;
// a block larger than the rectangle overflows on the side away from the anchor.
[[nodiscard]] UnitRect alignBlock(engine::ui::TextAnchor alignment, engine::Vec2 rectSize, engine::Vec2 blockSize);

}  // namespace app::desktop
