// The audio model (voices, one-shots, master volume, clips and WAV files), the animator (transitions,
// curves, events) and particles.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/Wav.h"
#include "engine/base/Log.h"
#include "engine/content/AssetDatabase.h"
#include "engine/frame/Engine.h"
#include "engine/object/Behaviour.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

using namespace engine;

namespace {

// Steps an engine through frames of chosen length and checks the exact state that sound, animation
// and particles reach after each one. The fixtures each hold their own Engine and build a small
// scene with GameObject::create, so a test sets up components, calls frame() or runFrames(), then
// reads voices, poses or particle counts. Tests without a fixture decode documents and files
// directly, or write a temporary content folder first and load from it by name. The log is shared
// between tests, so those that look for a message turn capture on and clear it beforehand. The
// expected numbers depend on the frame lengths and clip durations, so changing one means
// recomputing the other.
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setCapture(true);
        Log::clearCaptured();
        source = &GameObject::create("Speaker")->addComponent<AudioSource>();
    }
    Engine engine;
    AudioSource* source = nullptr;
    // Half a second is five frames of 0.1 s, the step most tests here use; voice counts and
    // positions below follow from that length.
    std::shared_ptr<AudioClip> half = AudioClip::tone("beep", 440, 0.5f);
};

// A minimal RIFF/WAVE file: 16-bit PCM with the given interleaved samples.
std::vector<uint8_t> wav16(int channels, int rate, const std::vector<int16_t>& samples) {
    // The header built here is 44 bytes, and other tests patch it by offset: the format code is at
    // byte 20, the bits per sample at 34, the data chunk's tag at 36 and its size at 40. Adding or
    // moving a field shifts those offsets.
    std::vector<uint8_t> out;
    // RIFF numbers are little-endian, so the lowest byte goes out first whatever the byte order of
    // the machine running the test.
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    auto put16 = [&](uint16_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    // Copies exactly four characters and leaves out the terminating zero, so each tag must be four
    // long; that is why "fmt " carries a trailing space.
    auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    tag("RIFF");
    // The RIFF size leaves out its own tag and size field: 44 header bytes minus 8 gives 36, plus
    // the samples.
    put32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    // The size of the format chunk, 16 bytes for plain PCM; the six fields that follow add up to
    // it.
    put32(16);
    put16(1);
    put16(uint16_t(channels));
    put32(uint32_t(rate));
    // Bytes per second, then bytes per frame. For stereo at 8000 Hz these are 8000 * 2 * 2 = 32000
    // and 4.
    put32(uint32_t(rate * channels * 2));
    put16(uint16_t(channels * 2));
    put16(16);
    tag("data");
    put32(dataBytes);
    for (int16_t s : samples) put16(static_cast<uint16_t>(s));
    return out;
}

}  // namespace

// Each playOneShot adds a voice with its own position and volume. The second starts 0.2 s after
// the first, so at 0.5 s the first ends while the second is at 0.3 s, and two more frames end that
// one too.
TEST_F(AudioTest, OneShotsOverlapAndEachEndsWithItsClip) {
    source->playOneShot(half);
    engine.runFrames(2, 0.1f);
    source->playOneShot(half, 0.5f);
    ASSERT_EQ(engine.audio().voiceCount(), 2u);
    const auto voices = engine.audio().playingVoices();
    EXPECT_NEAR(voices[0].position, 0.2, 1e-6);
    EXPECT_EQ(voices[1].position, 0);
    EXPECT_FLOAT_EQ(voices[1].volume, 0.5f);
    EXPECT_TRUE(source->isPlaying());

    engine.runFrames(3, 0.1f);  // the first is 0.5 s in: done
    ASSERT_EQ(engine.audio().voiceCount(), 1u);
    EXPECT_NEAR(engine.audio().playingVoices()[0].position, 0.3, 1e-6);
    engine.runFrames(2, 0.1f);
    EXPECT_EQ(engine.audio().voiceCount(), 0u);
    EXPECT_FALSE(source->isPlaying());
}

// A source has one voice for play(), which time() reports, besides those of its one-shots. Calling
// play() again puts that voice back to 0 instead of adding a third.
TEST_F(AudioTest, PlayRestartsItsOwnVoiceLoopsAndStops) {
    source->clip = half;
    source->loop = true;
    source->play();
    source->playOneShot(half);
    engine.runFrames(3, 0.1f);
    source->play();  // restarts its own voice; the one-shot goes on
    EXPECT_EQ(source->time(), 0);
    EXPECT_EQ(engine.audio().voiceCount(), 2u);
    // 0.7 s after the restart the 0.5 s loop has wrapped once and stands at 0.2 s. The one-shot
    // was already at 0.3 s before it, so it has ended and a single voice is left.
    engine.runFrames(7, 0.1f);
    EXPECT_TRUE(source->isPlaying()) << "a looping clip plays past its end";
    EXPECT_NEAR(source->time(), 0.2f, 1e-5f);
    EXPECT_EQ(engine.audio().voiceCount(), 1u);
    source->stop();
    EXPECT_FALSE(source->isPlaying());
}

// Three ways to hold a sound are kept apart: the time scale does not touch voices, the listener's
// pause freezes them all, and the source's pause freezes its own and takes it out of
// playingVoices().
TEST_F(AudioTest, VoicesRunOnRealTimeAndHoldWhilePaused) {
    source->clip = half;
    source->play();
    engine.time().timeScale = 0;
    engine.frame(0.1f);
    EXPECT_NEAR(source->time(), 0.1f, 1e-5f) << "menus in a paused game still sound";

    AudioListener::setPause(true);
    engine.frame(0.1f);
    EXPECT_NEAR(source->time(), 0.1f, 1e-5f);
    AudioListener::setPause(false);
    source->pause();
    engine.frame(0.1f);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(engine.audio().playingVoices().empty());
    source->unPause();
    // Pitch multiplies how fast the clip is read: from the held 0.1 s, one frame of 0.1 s at pitch
    // 2 adds 0.2 s and gives 0.3 s. The paused frames add nothing.
    source->pitch = 2;
    engine.frame(0.1f);
    EXPECT_NEAR(source->time(), 0.3f, 1e-5f);

    // The master volume is clamped to 1 at the top, so 1.5 reads back as 1.
    AudioListener::setVolume(1.5f);
    EXPECT_EQ(AudioListener::volume(), 1.0f);
    AudioListener::setVolume(0.25f);
    EXPECT_EQ(AudioListener::volume(), 0.25f);
    // Muting keeps the voice in the list at volume 0 rather than removing it, so index 0 is still
    // there to read.
    source->mute = true;
    EXPECT_EQ(engine.audio().playingVoices()[0].volume, 0.0f);
}

// Disabling a source ends its voice at once, with no frame in between, and a one-shot asked of a
// disabled source adds no voice and logs a warning. Destroying the object must not leave a voice
// behind either.
TEST_F(AudioTest, SilencedSourcesStopTheirSounds) {
    source->clip = half;
    source->play();
    source->setEnabled(false);
    EXPECT_FALSE(source->isPlaying());
    source->playOneShot(half);
    EXPECT_EQ(engine.audio().voiceCount(), 0u);
    EXPECT_TRUE(Log::contains("cannot play a disabled audio source", LogLevel::Warning));

    source->setEnabled(true);  // plays on awake again
    EXPECT_TRUE(source->isPlaying());
    destroy(&source->gameObject());
    engine.frame(0.1f);
    engine.frame(0.1f);
    EXPECT_EQ(engine.audio().voiceCount(), 0u);
}

TEST(AudioClipTest, GeneratedClipsHaveTheirLength) {
    // 0.5 s at 8000 Hz is 4000 frames. One period of 100 Hz takes 80 samples, so the sine reaches
    // its peak at sample 20.
    const auto tone = AudioClip::tone("t", 100, 0.5f, 1.0f, 8000);
    EXPECT_EQ(tone->frames(), 4000);
    EXPECT_FLOAT_EQ(tone->length(), 0.5f);
    EXPECT_NEAR(tone->samples()[20], 1.0f, 1e-3f) << "a quarter period of 100 Hz at 8 kHz";
    const auto sweep = AudioClip::sweep("s", 100, 400, 1.0f);
    EXPECT_EQ(sweep->samples().size(), static_cast<size_t>(AudioClip::kDefaultRate));
    // Noise is repeatable: the last argument is the seed, and two clips made with 7 hold equal
    // samples.
    EXPECT_EQ(AudioClip::noise("n", 0.1f, 7)->samples(), AudioClip::noise("n", 0.1f, 7)->samples());
    // A silent clip carries a length without any samples, so code that reads samples() must not
    // work out its size from length().
    EXPECT_TRUE(AudioClip::silent("q", 2)->samples().empty());
    EXPECT_FLOAT_EQ(AudioClip::silent("q", 2)->length(), 2.0f);
}

TEST(AudioClipTest, WavFilesDecodeAndBadOnesAreRefused) {
    // Four interleaved samples in two channels make two frames. They cover zero, a midpoint and
    // both ends of the 16-bit range.
    const auto good = wav16(2, 8000, {0, 16384, -32768, 32767});
    std::string error;
    auto clip = AudioClip::fromWav("w", good, &error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_EQ(clip->frames(), 2);
    EXPECT_EQ(clip->frequency(), 8000);
    // Samples are divided by 32768, so the lowest value maps to exactly -1 and the highest stays
    // just below 1.
    EXPECT_EQ(clip->samples(), (std::vector<float>{0.0f, 0.5f, -1.0f, 32767 / 32768.0f}));

    auto truncated = good;
    // The data chunk still claims 8 bytes but only 5 are left, so the decoder has to compare the
    // claimed size with the real end of the file.
    truncated.resize(truncated.size() - 3);
    auto noData = good;
    // Renames the data chunk at byte 36 without changing its size, so the file is well formed but
    // has nothing to play.
    std::memcpy(noData.data() + 36, "junk", 4);
    auto badFormat = good;
    badFormat[20] = 2;  // ADPCM
    auto odd = good;
    odd[34] = 12;  // 12-bit samples
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    } bad[] = {
        {"empty", {}, "not a RIFF/WAVE file"},
        {"truncated", truncated, "runs past the end"},
        {"no data chunk", noData, "no data chunk"},
        {"compressed", badFormat, "neither PCM nor float"},
        {"odd sample size", odd, "unsupported WAV sample size"},
    };
    for (const auto& b : bad) {
        std::string why;
        EXPECT_FALSE(decodeWav(b.bytes, &why)) << b.what;
        EXPECT_NE(why.find(b.reason), std::string::npos) << b.what << ": " << why;
    }
}

namespace {

// Receives animation events by name through the registry.
class EventProbe : public Behaviour {
public:
    std::vector<int> hits;
    int ends = 0;
    void hit(int n) { hits.push_back(n); }
    void end() { ++ends; }
    // Ties the operation names used in the clips' events to the methods; a clip event spelled
    // differently from these finds no receiver.
    static void reflect(TypeBuilder<EventProbe>& b) { b.op("Hit", &EventProbe::hit).op("End", &EventProbe::end); }
};

// Builds Panel > Fill > Badge, with an Image on Fill. Curves find their targets by these object
// names, so renaming an object here means changing the paths in panelController() as well.
class AnimatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setCapture(true);
        Log::clearCaptured();
        // The registry is a singleton that outlives each test, while SetUp runs before every one,
        // so the same type is added again under the same name.
        TypeRegistry::instance().add<EventProbe>("AnimatorTestEventProbe");
        panel = GameObject::create("Panel");
        fill = GameObject::create("Fill", &panel->transform());
        fill->addComponent<ui::RectTransform>();
        image = &fill->addComponent<ui::Image>();
        badge = GameObject::create("Badge", &fill->transform());
    }

    // Hidden <-> Shown: trigger "Open" shows, bool "Closed" hides, and "Flash" plays once then returns.
    std::shared_ptr<AnimatorController> panelController() {
        // Over one second Fill goes from transparent white to opaque red, Badge turns on at 0.5 s,
        // and the animated object grows from nothing. The empty path of the scale curve means the
        // object that holds the Animator.
        auto show = std::make_shared<AnimationClip>("show", 1.0f);
        show->addCurve("Fill", CurveProperty::Color, {{0, {1, 1, 1, 0}}, {1, {1, 0, 0, 1}}});
        show->addCurve("Fill/Badge", CurveProperty::Active, {{0, {0, 0, 0, 0}}, {0.5f, {1, 0, 0, 0}}});
        show->addCurve("", CurveProperty::Scale, {{0, {0, 0, 1, 0}}, {1, {1, 1, 1, 0}}});
        auto flash = std::make_shared<AnimationClip>("flash", 0.5f);
        flash->addCurve("Fill", CurveProperty::FillAmount, {{0, {0, 0, 0, 0}}, {0.5f, {1, 0, 0, 0}}});
        auto c = std::make_shared<AnimatorController>("panel");
        c->addParameter("Open", AnimatorParameterType::Trigger);
        c->addParameter("Closed", AnimatorParameterType::Bool);
        c->addParameter("Flash", AnimatorParameterType::Trigger);
        // Added first and with no other default named, Hidden is where an animator starts. It has
        // no clip, so it drives no property.
        c->addState("Hidden", nullptr);
        c->addState("Shown", show);
        c->addState("Flash", flash);
        c->addTransition("Hidden", "Shown", {{"Open", ConditionMode::If}});
        c->addTransition("Shown", "Hidden", {{"Closed", ConditionMode::If}});
        // "*" lets Flash be entered from whichever state is current.
        c->addTransition("*", "Flash", {{"Flash", ConditionMode::If}});
        // With no condition, the exit time alone triggers this: 1.0 is one full play of the clip,
        // here 0.5 s.
        c->addTransition("Flash", "Shown", {}, 1.0f);
        return c;
    }

    Engine engine;
    GameObject* panel = nullptr;
    GameObject* fill = nullptr;
    GameObject* badge = nullptr;
    ui::Image* image = nullptr;
};

}  // namespace

// A trigger is used up by the transition it causes, while a bool keeps its value until it is set
// again. That is why Closed brings Shown back to Hidden, and why Hidden then stays put although
// Open was set earlier.
TEST_F(AnimatorTest, TriggerAndBoolConditionsMoveBetweenStates) {
    auto& animator = panel->addComponent<Animator>();
    animator.controller = panelController();
    engine.frame(0.1f);
    EXPECT_EQ(animator.currentStateName(), "Hidden");

    animator.setTrigger("Open");
    engine.frame(0.1f);
    EXPECT_TRUE(animator.isInState("Shown"));

    animator.setBool("Closed", true);
    EXPECT_TRUE(animator.getBool("Closed"));
    engine.frame(0.1f);
    EXPECT_TRUE(animator.isInState("Hidden"));
    engine.frame(0.1f);
    EXPECT_TRUE(animator.isInState("Hidden")) << "the trigger was used up by the first transition";

    // From any state, and back by exit time once the clip has played.
    animator.setBool("Closed", false);
    // Closed has just been cleared because it would otherwise still hold and send Shown back to
    // Hidden after the flash.
    animator.setTrigger("Flash");
    engine.frame(0.1f);
    EXPECT_TRUE(animator.isInState("Flash"));
    // Flash lasts 0.5 s, five frames of 0.1 s counted after the one that entered it: four leave it
    // playing and the fifth returns to Shown.
    engine.runFrames(4, 0.1f);
    EXPECT_TRUE(animator.isInState("Flash"));
    engine.frame(0.1f);
    EXPECT_TRUE(animator.isInState("Shown"));

    animator.setTrigger("Missing");
    EXPECT_TRUE(Log::contains("parameter 'Missing' does not exist", LogLevel::Warning));
}

// A quarter of the way through the one-second clip, alpha has risen to 0.25, green has fallen to
// 0.75 and the scale is 0.25. Active is not blended: it stays off until its key at 0.5 s.
TEST_F(AnimatorTest, CurvesDriveColourActiveScaleAndFill) {
    auto& animator = panel->addComponent<Animator>();
    animator.controller = panelController();
    animator.play("Shown");
    engine.frame(0.25f);
    EXPECT_NEAR(image->color.a, 0.25f, 1e-5f);
    EXPECT_NEAR(image->color.g, 0.75f, 1e-5f);
    EXPECT_FALSE(badge->activeSelf());
    EXPECT_NEAR(panel->transform().localScale().x, 0.25f, 1e-5f);
    engine.frame(0.25f);
    EXPECT_TRUE(badge->activeSelf()) << "active steps on at its key";
    engine.runFrames(4, 0.25f);
    EXPECT_EQ(image->color, (Color{1, 0, 0, 1})) << "a clip that does not loop holds its last pose";

    animator.play("Flash");
    // 0.2 s into a fill that runs from 0 to 1 over 0.5 s gives 0.4.
    engine.frame(0.2f);
    EXPECT_NEAR(image->fillAmount, 0.4f, 1e-5f);
}

// At time scale 0 the clip's first pose, with alpha 0, is applied but does not advance. Once
// switched to unscaled time it moves by the next 0.25 s only; the earlier 0.5 s is not made up.
TEST_F(AnimatorTest, UnscaledAnimatorsRunWhileTheGameIsPaused) {
    auto& animator = panel->addComponent<Animator>();
    animator.controller = panelController();
    animator.play("Shown");
    engine.time().timeScale = 0;
    engine.frame(0.5f);
    EXPECT_EQ(image->color.a, 0.0f);
    animator.updateMode = AnimatorUpdateMode::UnscaledTime;
    engine.frame(0.25f);
    EXPECT_NEAR(image->color.a, 0.25f, 1e-5f);
}

TEST_F(AnimatorTest, EventsFireOnceEachTimePlaybackPassesThem) {
    auto& probe = panel->addComponent<EventProbe>();
    auto loop = std::make_shared<AnimationClip>("spin", 1.0f, true);
    // Added later time first on purpose: the hits below come in order of time, not in the order of
    // adding.
    loop->addEvent(0.5f, "Hit", 7);
    loop->addEvent(0.0f, "Hit", 1);
    auto once = std::make_shared<AnimationClip>("once", 0.5f);
    once->addEvent(0.5f, "End");
    // No component offers an operation called Nobody, so passing it must log one message and let
    // the clip play on to End.
    once->addEvent(0.25f, "Nobody");
    auto c = std::make_shared<AnimatorController>("c");
    c->addState("Spin", loop);
    c->addState("Once", once);
    auto& animator = panel->addComponent<Animator>();
    animator.controller = c;

    engine.runFrames(9, 0.25f);  // 2.25 s: starts at 0, passes 0.5, 1, 1.5, 2
    EXPECT_EQ(probe.hits, (std::vector<int>{1, 7, 1, 7, 1}));

    probe.hits.clear();
    animator.speed = 8;   // a whole loop and more in one frame still fires each event once per pass
    // At speed 8 the frame covers 0.25 * 8 = 2 s of clip time, passing 2.5, 3, 3.5 and 4, hence 7,
    // 1, 7, 1. Comparing only the start and end positions within the loop would miss them, since
    // both are 0.25.
    engine.frame(0.25f);  // 2.25 -> 4.25
    EXPECT_EQ(probe.hits, (std::vector<int>{7, 1, 7, 1}));

    animator.play("Once");
    animator.speed = 1;
    engine.runFrames(8, 0.25f);
    EXPECT_EQ(probe.ends, 1) << "a clip that does not loop passes its end once";
    EXPECT_EQ(Log::count("animation event 'Nobody' of 'once' has no receiver"), 1u);
}

// Turning the object off and on drops the current state, so Hidden is back at once, before any
// frame runs.
TEST_F(AnimatorTest, ReenablingStartsOverFromTheDefaultState) {
    auto& animator = panel->addComponent<Animator>();
    animator.controller = panelController();
    animator.setTrigger("Open");
    engine.frame(0.1f);
    ASSERT_TRUE(animator.isInState("Shown"));
    panel->setActive(false);
    panel->setActive(true);
    EXPECT_TRUE(animator.isInState("Hidden"));
}

// Clips and controllers read from JSON either come out whole or give back nothing with a reason.
// Each bad document is valid JSON that breaks one rule, so the reason must come from the reader
// and not from the parser.
TEST(AnimationAssetTest, ClipsAndControllersReadFromJson) {
    Engine engine;
    const auto doc = nlohmann::json::parse(R"({
        "loop": true,
        "curves": [ {"path": "Fill", "property": "fillAmount", "keys": [[0, 0], [2, 1]]},
                    {"property": "position", "keys": [[1, 0, 5, 0]]} ],
        "events": [ {"time": 1.5, "operation": "Hit", "arg": 3} ] })");
    std::string error;
    auto clip = AnimationClip::fromJson("bar", doc, &error);
    ASSERT_TRUE(clip) << error;
    EXPECT_TRUE(clip->loop);
    EXPECT_EQ(clip->length, 2.0f) << "the last key when no length is given";
    ASSERT_EQ(clip->curves.size(), 2u);
    // A fillAmount key is [time, value]. From 0 at 0 s to 1 at 2 s, the value at 1 s is 0.5.
    EXPECT_EQ(clip->curves[0].sample(1).x, 0.5f);
    EXPECT_EQ(clip->events[0].operation, "Hit");
    EXPECT_EQ(std::get<int>(clip->events[0].arg), 3);

    const struct {
        const char* doc;
        const char* reason;
    } badClips[] = {
        {R"({"curves": [{"property": "wobble", "keys": [[0, 1]]}]})", "unknown property 'wobble'"},
        {R"({"curves": [{"property": "color", "keys": [[0, 1, 1]]}]})", "each key is [time, 4 numbers]"},
        {R"({"events": [{"time": 1}]})", "needs a \"time\" and an \"operation\""},
        {R"({"loop": "yes"})", "\"loop\" must be true or false"},
    };
    for (const auto& b : badClips) {
        std::string why;
        EXPECT_FALSE(AnimationClip::fromJson("x", nlohmann::json::parse(b.doc), &why)) << b.doc;
        EXPECT_NE(why.find(b.reason), std::string::npos) << why;
    }

    const auto controllerDoc = nlohmann::json::parse(R"({
        "parameters": [{"name": "Go", "type": "trigger"}, {"name": "Speed", "type": "float", "default": 2}],
        "states": [{"name": "Idle"}, {"name": "Run", "speed": 2}],
        "defaultState": "Run",
        "transitions": [{"from": "Idle", "to": "Run", "conditions": [{"parameter": "Go", "mode": "if"}]},
                        {"from": "*", "to": "Idle", "conditions": [{"parameter": "Speed", "mode": "less", "threshold": 1}]}] })");
    auto controller = AnimatorController::fromJson("runner", controllerDoc, &error);
    ASSERT_TRUE(controller) << error;
    // States are numbered in document order, so naming Run as the default gives 1 in place of the
    // first state.
    EXPECT_EQ(controller->defaultState(), 1);
    EXPECT_EQ(controller->states()[1].speed, 2.0f);
    EXPECT_EQ(controller->parameters()[1].defaultValue, 2.0f);
    EXPECT_EQ(controller->transitions()[1].from, AnimatorTransition::kAnyState);

    const struct {
        const char* doc;
        const char* reason;
    } badControllers[] = {
        {R"({"states": []})", "needs at least one state"},
        {R"({"states": [{"name": "A"}], "defaultState": "B"})", "default state 'B'"},
        {R"({"states": [{"name": "A", "clip": "nope"}]})", "unknown AnimationClip 'nope'"},
        {R"({"states": [{"name": "A"}], "transitions": [{"to": "A", "conditions": [{"parameter": "X", "mode": "if"}]}]})",
         "unknown parameter 'X'"},
        {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A"}]})",
         "needs a condition or an exit time"},
        {R"({"parameters": [{"name": "P", "type": "colour"}], "states": [{"name": "A"}]})", "type is float"},
    };
    for (const auto& b : badControllers) {
        std::string why;
        EXPECT_FALSE(AnimatorController::fromJson("x", nlohmann::json::parse(b.doc), &why)) << b.doc;
        EXPECT_NE(why.find(b.reason), std::string::npos) << why;
    }
}

namespace {
// Frames of 1/8 s keep the times exact: one particle a frame at rate 8.
constexpr float kStep = 0.125f;

class ParticleTest : public ::testing::Test {
protected:
    // The component starts playing when it is added, but no frame has run yet, so the settings
    // made here are in place before the first particle. Pass false for a single one-second cycle.
    ParticleSystem& emitter(bool loop = true) {
        GameObject* go = GameObject::create("Sparks");
        auto& p = go->addComponent<ParticleSystem>();
        p.loop = loop;
        p.duration = 1;
        p.rateOverTime = 8;
        p.startLifetime = 0.45f;
        p.randomSeed = 42;
        return p;
    }
    Engine engine;
};
}  // namespace

TEST_F(ParticleTest, PlaysOnAwakeEmitsAtItsRateAndStops) {
    ParticleSystem& p = emitter();
    EXPECT_TRUE(p.isPlaying());
    engine.runFrames(3, kStep);
    EXPECT_EQ(p.particleCount(), 3);
    // After ten frames the living particles are aged 0, 0.125, 0.25 and 0.375 s, so the count
    // settles at 4.
    engine.runFrames(7, kStep);
    EXPECT_EQ(p.particleCount(), 4) << "each lives under half a second";

    p.stop();
    EXPECT_FALSE(p.isPlaying());
    EXPECT_TRUE(p.isAlive()) << "its particles live on";
    // Nothing new is emitted after stop(), so only the youngest of the four, now 0.375 s old, is
    // left; one more frame takes it past 0.45 s.
    engine.runFrames(3, kStep);
    EXPECT_EQ(p.particleCount(), 1);
    engine.frame(kStep);
    EXPECT_EQ(p.particleCount(), 0);
    EXPECT_FALSE(p.isAlive());

    p.play();
    engine.frame(kStep);
    EXPECT_EQ(p.particleCount(), 1);
    // clear() removes the particles without stopping the emitter, unlike stop(), which does the
    // reverse.
    p.clear();
    EXPECT_EQ(p.particleCount(), 0);
    EXPECT_TRUE(p.isPlaying());
}

TEST_F(ParticleTest, BurstsFireOncePerCycleAndASingleCycleEnds) {
    ParticleSystem& p = emitter(false);
    // With the steady rate at zero, every particle counted below comes from a burst.
    p.rateOverTime = 0;
    p.startLifetime = 0.3f;
    p.bursts = {{0.0f, 5}, {0.5f, 3}, {1.0f, 2}};
    engine.frame(kStep);
    EXPECT_EQ(p.particleCount(), 5) << "a burst at 0 fires on the first frame";
    // Four frames reach 0.5 s, when the burst of 3 fires; the first 5 have outlived their 0.3 s.
    // Likewise at 1.0 s only the last 2 are left.
    engine.runFrames(3, kStep);
    EXPECT_EQ(p.particleCount(), 3);
    engine.runFrames(4, kStep);  // to the end of its only cycle
    EXPECT_EQ(p.particleCount(), 2);
    EXPECT_FALSE(p.isEmitting());
    engine.runFrames(2, kStep);
    EXPECT_TRUE(p.isPlaying()) << "until its last particle dies";
    engine.frame(kStep);
    EXPECT_FALSE(p.isPlaying());
    engine.runFrames(8, kStep);
    EXPECT_EQ(p.particleCount(), 0) << "no second cycle";

    // Looping: the bursts come again each cycle.
    p.loop = true;
    p.play();
    // Two seconds is exactly two cycles, so the burst at 1.0 of the second cycle and the burst at
    // 0 of the third fall on the same frame.
    engine.runFrames(16, kStep);
    EXPECT_EQ(p.particleCount(), 2 + 5) << "the end of one cycle and the start of the next";
}

// Positions are compared exactly, not within a tolerance, because two systems with equal seeds and
// settings must draw the same random numbers. The last check makes sure the particles of one
// system still differ from each other.
TEST_F(ParticleTest, TheSameSeedGivesTheSameParticles) {
    ParticleSystem& a = emitter();
    ParticleSystem& b = emitter();
    a.shape.shape = b.shape.shape = ParticleShape::Sphere;
    b.shape.radius = a.shape.radius = 2;
    engine.runFrames(3, kStep);
    ASSERT_EQ(a.particleCount(), 3);
    ASSERT_EQ(b.particleCount(), 3);
    for (int i = 0; i < a.particleCount(); ++i) {
        EXPECT_EQ(a.particles()[i].position, b.particles()[i].position);
        EXPECT_GT(glm::length(a.particles()[i].velocity), 4.99f);
    }
    EXPECT_NE(a.particles()[0].position, a.particles()[1].position);
}

namespace {
// A content folder of its own, removed afterwards.
class ContentDir {
public:
    ContentDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "stunts-assets-XXXXXX").string();
        // mkdtemp writes the name it chose over the X's in the buffer, so the path can only be
        // taken from the pattern after this call.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    ~ContentDir() { std::filesystem::remove_all(path); }
    // Not copyable: the destructor deletes the folder, so a copy going out of scope would remove
    // it under the other.
    ContentDir(const ContentDir&) = delete;
    ContentDir& operator=(const ContentDir&) = delete;
    void write(const std::string& relative, const std::string& text) const {
        // An output stream does not create folders, so they are made first. Binary mode keeps WAV
        // bytes unchanged, and the temporary stream closes at the end of the statement, so the
        // file is complete before it is loaded.
        std::filesystem::create_directories((path / relative).parent_path());
        std::ofstream(path / relative, std::ios::binary) << text;
    }
    std::filesystem::path path;
};
}  // namespace

TEST(AudioAnimAssetTest, ClipsAndControllersLoadByNameFromContent) {
    ContentDir content;
    // 4000 samples at 8000 Hz give the half second expected of the horn.
    const auto wav = wav16(1, 8000, std::vector<int16_t>(4000, 100));
    content.write("assets/audio/horn.wav", std::string(wav.begin(), wav.end()));
    content.write("assets/audio/beep.json", R"({"generator": "tone", "frequency": 880, "length": 0.25})");
    content.write("assets/audio/bad.json", R"({"generator": "kazoo", "length": 1})");
    content.write("assets/animations/pulse.json",
                  R"({"loop": true, "curves": [{"property": "scale", "keys": [[0, 1, 1, 1], [1, 2, 2, 2]]}]})");
    content.write("assets/animators/pulser.json", R"({"states": [{"name": "Pulse", "clip": "pulse"}]})");
    Log::setCapture(true);
    Log::clearCaptured();
    EngineOptions options;
    options.contentDir = content.path;
    // Declared after the content folder, so it is destroyed before the folder is removed.
    Engine engine(options);
    AssetDatabase& assets = AssetDatabase::current();

    auto horn = assets.get<AudioClip>("horn");
    ASSERT_TRUE(horn);
    EXPECT_FLOAT_EQ(horn->length(), 0.5f);
    auto beep = assets.get<AudioClip>("beep");
    ASSERT_TRUE(beep);
    EXPECT_NEAR(beep->length(), 0.25f, 1.0f / AudioClip::kDefaultRate);
    EXPECT_EQ(assets.get<AudioClip>("beep"), beep) << "one shared clip per name";
    EXPECT_FALSE(assets.get<AudioClip>("bad"));
    EXPECT_TRUE(Log::contains("unknown generator 'kazoo'", LogLevel::Error));
    EXPECT_FALSE(assets.get<AudioClip>("missing"));

    auto pulser = assets.get<AnimatorController>("pulser");
    ASSERT_TRUE(pulser);
    // The controller file names its clip, and that name resolves to the very object the database
    // hands out, not to a second copy.
    EXPECT_EQ(pulser->states()[0].clip, assets.get<AnimationClip>("pulse"));
    GameObject* go = GameObject::create("Heart");
    go->addComponent<Animator>().controller = pulser;
    // The scale runs from 1 to 2 over one second, so a quarter second gives 1.25.
    engine.frame(0.25f);
    EXPECT_NEAR(go->transform().localScale().y, 1.25f, 1e-5f);
}

// Every generator a clip document can name: the clip knows its length when it loads, and its samples
// are made only when first asked for (a headless run never asks).
TEST(AudioAnimAssetTest, GeneratedClipsMakeTheirSamplesOnFirstUse) {
    struct Case {
        const char* name;
        const char* doc;
        float seconds;  // length to expect, within `slack`
        // The engine case allows one period of its 36 Hz note, 1/36 s, and the screech 0.05 s; the
        // others must match their length almost exactly.
        float slack;
        float peak;  // loudest sample to expect (0: only nonzero)
    };
    const Case cases[] = {
        {"tone", R"({"generator": "tone", "frequency": 440, "length": 0.5, "volume": 0.4})", 0.5f, 1e-4f, 0.4f},
        {"noise", R"({"generator": "noise", "length": 0.2})", 0.2f, 1e-4f, 0},
        {"sweep", R"({"generator": "sweep", "frequency": 200, "to": 400, "length": 0.3})", 0.3f, 1e-4f, 0.5f},
        {"engine", R"({"generator": "engine", "frequency": 36, "length": 1, "volume": 0.6})", 1, 1.0f / 36, 0.6f},
        {"screech", R"({"generator": "screech", "length": 0.8, "volume": 0.3})", 0.8f, 0.05f, 0.3f},
        {"wind", R"({"generator": "wind", "length": 1.5, "cutoff": 450})", 1.5f, 1e-4f, 0.5f},
        {"impact", R"({"generator": "impact", "length": 0.4, "volume": 0.7})", 0.4f, 1e-4f, 0.7f},
        {"chords", R"({"generator": "chords", "length": 1, "bar": 0.5, "chords": [[220, 277], [185, 220, 277]]})", 1,
         1e-4f, 0.5f},
    };
    ContentDir content;
    for (const Case& c : cases) content.write(std::string("assets/audio/") + c.name + ".json", c.doc);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto clip = AudioClip::load(c.name, content.path / "assets/audio");
        ASSERT_TRUE(clip);
        EXPECT_NEAR(clip->length(), c.seconds, c.slack);
        // Must come before the first samples() call, which is what makes them.
        EXPECT_FALSE(clip->samplesMade()) << "made when loaded";
        const std::vector<float>& samples = clip->samples();
        EXPECT_TRUE(clip->samplesMade());
        ASSERT_EQ(samples.size(), static_cast<size_t>(clip->frames()));
        float peak = 0;
        for (float v : samples) peak = std::max(peak, std::abs(v));
        if (c.peak > 0)
            EXPECT_NEAR(peak, c.peak, 1e-3f);
        else
            EXPECT_GT(peak, 0.0f);
        // Comparing addresses shows that a second call returns the same stored vector. The next
        // check loads a separate clip and compares contents, so even the generators based on noise
        // must repeat.
        EXPECT_EQ(&clip->samples(), &samples) << "made once";
        EXPECT_EQ(AudioClip::load(c.name, content.path / "assets/audio")->samples(), samples) << "the same each time";
    }
}

// A bad field is reported when the clip loads, not when it is first played.
TEST(AudioAnimAssetTest, BadGeneratorFieldsFailWhenTheClipLoads) {
    struct Case {
        const char* doc;
        const char* message;
    };
    const Case cases[] = {
        {R"({"generator": "engine", "length": 1, "frequency": -5})", "\"frequency\" out of range"},
        {R"({"generator": "engine", "length": 1, "harmonics": [1, "x"]})", "\"harmonics\" must be a list"},
        {R"({"generator": "chords", "length": 1, "chords": []})", "\"chords\" must be a list of chords"},
        {R"({"generator": "chords", "length": 1, "chords": [[220, -1]]})", "chord notes must be positive"},
        {R"({"generator": "chords", "length": 1, "bar": 20, "chords": [[220]]})", "\"bar\" must be between"},
    };
    ContentDir content;
    Log::setCapture(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doc);
        content.write("assets/audio/bad.json", c.doc);
        // Cleared for each case, so that a message from the case before cannot satisfy the check.
        Log::clearCaptured();
        EXPECT_FALSE(AudioClip::load("bad", content.path / "assets/audio"));
        EXPECT_TRUE(Log::contains(c.message, LogLevel::Error));
    }
    Log::setCapture(false);
}

TEST_F(ParticleTest, AOneShotEffectSetToDestroyGoesWhenItsLastParticleDies) {
    for (ParticleStopAction action : {ParticleStopAction::None, ParticleStopAction::Destroy}) {
        ParticleSystem& p = emitter(false);
        p.stopAction = action;
        // Becomes empty when the object is destroyed, which makes it the way to ask whether the
        // effect is gone; the reference p must not be used after that.
        Ref<GameObject> effect(&p.gameObject());
        engine.runFrames(8, kStep);  // the one-second cycle is emitted; its last particles still live
        ASSERT_TRUE(effect);
        EXPECT_TRUE(p.isAlive());
        // The last particle is emitted on the eighth frame and dies on the twelfth; the thirteenth
        // leaves one frame for the object to go.
        engine.runFrames(5, kStep);
        EXPECT_EQ(bool(effect), action == ParticleStopAction::None);
        // With None the object stays, so it is removed by hand before the next round.
        if (effect) destroy(effect.get());
    }
    ParticleSystem& stopped = emitter(false);
    stopped.stopAction = ParticleStopAction::Destroy;
    Ref<GameObject> kept(&stopped.gameObject());
    engine.runFrames(2, kStep);
    stopped.stop();  // stopped by hand: the object is the caller's to keep
    engine.runFrames(10, kStep);
    EXPECT_FALSE(stopped.isAlive());
    EXPECT_TRUE(kept);
}
