/*
 * Builds the triangles and sub-rectangles for UI elements in unit coordinates, without any state.
 * Bars become a single quad. Radial fills become a fan from a corner, the middle of an edge or the
 * centre: fillTriangles picks the pivot and angles, addSector splits the sweep at the square's
 * corners, and exitPoint finds where a ray meets the border. The two placement functions return
 * the part of the rectangle that a picture or text block takes.
 */
#include "app/desktop/UiGeometry.h"

#include <algorithm>
#include <cmath>

namespace app::desktop {
namespace {

using engine::Vec2;
using FillMethod = engine::ui::Image::FillMethod;
constexpr float kPi = engine::math::kPi;

void addQuad(std::vector<Vec2>& out, Vec2 min, Vec2 max) {
    // Two counter-clockwise triangles that share the diagonal from min to max.
    out.insert(out.end(), {min, {max.x, min.y}, max, min, max, {min.x, max.y}});
}

// Where a ray from `c` (inside or on the unit square) at `angle` leaves the square.
Vec2 exitPoint(Vec2 c, float angle) {
    const Vec2 d(std::cos(angle), std::sin(angle));
    // The nearest side the ray heads toward wins. Directions almost parallel to a side skip it,
    // which avoids dividing by nearly zero. From the centre at angle 0, t is 0.5 and the exit is
    // (1, 0.5).
    float t = 1e9f;
    if (d.x > 1e-5f) t = std::min(t, (1 - c.x) / d.x);
    if (d.x < -1e-5f) t = std::min(t, -c.x / d.x);
    if (d.y > 1e-5f) t = std::min(t, (1 - c.y) / d.y);
    if (d.y < -1e-5f) t = std::min(t, -c.y / d.y);
    return glm::clamp(c + d * t, Vec2(0), Vec2(1));
}

// A fan from `c` over the angles start .. start + sweep (radians, negative sweep turns clockwise),
// following the square's edge through every corner on the way.
void addSector(std::vector<Vec2>& out, Vec2 c, float start, float sweep) {
    if (std::abs(sweep) < 1e-6f) return;
    const float dir = sweep > 0 ? 1.0f : -1.0f;
    std::vector<float> angles{start};
    const Vec2 corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    std::vector<float> between;
    for (const Vec2& k : corners) {
        const Vec2 v = k - c;
        // A pivot that sits on a corner has no direction to that corner.
        if (glm::length(v) < 1e-6f) continue;
        float a = std::atan2(v.y, v.x);
        // The corner's angle measured from the start in the sweep's direction, in 0 .. 2 pi.
        float along = std::fmod((a - start) * dir, 2 * kPi);
        if (along < 0) along += 2 * kPi;
        // Corners at either end of the sweep are left out, because the end points are added anyway
        // and would give empty triangles.
        if (along > 1e-5f && along < std::abs(sweep) - 1e-5f) between.push_back(along);
    }
    // The corners were gathered in a fixed order; the fan needs them in the order the sweep passes
    // them.
    std::sort(between.begin(), between.end());
    for (float along : between) angles.push_back(start + dir * along);
    angles.push_back(start + sweep);
    for (size_t i = 0; i + 1 < angles.size(); ++i) {
        // Between two neighbouring angles the border is one straight side, so a single triangle
        // covers that part exactly.
        out.insert(out.end(), {c, exitPoint(c, angles[i]), exitPoint(c, angles[i + 1])});
    }
}

}  // namespace

std::vector<Vec2> fillTriangles(FillMethod method, float amount, int origin, bool clockwise) {
    std::vector<Vec2> out;
    amount = engine::math::clamp01(amount);
    // Nothing shown means no triangles, and the caller has to expect an empty list.
    if (amount <= 0) return out;
    const float turn = clockwise ? -1.0f : 1.0f;  // y points up, so clockwise lowers the angle
    switch (method) {
        case FillMethod::Horizontal:
            // Any origin other than 1 counts as 0 for the two bar fills.
            if (origin == 1)
                addQuad(out, {1 - amount, 0}, {1, 1});
            else
                addQuad(out, {0, 0}, {amount, 1});
            break;
        case FillMethod::Vertical:
            if (origin == 1)
                addQuad(out, {0, 1 - amount}, {1, 1});
            else
                addQuad(out, {0, 0}, {1, amount});
            break;
        case FillMethod::Radial90: {
            static constexpr Vec2 kCorner[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
            static constexpr float kInward[4] = {0.125f, -0.125f, -0.375f, 0.375f};  // in turns, toward the middle
            const int o = std::clamp(origin, 0, 3);
            const float mid = kInward[o] * 2 * kPi;
            // The quarter turn is centred on the inward direction, so the sweep starts 45 degrees
            // before it. From the bottom-left corner, clockwise, that is 45 + 45 = 90 degrees, and
            // an amount of 0.5 sweeps down to 45.
            addSector(out, kCorner[o], mid - turn * kPi / 4, turn * amount * kPi / 2);
            break;
        }
        case FillMethod::Radial180: {
            static constexpr Vec2 kEdge[4] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};
            static constexpr float kInward[4] = {0.25f, 0.0f, -0.25f, 0.5f};
            const int o = std::clamp(origin, 0, 3);
            const float mid = kInward[o] * 2 * kPi;
            // The same with a half turn: from the bottom edge, clockwise, the fill starts at 180
            // degrees, on the left, and closes toward the right.
            addSector(out, kEdge[o], mid - turn * kPi / 2, turn * amount * kPi);
            break;
        }
        case FillMethod::Radial360: {
            static constexpr float kStart[4] = {-0.25f, 0.0f, 0.25f, 0.5f};  // bottom, right, top, left
            const int o = std::clamp(origin, 0, 3);
            // A full amount passes all four corners and yields five triangles, as the start lies
            // in the middle of an edge.
            addSector(out, {0.5f, 0.5f}, kStart[o] * 2 * kPi, turn * amount * 2 * kPi);
            break;
        }
    }
    return out;
}

UnitRect fitPreservingAspect(Vec2 rectSize, Vec2 pictureSize) {
    // Without a usable aspect the whole rectangle is returned, which also avoids dividing by zero.
    if (rectSize.x <= 0 || rectSize.y <= 0 || pictureSize.x <= 0 || pictureSize.y <= 0) return {};
    const float rectAspect = rectSize.x / rectSize.y;
    const float pictureAspect = pictureSize.x / pictureSize.y;
    if (pictureAspect > rectAspect) {
        // The picture is wider than the rectangle, so its width fills it: 400 x 100 in 200 x 100
        // gives 2 / 4 = 0.5, from 0.25 to 0.75 in height.
        const float h = rectAspect / pictureAspect;
        return {{0, 0.5f - h / 2}, {1, 0.5f + h / 2}};
    }
    const float w = pictureAspect / rectAspect;
    return {{0.5f - w / 2, 0}, {0.5f + w / 2, 1}};
}

UnitRect alignBlock(engine::ui::TextAnchor alignment, Vec2 rectSize, Vec2 blockSize) {
    const int index = static_cast<int>(alignment);
    const int column = index % 3;  // left, centre, right
    const int row = index / 3;     // upper, middle, lower
    // The block's size as a share of the rectangle; a side without length gives 0 instead of a
    // division by zero.
    const Vec2 unit(rectSize.x > 0 ? blockSize.x / rectSize.x : 0, rectSize.y > 0 ? blockSize.y / rectSize.y : 0);
    const float x = column == 0 ? 0 : column == 1 ? 0.5f - unit.x / 2 : 1 - unit.x;
    // With y up, the upper row hangs from 1: a block 1.5 times the height runs from -0.5 to 1 and
    // spills out at the bottom.
    const float y = row == 0 ? 1 - unit.y : row == 1 ? 0.5f - unit.y / 2 : 0;
    return {{x, y}, {x + unit.x, y + unit.y}};
}

}  // namespace app::desktop
