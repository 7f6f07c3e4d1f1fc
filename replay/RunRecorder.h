#pragma once
// Records every level run: from the moment "GamePlay" opens it notes down what the run starts from, then
// each frame's time and the input the engine applied in it, and, once the player has control (the run
// clock's start), the vehicle's pose at a fixed rate; at the
// finish it keeps the run as the best of its level and vehicle when it is faster (best time in the stored
// settings, replay file beside them). A run that fails or is left is dropped. It stands in the launch scene
// and survives scene loads; it learns of the run from the run events and reads the input from the engine,
// so the run controller knows nothing of it.

#include <functional>
#include <optional>
#include <string>

#include "core/RunEvents.h"
#include "core/SceneInstance.h"
#include "engine/frame/Statics.h"
#include "engine/object/Behaviour.h"
#include "replay/ReplayFile.h"

namespace engine {
template <class T>
class TypeBuilder;
}

namespace game {

// How the last run that reached the finish went, for the completion panel.
struct FinishedRun {
    int level = 0;
    int vehicle = 0;
    int milliseconds = 0;
    std::optional<int> previousBest;  // the best before this run
    bool newBest = false;
};

class RunRecorder : public engine::Behaviour {
public:
    static inline InstanceSlot<RunRecorder> instance{};
    [[nodiscard]] static RunRecorder* Instance() { return instanceOf(instance); }

    // Off while a replay is re-simulated: runs are still recorded (the verifier compares them) but
    // nothing is kept as a best time or a file.
    static inline engine::Static<bool> keepsRuns{true};
    // `--record FILE`: every run that reaches the finish is also written there.
    static inline engine::Static<std::string> recordTo{};
    static inline engine::Static<std::optional<FinishedRun>> lastFinished{};
    // Told of each new best once its replay is kept in the data folder: a saved run, so never a trial, a
    // replay, a course or a second instance's run. The records client sends these.
    static inline engine::Static<std::function<void(const Replay&)>> bestKept{};

    float poseInterval = 0.05f;  // seconds of run time between two samples of the pose track

    static void reflect(engine::TypeBuilder<RunRecorder>& b);

    enum class State { Idle, Armed, Recording, Finished };
    [[nodiscard]] State state() const noexcept { return state_; }
    // The run being recorded, or the last one finished (until the next one opens).
    [[nodiscard]] const Replay& replay() const noexcept { return replay_; }
    // The run clock: game seconds since the player got control (0 before), the finish time once finished.
    [[nodiscard]] double runSeconds() const;
    [[nodiscard]] bool clockRunning() const noexcept { return state_ == State::Recording && clockRunning_; }
    // Frames recorded so far since "GamePlay" opened.
    [[nodiscard]] size_t frames() const noexcept { return replay_.frames.size(); }

protected:
    void awake() override;
    void update() override;
    void onDestroy() override;

private:
    void begin();
    void started(const LevelStarted& e);
    void startClock();
    void finished();
    void drop(const char* why);
    void keep();
    void frameInput(float unscaledDelta, const std::vector<engine::InputEvent>& applied);
    [[nodiscard]] bool vehiclePose(engine::Vec3& position, engine::Quat& rotation) const;

    bool claimed_ = false;
    State state_ = State::Idle;
    Replay replay_;
    double startTime_ = 0;  // game time the run clock counts from
    bool clockRunning_ = false;
    float nextSample_ = 0;
    int inputListener_ = 0;
    int sceneListener_ = 0;
    std::vector<RunConnection> connections_;
};

}  // namespace game
