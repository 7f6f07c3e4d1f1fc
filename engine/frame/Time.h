#pragma once
// Game time, frame times, time scale and the physics step length of the running engine.

namespace engine {

struct TimeState {
    double time = 0;           // game time: scaled, stops at time scale 0
    double unscaledTime = 0;   // real time fed by the frames
    double fixedTime = 0;      // game time reached by the physics steps
    double levelLoadTime = 0;  // game time when the last scene was loaded (not additively)
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    float fixedDeltaTime = 0.02f;
    float timeScale = 1;
    float maximumDeltaTime = 1.0f / 3.0f;  // a long frame never asks for more physics than this
    int frameCount = 0;
    bool inFixedStep = false;
};

class Time {
public:
    // Shortest physics step accepted; a step length of 0 would never finish a frame.
    static constexpr float kMinFixedDeltaTime = 0.0001f;

    // Inside a physics step these answer the step's values, as game code expects.
    [[nodiscard]] static float deltaTime();
    [[nodiscard]] static float time();
    [[nodiscard]] static double timeAsDouble();
    [[nodiscard]] static float unscaledDeltaTime();
    [[nodiscard]] static float unscaledTime();
    [[nodiscard]] static float fixedDeltaTime();
    static void setFixedDeltaTime(float seconds);
    [[nodiscard]] static float timeScale();
    static void setTimeScale(float scale);
    [[nodiscard]] static int frameCount();
    [[nodiscard]] static float timeSinceLevelLoad();
    [[nodiscard]] static float realtimeSinceStartup();

    [[nodiscard]] static TimeState& state();
};

}  // namespace engine
