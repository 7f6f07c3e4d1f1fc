// The shapes UI images and labels are drawn with: the part of a filled image that shows, pictures
// kept to their aspect, text blocks placed by alignment.
#include <gtest/gtest.h>

#include <cmath>

#include "app/desktop/UiGeometry.h"

using namespace app::desktop;
using engine::Vec2;
using Fill = engine::ui::Image::FillMethod;
using engine::ui::TextAnchor;

namespace {

float area(const std::vector<Vec2>& triangles) {
    float sum = 0;
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        const Vec2 a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
        sum += std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
    }
    return sum;
}

bool covers(const std::vector<Vec2>& triangles, Vec2 p) {
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        const Vec2 a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
        auto side = [&](Vec2 u, Vec2 v) { return (v.x - u.x) * (p.y - u.y) - (v.y - u.y) * (p.x - u.x); };
        const float d1 = side(a, b), d2 = side(b, c), d3 = side(c, a);
        const bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
        if (!(neg && pos)) return true;
    }
    return false;
}

struct FillCase {
    const char* name;
    Fill method;
    float amount;
    int origin;
    bool clockwise;
    float expectedArea;
    Vec2 shown;   // a point that must be drawn (when anything is)
    Vec2 hidden;  // a point that must not
};
// ctest names a case by what this prints.
void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

class FillTest : public ::testing::TestWithParam<FillCase> {};

TEST_P(FillTest, ShowsTheFilledPartOnly) {
    const FillCase& c = GetParam();
    const auto triangles = fillTriangles(c.method, c.amount, c.origin, c.clockwise);
    EXPECT_NEAR(area(triangles), c.expectedArea, 1e-4f);
    if (c.expectedArea > 0) {
        EXPECT_TRUE(covers(triangles, c.shown));
    }
    EXPECT_FALSE(covers(triangles, c.hidden));
    for (const Vec2& p : triangles) {
        EXPECT_TRUE(p.x >= -1e-5f && p.x <= 1 + 1e-5f && p.y >= -1e-5f && p.y <= 1 + 1e-5f) << p.x << ", " << p.y;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Methods, FillTest,
    ::testing::Values(
        FillCase{"HorizontalFromLeft", Fill::Horizontal, 0.3f, 0, true, 0.3f, {0.1f, 0.5f}, {0.5f, 0.5f}},
        FillCase{"HorizontalFromRight", Fill::Horizontal, 0.3f, 1, true, 0.3f, {0.9f, 0.5f}, {0.5f, 0.5f}},
        FillCase{"VerticalFromBottom", Fill::Vertical, 0.75f, 0, true, 0.75f, {0.5f, 0.7f}, {0.5f, 0.9f}},
        FillCase{"VerticalFromTop", Fill::Vertical, 0.25f, 1, true, 0.25f, {0.5f, 0.9f}, {0.5f, 0.5f}},
        // From the bottom, clockwise: the first quarter sweeps over the bottom-left quarter.
        FillCase{"Radial360Quarter", Fill::Radial360, 0.25f, 0, true, 0.25f, {0.2f, 0.2f}, {0.8f, 0.2f}},
        FillCase{"Radial360QuarterCounter", Fill::Radial360, 0.25f, 0, false, 0.25f, {0.8f, 0.2f}, {0.2f, 0.2f}},
        FillCase{"Radial360Eighth", Fill::Radial360, 0.125f, 0, true, 0.125f, {0.3f, 0.1f}, {0.1f, 0.3f}},
        FillCase{"Radial360FromTopHalf", Fill::Radial360, 0.5f, 2, true, 0.5f, {0.8f, 0.5f}, {0.2f, 0.5f}},
        FillCase{"Radial360Whole", Fill::Radial360, 1.0f, 0, true, 1.0f, {0.95f, 0.95f}, {2, 2}},
        // Radial 90 from the bottom-left corner, clockwise, starts along the left edge.
        FillCase{"Radial90Half", Fill::Radial90, 0.5f, 0, true, 0.5f, {0.2f, 0.8f}, {0.8f, 0.2f}},
        // Radial 180 from the bottom edge, clockwise, starts on the left.
        FillCase{"Radial180Half", Fill::Radial180, 0.5f, 0, true, 0.5f, {0.2f, 0.5f}, {0.8f, 0.5f}},
        FillCase{"Radial180FromLeftWhole", Fill::Radial180, 1.0f, 1, true, 1.0f, {0.9f, 0.1f}, {2, 2}},
        FillCase{"EmptyDrawsNothing", Fill::Radial360, 0.0f, 0, true, 0.0f, {2, 2}, {0.5f, 0.5f}},
        FillCase{"AmountIsClamped", Fill::Horizontal, 1.7f, 0, true, 1.0f, {0.99f, 0.5f}, {2, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UiGeometryTest, PreservedAspectIsCentredAndFits) {
    // A wide picture in a square keeps its full width; a tall one its full height.
    const UnitRect wide = fitPreservingAspect({100, 100}, {200, 100});
    EXPECT_FLOAT_EQ(wide.min.x, 0);
    EXPECT_FLOAT_EQ(wide.max.x, 1);
    EXPECT_FLOAT_EQ(wide.min.y, 0.25f);
    EXPECT_FLOAT_EQ(wide.max.y, 0.75f);
    const UnitRect tall = fitPreservingAspect({200, 100}, {50, 100});
    EXPECT_FLOAT_EQ(tall.min.x, 0.375f);
    EXPECT_FLOAT_EQ(tall.max.x, 0.625f);
    EXPECT_FLOAT_EQ(tall.max.y, 1);
    // Nothing to keep: the whole rectangle.
    EXPECT_FLOAT_EQ(fitPreservingAspect({100, 100}, {0, 0}).max.x, 1);
}

TEST(UiGeometryTest, TextBlocksSitByAlignment) {
    const Vec2 rect{200, 100}, block{50, 20};
    const UnitRect upperLeft = alignBlock(TextAnchor::UpperLeft, rect, block);
    EXPECT_FLOAT_EQ(upperLeft.min.x, 0);
    EXPECT_FLOAT_EQ(upperLeft.max.y, 1);
    EXPECT_FLOAT_EQ(upperLeft.min.y, 0.8f);
    const UnitRect centre = alignBlock(TextAnchor::MiddleCenter, rect, block);
    EXPECT_FLOAT_EQ(centre.min.x, 0.375f);
    EXPECT_FLOAT_EQ(centre.min.y, 0.4f);
    const UnitRect lowerRight = alignBlock(TextAnchor::LowerRight, rect, block);
    EXPECT_FLOAT_EQ(lowerRight.max.x, 1);
    EXPECT_FLOAT_EQ(lowerRight.min.y, 0);
    // Too tall for its rectangle: an upper label runs out at the bottom, not the top.
    const UnitRect overflow = alignBlock(TextAnchor::UpperCenter, rect, {50, 150});
    EXPECT_FLOAT_EQ(overflow.max.y, 1);
    EXPECT_LT(overflow.min.y, 0);
}

}  // namespace
