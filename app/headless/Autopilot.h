#pragma once
// The autopilot: a driver for headless runs and tests. It works the controls a player works, never the
// vehicle itself: on the desktop the input axes (as a gamepad's left stick), the nitro key and the mouse,
// on a phone the on-screen buttons through touches and the UI's hit testing. It follows the level's route
// points (AutoDrive), burns nitro to get up to speed on straights, lets go of the steering while the course
// carries the vehicle through a forced flight, holds the fire button while the vehicle is held in a
// shooting area and then drives on, and when it gets stuck presses the reset button like a player would.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Application.h"
#include "engine/math/Math.h"
#include "engine/object/Ref.h"

namespace engine {
class Engine;
class GameObject;
class Transform;
}  // namespace engine

namespace platform {
class VehicleController;
}

namespace game {
class CarForceFullPositionAssigner;
class TutorialLevelController;
class VehicleNitro1;
}  // namespace game

namespace app {

inline constexpr float kTimeLimit = 300;   // game seconds: a run that has not ended by then is stuck
inline constexpr float kCountUpLimit = 6;  // game seconds for the completion panel's count-ups

// Whether the object, or the UI object at a path, is there and shown.
bool shown(const engine::Ref<engine::GameObject>& o);
bool shownAt(const std::string& path);

// How far a route is followed, and how the vehicle is doing on it; shared with the tests.
struct RouteProgress {
    size_t segment = 0;  // the route segment the vehicle is on: points [segment, segment + 1]
    float along = 0;     // metres from the first point, measured along the route
    float offset = 0;    // metres from the route, sideways
};

// What the course is doing with the vehicle, as the driver sees it.
enum class Stunt {
    None,
    Flight,    // carried toward a point over a gap (the body is paused)
    Shooting,  // stopped and held in a shooting area, fire held
    DriveOn,   // done shooting, driving out of the area before the mode ends
};

class Autopilot {
public:
    // The controls of one frame, as the driver wants them: steering -1..1, pedal -1 (brake) .. 1 (throttle).
    struct Controls {
        float steer = 0;
        float pedal = 0;
        bool nitro = false;           // the nitro key or button held
        bool fire = false;            // the fire button held
        bool resetVehicle = false;    // the on-screen reset button: back to the last saved point, costs a life
        bool uprightVehicle = false;  // the reset key: stands the vehicle up where it is
    };

    // Cruise speed on straights and the grip the driver counts on in bends and when braking.
    static constexpr float kCruiseSpeed = 18;      // m/s
    static constexpr float kCornerGrip = 4.5f;     // m/s^2 sideways with the stick
    static constexpr float kTapCornerGrip = 2.5f;  // with the phone's steering buttons
    static constexpr float kBraking = 4.0f;        // m/s^2
    static constexpr float kStuckSeconds = 6;      // without progress before a reset
    static constexpr float kStuckProgress = 2;     // metres that count as progress
    static constexpr float kBlockedSeconds = 1;    // pushing without moving before backing off
    static constexpr float kReverseSeconds = 1.2f;
    // Nitro while this far below the speed the route allows on a straight, until this close to it, and
    // never from the last of the meter.
    static constexpr float kNitroFrom = 4;      // m/s
    static constexpr float kNitroUntil = 1.5f;  // m/s
    static constexpr float kNitroReserve = 0.2f;
    // A shooting area stops the vehicle and puts it on its mark within 1.2 s; fire is held until every
    // target is down, but no longer than this after entering (the area gives the controls back after 5 s),
    // then the driver goes on.
    static constexpr float kPlacedSeconds = 1.2f;
    static constexpr float kShootingSeconds = 4.5f;

    explicit Autopilot(engine::Engine& engine);
    Autopilot(const Autopilot&) = delete;
    Autopilot& operator=(const Autopilot&) = delete;

    // Reads the run and feeds this frame's controls into the input system. Call once before each frame.
    void drive();

    // True once the level is placed and its route known.
    [[nodiscard]] bool driving() const noexcept { return !route_.empty(); }
    [[nodiscard]] const RouteProgress& progress() const noexcept { return progress_; }
    [[nodiscard]] float routeLength() const noexcept { return lengths_.empty() ? 0 : lengths_.back(); }
    // What the driver asked for in the last frame.
    [[nodiscard]] const Controls& controls() const noexcept { return controls_; }
    [[nodiscard]] int resetsPressed() const noexcept { return resets_; }
    [[nodiscard]] Stunt stunt() const noexcept { return stunt_; }

    // Where on the polyline `route` the point `p` lies, searching segments from `from` onward (x-z plane).
    [[nodiscard]] static RouteProgress locate(const std::vector<engine::Vec3>& route, engine::Vec3 p, size_t from,
                                              size_t window);
    // The speed the driver allows at `along` so that it can still slow for every bend ahead of it.
    [[nodiscard]] static float speedLimit(const std::vector<engine::Vec3>& route, const std::vector<float>& lengths,
                                          float along, float cornerGrip = kCornerGrip);

private:
    bool bind();
    Controls decide(float dt);
    // The course's hold on the vehicle this frame: a flight, a shooting stop, or none.
    void followStunt(float dt);
    void followTutorial();
    // The level's tutorial, looked for again only when the object tree has changed: a search of every
    // object each frame was a tenth of a tutorial run, and more on a level without one.
    game::TutorialLevelController* tutorial();
    void tapObject(engine::GameObject& control);
    [[nodiscard]] bool wantsNitro(float v, float wanted);
    void feed(const Controls& c);
    void feedDesktop(const Controls& c);
    void feedPhone(const Controls& c);
    void tap(const std::string& path);
    void holdButton(int button, bool down);
    void holdFireWithMouse(bool down);

    engine::Engine& engine_;
    bool phone_ = false;
    engine::Ref<engine::GameObject> vehicle_;
    engine::Ref<platform::VehicleController> physics_;
    engine::Ref<game::VehicleNitro1> nitro_;
    engine::Ref<game::CarForceFullPositionAssigner> placement_;
    std::vector<engine::Vec3> route_;
    std::vector<float> lengths_;  // arc length at each point
    RouteProgress progress_;
    Controls controls_;
    engine::Vec3 lastPosition_{0};
    float bestAlong_ = 0;
    float stuckFor_ = 0;
    float overturnedFor_ = 0;
    float blockedFor_ = 0;
    float reversingFor_ = 0;
    float reverseSteer_ = 0;
    float steerDebt_ = 0;  // the part of small steering values the stick's dead zone would swallow
    int resets_ = 0;
    Stunt stunt_ = Stunt::None;
    float shootingFor_ = 0;  // seconds since the vehicle entered the shooting area
    bool nitroOn_ = false;
    bool nitroKeyHeld_ = false;
    bool mouseFireHeld_ = false;
    bool buttonHeld_[6] = {};  // race, brake, left, right, nitro, fire (phone)
    int steerOut_ = 0;         // the steering button held: -1 left, 1 right
    int steerFrames_ = 0;
    int tapCooldown_ = 0;
    bool levelHasTutorial_ = false;
    game::TutorialLevelController* tutorial_ = nullptr;
    std::uint64_t tutorialAt_ = 0;  // the tree's version `tutorial_` was found at
};

}  // namespace app
