// The game as a desktop player meets it, at the start of level 1 with real key events in a virtual display:
// the vehicle's shadow on the flat start, its wheels seen from the chase camera (smallest, largest and
// longest vehicle), the road ahead of the large ones, Esc pausing and resuming, C cycling camera modes that
// all show the vehicle, and no phone pedals on the desktop. Pictures are checked by regions, never by image.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "desktop/support/GameProcess.h"
#include "desktop/support/WindowTest.h"

using namespace desktop_test;

namespace {

class Shot {
public:
    explicit Shot(engine::Image image) : image_(std::move(image)) {}
    [[nodiscard]] Rgb at(int x, int y) const {
        const size_t i = (size_t(y) * image_.width + x) * 4;
        return {image_.rgba[i] / 255.0f, image_.rgba[i + 1] / 255.0f, image_.rgba[i + 2] / 255.0f};
    }
    [[nodiscard]] float share(int x0, int y0, int x1, int y1, const std::function<bool(Rgb)>& test) const {
        int hits = 0, total = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x, ++total) hits += test(at(x, y)) ? 1 : 0;
        }
        return total ? float(hits) / float(total) : 0;
    }
    [[nodiscard]] float brightness(int x0, int y0, int x1, int y1) const {
        float sum = 0;
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x, ++n) {
                const Rgb c = at(x, y);
                sum += (c.r + c.g + c.b) / 3;
            }
        }
        return n ? sum / float(n) : 0;
    }

private:
    engine::Image image_;
};

class DesktopPlayTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(display_.running()) << display_.error(); }

    // Level 1 with `vehicle` for `frames` frames; the last one as a picture.
    Shot play(int vehicle, int frames, const std::string& keys = {}, const std::vector<std::string>& extra = {}) {
        const std::string shot = dir_.path() + "/shot" + std::to_string(count_++) + ".png";
        std::vector<std::string> args = {"--level",      "1",
                                         "--vehicle",    std::to_string(vehicle),
                                         "--frames",     std::to_string(frames),
                                         "--fps",        "0",
                                         "--dt",         "0.0166667",  // game time by frames, not by the clock
                                         "--screenshot", shot};
        if (!keys.empty()) args.insert(args.end(), {"--keys", keys});
        args.insert(args.end(), extra.begin(), extra.end());
        const RunResult run = runGame(args, windowEnvironment(display_));
        EXPECT_EQ(run.exitCode, 0) << run.output;
        auto image = readPng(shot);
        if (!image) {
            ADD_FAILURE() << "no picture: " << run.output;
            return Shot(engine::Image{1280, 720, std::vector<uint8_t>(1280 * 720 * 4, 0)});
        }
        EXPECT_EQ(image->width, 1280);
        return Shot(std::move(*image));
    }

    VirtualDisplay display_;
    TempDir dir_{"stunts-play"};
    int count_ = 0;
};

// Level 1's start: the vehicle stands still on flat asphalt until frame 70, so runs agree there.
constexpr int kStill = 70;

bool tyre(Rgb c) { return std::max({c.r, c.g, c.b}) < 0.09f; }
bool asphalt(Rgb c) {
    const float hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
    return hi - lo < 0.08f && hi > 0.1f && hi < 0.5f;
}

TEST_F(DesktopPlayTest, TheVehicleCastsAShadowOnTheFlatStartWhereShadowsAreOn) {
    const Shot off = play(0, kStill, {}, {"--quality", "0"});
    const Shot on = play(0, kStill, {}, {"--quality", "1"});
    // The band of asphalt under the rear bumper, where the sun puts the body's shadow.
    const float lit = off.brightness(560, 600, 680, 620), shaded = on.brightness(560, 600, 680, 620);
    EXPECT_LT(shaded, lit - 0.02f) << "no shadow under the vehicle";
    // Away from the vehicle the ground is the same.
    EXPECT_NEAR(on.brightness(100, 640, 300, 700), off.brightness(100, 640, 300, 700), 0.01f);
}

// The truck's orange, told apart from the kerbs' red, the stars' yellow and the ramps' lighter orange.
bool truckOrange(Rgb c) { return c.r > 0.3f && c.g > 0.42f * c.r && c.g < 0.62f * c.r && c.b < 0.5f * c.g; }

struct VehicleCase {
    const char* name;
    int vehicle;
    int wheelTop, wheelBottom;  // rows of the rear wheels in the picture
    bool (*body)(Rgb);          // the body's colour where it is told apart from the road, or null
};

class WheelsTest : public DesktopPlayTest, public ::testing::WithParamInterface<VehicleCase> {};

TEST_P(WheelsTest, RearWheelsStandOutBelowTheBodyAndTheRoadAheadShows) {
    const VehicleCase& v = GetParam();
    const Shot s = play(v.vehicle, kStill);
    // A dark tyre at each rear corner of the vehicle, left and right of the middle.
    EXPECT_GT(s.share(500, v.wheelTop, 580, v.wheelBottom, tyre), 0.05f) << "no left wheel";
    EXPECT_GT(s.share(700, v.wheelTop, 780, v.wheelBottom, tyre), 0.05f) << "no right wheel";
    // Over the vehicle's roof the course goes on: asphalt, not the vehicle filling the view.
    EXPECT_GT(s.share(570, 285, 710, 340, asphalt), 0.4f) << "the vehicle hides the road ahead";
    // A dark part of a vehicle (a bed floor, a grey body) passes for asphalt; a body of its own colour
    // shows where the vehicle reaches up into the view.
    if (v.body) EXPECT_LT(s.share(440, 250, 840, 340, v.body), 0.01f) << "the body rises into the road ahead";
}

INSTANTIATE_TEST_SUITE_P(SmallestAndLargest, WheelsTest,
                         ::testing::Values(VehicleCase{"Hatch", 0, 520, 640, nullptr},
                                           VehicleCase{"Monster", 12, 520, 640, nullptr},
                                           // The longest, and orange: its body cannot pass for asphalt.
                                           VehicleCase{"Truck", 10, 560, 640, truckOrange}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DesktopPlayTest, EscapePausesAndEscapeAgainResumes) {
    auto panel = [](Rgb c) { return c.r < 0.12f && c.g < 0.14f && c.b < 0.18f; };
    auto bright = [](Rgb c) { return c.r > 0.85f && c.g > 0.85f && c.b > 0.85f; };
    const Shot paused = play(0, kStill + 10, "escape:" + std::to_string(kStill));
    EXPECT_GT(paused.share(200, 200, 1080, 520, panel), 0.6f) << "no pause panel after Esc";
    // The title's letters.
    EXPECT_GT(paused.share(440, 40, 840, 130, bright), 0.03f) << "no PAUSED title";

    const Shot resumed =
        play(0, kStill + 20, "escape:" + std::to_string(kStill) + ",escape:" + std::to_string(kStill + 8));
    EXPECT_LT(resumed.share(200, 200, 1080, 520, panel), 0.1f) << "still paused after a second Esc";
    EXPECT_GT(resumed.share(500, 520, 780, 640, tyre), 0.02f) << "the vehicle is not back";
}

TEST_F(DesktopPlayTest, CameraKeyCyclesModesThatAllShowTheVehicle) {
    // Vehicle 8 is purple: nothing else on the course is.
    auto purple = [](Rgb c) { return c.r > c.g + 0.12f && c.b > c.g + 0.25f; };
    for (int presses = 0; presses < 4; ++presses) {
        std::string keys;
        for (int k = 0; k < presses; ++k)
            keys += (keys.empty() ? "" : ",") + std::string("c:") + std::to_string(60 + 2 * k);
        const Shot s = play(8, kStill + 10, keys);
        EXPECT_GT(s.share(0, 130, 1280, 720, purple), 0.0003f) << "camera mode " << presses << " shows no vehicle";
    }
}

TEST_F(DesktopPlayTest, TheDesktopHidesThePhonePedalsAndAPhoneShowsThem) {
    auto go = [](Rgb c) { return c.g > 0.5f && c.g > c.r + 0.25f && c.g > c.b + 0.2f; };
    // The GO pedal's place, bottom right, over the asphalt.
    const Shot desktop = play(0, kStill);
    EXPECT_LT(desktop.share(1120, 540, 1240, 660, go), 0.01f) << "phone pedals on the desktop";
    const Shot phone = play(0, kStill, {}, {"--platform", "android"});
    EXPECT_GT(phone.share(1120, 540, 1240, 660, go), 0.5f) << "no pedals on the phone";
}

}  // namespace
