// The vehicle's sounds on the mixed output, as the desktop's mixer makes it from the audio model (no sound
// device): the engine note's dominant frequency rises with speed, the screech sounds only while the tyres
// slide, and the driving sounds stop while the game is paused.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "E2eSupport.h"
#include "app/desktop/AudioMixer.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/input/InputSystem.h"
#include "engine/scene/Find.h"
#include "platform/vehicle/VehicleController.h"
#include "vehicle/VehicleSounds.h"

namespace {

constexpr int kRate = 8000;

class VehicleSoundTest : public e2e::GameplayScene {
protected:
    // Half a second of the voices whose clip name starts with `prefix`, mixed to mono.
    std::vector<float> mix(const std::string& prefix) {
        std::vector<engine::PlayingVoice> voices;
        for (const engine::PlayingVoice& v : engine().audio().playingVoices()) {
            if (v.clip && v.clip->assetName().rfind(prefix, 0) == 0) voices.push_back(v);
        }
        app::desktop::VoiceMixer mixer(kRate);
        std::vector<float> stereo(kRate, 0.0f);  // half a second, two channels
        mixer.mix(voices, 1.0f, {}, stereo);
        std::vector<float> mono(stereo.size() / 2);
        for (size_t i = 0; i < mono.size(); ++i) mono[i] = 0.5f * (stereo[2 * i] + stereo[2 * i + 1]);
        return mono;
    }
    static float rms(const std::vector<float>& s) {
        double sum = 0;
        for (float v : s) sum += double(v) * v;
        return s.empty() ? 0.0f : float(std::sqrt(sum / double(s.size())));
    }
    // The strongest frequency between 20 Hz and 1 kHz, to the hertz.
    static float dominant(const std::vector<float>& s) {
        float best = 0, bestPower = -1;
        for (int hz = 20; hz <= 1000; ++hz) {
            double re = 0, im = 0;
            const double w = 2 * engine::math::kPi * hz / kRate;
            for (size_t i = 0; i < s.size(); ++i) {
                re += s[i] * std::cos(w * double(i));
                im += s[i] * std::sin(w * double(i));
            }
            const double power = re * re + im * im;
            if (power > bestPower) bestPower = float(power), best = float(hz);
        }
        return best;
    }
    void hold(engine::KeyCode key, bool down) { engine().input().feedKey(key, down); }
};

TEST_F(VehicleSoundTest, EngineNoteRisesWithSpeedScreechOnlyWhileSlidingAndSilenceWhenPaused) {
    game::GameManager& gm = play(1, 0);
    auto* sounds = engine::findObjectOfType<game::VehicleSounds>();
    auto* car = engine::findObjectOfType<platform::VehicleController>();
    ASSERT_NE(sounds, nullptr);
    ASSERT_NE(car, nullptr);
    frames(30);  // standing at the start, idling
    const float idle = dominant(mix("Engine"));
    EXPECT_GT(rms(mix("Engine")), 0.01f) << "no engine note at idle";

    hold(engine::KeyCode::W, true);
    ASSERT_TRUE(until([&] { return car->speed() > 12; }, 8)) << "the car never got going";
    const float middle = dominant(mix("Engine"));
    ASSERT_TRUE(until([&] { return car->speed() > 22; }, 8));
    const float fast = dominant(mix("Engine"));
    EXPECT_GT(middle, idle * 1.2f) << "idle " << idle << " Hz, at 12 m/s " << middle << " Hz";
    EXPECT_GT(fast, middle * 1.05f) << "at 12 m/s " << middle << " Hz, at 22 m/s " << fast << " Hz";
    // Rolling straight at speed: the tyres grip, no screech.
    EXPECT_LT(rms(mix("TyreScreech")), 0.005f) << "screech while gripping";

    // A handbrake turn slides the tail out: the screech sounds while it lasts.
    hold(engine::KeyCode::Space, true);
    hold(engine::KeyCode::D, true);
    float loudest = 0;
    for (int k = 0; k < 40; ++k) {
        frames(1);
        loudest = std::max(loudest, rms(mix("TyreScreech")));
    }
    EXPECT_GT(loudest, 0.02f) << "no screech in a handbrake slide";
    hold(engine::KeyCode::Space, false);
    hold(engine::KeyCode::D, false);

    // Paused, the vehicle is hidden and its sounds stop; resumed, the engine is back.
    game::role<game::RunPanels>(gm).Pause();
    frames(5);
    EXPECT_LT(rms(mix("Engine")) + rms(mix("TyreScreech")) + rms(mix("Wind")), 1e-4f) << "driving sounds while paused";
    game::role<game::RunPanels>(gm).Resume();
    frames(5);
    EXPECT_GT(rms(mix("Engine")), 0.01f) << "the engine did not come back after the pause";
    hold(engine::KeyCode::W, false);
}

TEST(VehicleSoundPitch, PitchRisesWithSpeedAndThrottleWithinItsRange) {
    game::VehicleSounds s;
    s.idlePitch = 0.8f;
    s.topPitch = 2.6f;
    EXPECT_FLOAT_EQ(s.pitchFor(0, 0), 0.8f);
    EXPECT_FLOAT_EQ(s.pitchFor(1, 1), 2.6f);
    float last = 0;
    for (float share : {0.0f, 0.1f, 0.3f, 0.6f, 1.0f}) {
        EXPECT_GT(s.pitchFor(share, 0.5f), last) << share;
        last = s.pitchFor(share, 0.5f);
    }
    EXPECT_GT(s.pitchFor(0.3f, 1), s.pitchFor(0.3f, 0));
    EXPECT_FLOAT_EQ(s.pitchFor(5, 5), 2.6f);  // clamped
}

}  // namespace
