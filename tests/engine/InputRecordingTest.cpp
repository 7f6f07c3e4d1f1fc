// The input path a replay goes through: each frame's applied events reach the frame listeners, fed back
// frame by frame they give the same input state, and the state between frames can be taken and put back.
#include <gtest/gtest.h>

#include <vector>

#include "engine/frame/Engine.h"
#include "engine/input/Input.h"

using namespace engine;

namespace {

// One frame of a recording. The step is kept with the events because axis smoothing depends on it.
struct Recorded {
    float dt;
    std::vector<InputEvent> events;
};

// What game code can see of the input in one frame.
struct Seen {
    // These fields are filled by position in seen(), so the order here and there must stay the
    // same.
    bool spaceHeld, spaceDown, mouseDown;
    Vec2 mouse;
    float horizontal, stick;
    size_t touches;
    Vec2 screen;
    // Compares the floats exactly, with no tolerance: a replay has to reproduce the same values,
    // not close ones.
    friend bool operator==(const Seen&, const Seen&) = default;
};

Seen seen(const InputSystem& in) {
    return {in.held(KeyCode::Space),       in.wentDown(KeyCode::Space),
            in.wentDown(KeyCode::Mouse0),  in.mousePosition(),
            in.axes().value("Horizontal"), in.gamepadAxis(GamepadAxis::LeftStickX),
            in.touches().size(),           in.screenSize()};
}

// A player's frames: keys pressed and released together (one waits a frame), a click with a move, a tap,
// the stick, the window resized.
void play(InputSystem& in, int frame) {
    // Frames without a case feed nothing, so the recording also holds frames in which state merely
    // carries on or an axis keeps moving.
    switch (frame) {
        case 1: in.feedKey(KeyCode::D, true); break;
        case 3:
            in.feedKey(KeyCode::Space, true);
            in.feedKey(KeyCode::Space, false);
            break;
        case 5:
            in.feedMouseMove({100, 50});
            in.feedMouseButton(0, true);
            in.feedMouseMove({120, 60});
            break;
        case 6: in.feedMouseButton(0, false); break;
        case 8:
            in.feedTouch(3, {400, 300}, TouchPhase::Began);
            in.feedTouch(3, {400, 300}, TouchPhase::Ended);
            break;
        case 9: in.feedGamepadAxis(GamepadAxis::LeftStickX, -0.6f); break;
        case 10: in.setScreenSize({1920, 1080}); break;
        case 12: in.feedKey(KeyCode::D, false); break;
        default: break;
    }
}

// Runs three frames past the last event, so the axis is also compared while it falls back after
// the release.
constexpr int kFrames = 16;
// Steps vary on purpose: frame 3 takes 0.05 s and frame 4 about 0.0167 s. A replay that ignored
// the recorded steps would give different axis values.
float dtOf(int frame) { return frame % 3 == 0 ? 0.05f : 1.0f / 60; }

}  // namespace

TEST(InputRecording, FedBackFrameByFrameTheEventsGiveTheSameInput) {
    std::vector<Recorded> recording;
    std::vector<Seen> live;
    {
        // This scope destroys the live engine before the replay engine is created, so nothing can
        // carry over from it.
        Engine engine;
        const int id = engine.input().addFrameListener([&](float dt, const std::vector<InputEvent>& applied) {
            recording.push_back({dt, applied});
        });
        for (int f = 0; f < kFrames; ++f) {
            // Events are fed before the frame that applies them, and the state is sampled after
            // it.
            play(engine.input(), f);
            engine.frame(dtOf(f));
            live.push_back(seen(engine.input()));
        }
        engine.input().removeFrameListener(id);
        // One more frame without the listener: the count must stay at 16.
        engine.frame(0.1f);
        EXPECT_EQ(recording.size(), static_cast<size_t>(kFrames)) << "a removed listener hears nothing";
    }
    ASSERT_EQ(recording.size(), static_cast<size_t>(kFrames));
    // Frame 3 was fed a press and a release but applied just the press. The release is recorded in
    // frame 4, where nothing else was fed.
    EXPECT_EQ(recording[3].events.size(), 1u) << "the release waits for the next frame";
    EXPECT_EQ(recording[4].events.size(), 1u);
    EXPECT_EQ(recording[3].dt, 0.05f);
    bool resized = false;
    for (const InputEvent& e : recording[10].events)
        resized = resized || (e.kind == InputEvent::Kind::ScreenSize && e.position == Vec2(1920, 1080));
    EXPECT_TRUE(resized) << "a window change is heard as an event";

    Engine replay;
    for (int f = 0; f < kFrames; ++f) {
        // Events go back in at the frame where they were applied, not where they were first fed,
        // so the deferred release again lands in frame 4.
        for (const InputEvent& e : recording[f].events) replay.input().feed(e);
        replay.frame(recording[f].dt);
        EXPECT_EQ(seen(replay.input()), live[f]) << "frame " << f;
    }
}

TEST(InputRecording, TheStateBetweenFramesIsTakenAndPutBack) {
    Engine engine;
    InputSystem& in = engine.input();
    in.feedKey(KeyCode::D, true);
    in.feedMouseMove({30, 40});
    in.feedTouch(1, {10, 10}, TouchPhase::Began);
    in.feedGamepadAxis(GamepadAxis::LeftStickY, 0.5f);
    engine.frame(0.1f);
    // A copy, so the frame run next cannot change it.
    const InputState taken = in.state();
    const float horizontal = in.axes().value("Horizontal");
    ASSERT_GT(horizontal, 0);
    // This frame is the reference. With D held the axis climbs from about 0.3 to 0.6, and the
    // frame after the restore has to arrive at the same values.
    engine.frame(0.1f);
    const Seen next = seen(in);

    in.feedKey(KeyCode::A, true);  // fed and not applied: dropped by the restore
    in.restore(taken);
    EXPECT_TRUE(in.held(KeyCode::D));
    EXPECT_FALSE(in.wentDown(KeyCode::D)) << "edges are not part of the state";
    EXPECT_EQ(in.axes().value("Horizontal"), horizontal);
    // The same 0.1 s as the reference frame, since another step would move the axis by another
    // amount.
    engine.frame(0.1f);
    EXPECT_EQ(seen(in), next) << "from the restored state the next frame is the same";
    EXPECT_FALSE(in.held(KeyCode::A));
}

TEST(InputRecording, RecordedEventsAreCheckedAsFedOnesAre) {
    Engine engine;
    InputSystem& in = engine.input();
    InputEvent bad;
    bad.kind = InputEvent::Kind::Key;
    // A code outside the range of keys. Such an event must be dropped without touching any state,
    // and the same goes for the axis code 77 below.
    bad.code = 100000;
    in.feed(bad);
    bad.kind = InputEvent::Kind::GamepadAxis;
    bad.code = 77;
    in.feed(bad);
    InputEvent loud;
    loud.kind = InputEvent::Kind::GamepadAxis;
    loud.code = 0;
    // A valid axis with a value beyond its range is kept, but cut from 5 to 1.
    loud.value = 5;
    in.feed(loud);
    engine.frame(0.1f);
    EXPECT_FALSE(in.anyKeyHeld());
    EXPECT_EQ(in.gamepadAxis(GamepadAxis::LeftStickX), 1.0f) << "clamped as the stick's feeder clamps it";
    // A locked screen (a replay in a window) changes only through recorded events.
    in.setScreenSizeLocked(true);
    // Ignored because of the lock, so the size remains the default one.
    in.setScreenSize({800, 600});
    EXPECT_EQ(in.screenSize(), InputSystem::kHeadlessScreen);
    InputEvent screen;
    screen.kind = InputEvent::Kind::ScreenSize;
    screen.position = {800, 600};
    in.feed(screen);
    engine.frame(0.1f);
    // The event gets through the lock, which lets a replay follow the recorded size whatever its
    // own window does.
    EXPECT_EQ(in.screenSize(), Vec2(800, 600));
}
