#pragma once
// The ghost: when the level and vehicle have a best run, a see-through copy of the vehicle's looks follows
// that run's pose track, at the same run time as the player. It is only drawn: no collider, no body, no
// behaviour, so it has no effect on the run. The stored setting "Ghost" (1, the default, or 0) turns it off.

#include <optional>
#include <vector>

#include "core/RunEvents.h"
#include "engine/frame/Statics.h"
#include "engine/math/Math.h"
#include "engine/object/Behaviour.h"
#include "engine/object/GameObject.h"
#include "engine/object/Ref.h"
#include "replay/ReplayFile.h"

namespace engine {
template <class T>
class TypeBuilder;
}

namespace game {

class GhostVehicle : public engine::Behaviour {
public:
    static constexpr const char* kSettingKey = "Ghost";
    // Whose run it follows: 0 the player's best (the default), 1 the record holder's when one is kept
    // (proven here; see best::recordReplayFile), else the player's best.
    static constexpr const char* kGhostOfKey = "GhostOf";
    // Off while a replay plays: the ghost of a best run would race the best run.
    static inline engine::Static<bool> allowed{true};

    float alpha = 0.4f;
    engine::Color tint{0.75f, 0.9f, 1.0f, 1};  // mixed half and half into the vehicle's colours

    static void reflect(engine::TypeBuilder<GhostVehicle>& b);

    [[nodiscard]] static bool enabledBySetting();
    // The ghost's object while it races, else nullptr.
    [[nodiscard]] engine::GameObject* model() const { return model_.get(); }
    [[nodiscard]] const std::vector<PoseSample>& track() const noexcept { return track_; }
    // Where the track puts the ghost at run time `t`.
    [[nodiscard]] std::optional<PoseSample> poseAt(float t) const { return game::poseAt(track_, t); }
    [[nodiscard]] float runTime() const;

protected:
    void awake() override;
    void lateUpdate() override;

private:
    void levelStarted(const LevelStarted& e);
    void build(const engine::GameObject& vehicle);
    void copyLooks(const engine::Transform& from, engine::Transform& to);

    engine::Ref<engine::GameObject> model_;
    std::vector<PoseSample> track_;
    double startTime_ = 0;
    bool clockRunning_ = false;
};

}  // namespace game
