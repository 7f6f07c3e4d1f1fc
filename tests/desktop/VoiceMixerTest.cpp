// Mixing the audio model for the sound device: the master volume, voices that end or loop, pitch and
// rate, carrying on smoothly between frames, following the model when a voice jumps, and placing
// voices left and right; and the output making a generated clip's samples off the frame's thread.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "app/desktop/AudioMixer.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/content/AssetDatabase.h"
#include "engine/frame/Engine.h"
#include "engine/object/GameObject.h"

using namespace app::desktop;
using engine::AudioClip;
using engine::PlayingVoice;

namespace {

constexpr int kRate = 1000;  // small numbers keep the arithmetic readable

std::shared_ptr<AudioClip> constant(float value, int frames) {
    return std::make_shared<AudioClip>("dc", frames, 1, kRate, std::vector<float>(size_t(frames), value));
}

// Sample i is i / 1000: the output tells where in the clip it came from.
std::shared_ptr<AudioClip> ramp(int frames, int rate = kRate) {
    std::vector<float> s(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) s[size_t(i)] = float(i) / 1000.0f;
    return std::make_shared<AudioClip>("ramp", frames, 1, rate, std::move(s));
}

PlayingVoice voice(const AudioClip& clip, uint64_t id = 1) {
    PlayingVoice v;
    v.id = id;
    v.clip = &clip;
    return v;
}

std::vector<float> mixFrames(VoiceMixer& mixer, const std::vector<PlayingVoice>& voices, size_t frames,
                             float master = 1) {
    std::vector<float> out(frames * 2, 123.0f);  // junk: the mixer clears first
    mixer.mix(voices, master, {}, out);
    return out;
}

struct VolumeCase {
    const char* name;
    float master;
    float volume;
    float expected;
};
// ctest names a case by what this prints.
void PrintTo(const VolumeCase& c, std::ostream* os) { *os << c.name; }

class MasterVolumeTest : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(MasterVolumeTest, ScalesEveryVoice) {
    const auto clip = constant(0.8f, 100);
    VoiceMixer mixer(kRate);
    PlayingVoice v = voice(*clip);
    v.volume = GetParam().volume;
    const auto out = mixFrames(mixer, {v}, 50, GetParam().master);
    for (float x : out) ASSERT_NEAR(x, GetParam().expected, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Levels, MasterVolumeTest,
                         ::testing::Values(VolumeCase{"Full", 1, 1, 0.8f}, VolumeCase{"HalfMaster", 0.5f, 1, 0.4f},
                                           VolumeCase{"MasterOff", 0, 1, 0}, VolumeCase{"QuietVoice", 1, 0.25f, 0.2f},
                                           VolumeCase{"MasterAboveOneIsClamped", 2, 1, 0.8f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VoiceMixerTest, AVoiceThatEndsLeavesSilenceAndIsForgotten) {
    const auto clip = constant(0.5f, 100);
    VoiceMixer mixer(kRate);
    const auto out = mixFrames(mixer, {voice(*clip)}, 300);
    EXPECT_FLOAT_EQ(out[2 * 99], 0.5f);
    EXPECT_FLOAT_EQ(out[2 * 100], 0.0f);
    EXPECT_FLOAT_EQ(out[2 * 299 + 1], 0.0f);
    EXPECT_EQ(mixer.trackedVoices(), 0u);
}

TEST(VoiceMixerTest, LoopingVoiceWrapsAround) {
    const auto clip = ramp(100);
    VoiceMixer mixer(kRate);
    PlayingVoice v = voice(*clip);
    v.loop = true;
    const auto out = mixFrames(mixer, {v}, 300);
    EXPECT_NEAR(out[2 * 150], out[2 * 50], 1e-5f);
    EXPECT_NEAR(out[2 * 250], 0.05f, 1e-5f);
    EXPECT_EQ(mixer.trackedVoices(), 1u);
}

TEST(VoiceMixerTest, PitchAndClipRateSetTheSpeed) {
    const auto same = ramp(400);
    const auto half = ramp(400, kRate / 2);
    VoiceMixer mixer(kRate);
    PlayingVoice fast = voice(*same, 1);
    fast.pitch = 2;
    const auto out = mixFrames(mixer, {fast}, 100);
    EXPECT_NEAR(out[2 * 40], 0.080f, 1e-5f);
    // A clip at half the device rate plays each sample for two frames (interpolated between).
    VoiceMixer other(kRate);
    const auto slow = mixFrames(other, {voice(*half, 2)}, 100);
    EXPECT_NEAR(slow[2 * 40], 0.020f, 1e-5f);
    EXPECT_NEAR(slow[2 * 41], 0.0205f, 1e-5f);
}

TEST(VoiceMixerTest, CarriesOnAcrossFramesAndFollowsAJump) {
    const auto clip = ramp(2000);
    PlayingVoice v = voice(*clip);
    v.pitch = 1.5f;
    VoiceMixer whole(kRate), split(kRate);
    const auto once = mixFrames(whole, {v}, 128);
    // The model still says 0 at the second call: the mixer's own cursor is ahead by what it queued.
    auto first = mixFrames(split, {v}, 64);
    const auto second = mixFrames(split, {v}, 64);
    first.insert(first.end(), second.begin(), second.end());
    for (size_t i = 0; i < once.size(); ++i) ASSERT_NEAR(first[i], once[i], 1e-5f) << i;
    // The game moved the voice on by a second: the mix follows.
    v.position = 1.0;
    const auto jumped = mixFrames(split, {v}, 4);
    EXPECT_NEAR(jumped[0], 1.0f, 1e-4f);
}

TEST(VoiceMixerTest, PlacesVoicesBetweenTheEars) {
    const auto clip = constant(0.5f, 100);
    VoiceMixer mixer(kRate);
    Listener ear{{0, 0, 0}, {1, 0, 0}};
    PlayingVoice right = voice(*clip);
    right.spatialBlend = 1;
    right.worldPosition = {3, 0, 0};
    const StereoGain g = spatialGain(right, ear);
    EXPECT_GT(g.right, g.left * 4);
    // Further away is quieter; a flat voice is not placed at all.
    PlayingVoice far = right;
    far.worldPosition = {30, 0, 0};
    EXPECT_LT(spatialGain(far, ear).right, g.right);
    PlayingVoice flat = right;
    flat.spatialBlend = 0;
    EXPECT_FLOAT_EQ(spatialGain(flat, ear).left, 1);
    EXPECT_FLOAT_EQ(spatialGain(flat, ear).right, 1);
}

// A generated clip of the content is made on a thread of its own at its first play: the frame that plays
// it goes on at once, and the samples are there a little later. The clip's maker here waits until it is
// let go, so a frame that made the samples itself would hang (caught by the time limit).
TEST(AudioOutputTest, AClipsFirstPlayLeavesTheMakingToAThreadOfItsOwn) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    engine::Engine engine;
    std::promise<void> letGo;
    std::shared_future<void> gate = letGo.get_future().share();
    auto madeOn = std::make_shared<std::thread::id>();
    auto clip = std::make_shared<AudioClip>("slow", 441, 1, 44100, AudioClip::SampleMaker([gate, madeOn] {
                                                *madeOn = std::this_thread::get_id();
                                                gate.wait();
                                                return std::vector<float>(441, 0.5f);
                                            }));
    ASSERT_TRUE(engine::AssetDatabase::current().add(AudioClip::assetKind, "slow", clip));
    auto& source = engine::GameObject::create("Speaker")->addComponent<engine::AudioSource>();
    source.clip = clip;
    source.loop = true;
    source.play();
    AudioOutput output;
    if (!output.open()) GTEST_SKIP() << "no audio device";

    auto frame = std::async(std::launch::async, [&] { output.update(engine.audio(), Listener{}, 1.0f / 60); });
    const bool frameWentOn = frame.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    EXPECT_TRUE(frameWentOn) << "the frame waited for the clip's samples";
    EXPECT_FALSE(clip->samplesMade());
    letGo.set_value();
    frame.wait();
    for (int i = 0; i < 500 && !clip->samplesMade(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(clip->samplesMade());
    EXPECT_NE(*madeOn, std::this_thread::get_id());
    output.update(engine.audio(), Listener{}, 1.0f / 60);  // the voice joins the mix
}

}  // namespace
