#pragma once
// Layout helpers for the 1280 x 720 design resolution, group switches, tag names, and the behaviours that
// only mark objects in the scenes (they do nothing at run time).

#include <vector>

#include "engine/frame/Statics.h"
#include "engine/object/Behaviour.h"
#include "engine/object/GameObject.h"

namespace game {

class AppController_Varnel {
public:
    static inline engine::Static<bool> adShowing{false};

    [[nodiscard]] static float getMWidth(float pWidth);  // design width -> screen pixels
    [[nodiscard]] static float getMHeight(float pHeight);
    [[nodiscard]] static float getRWidth(float pWidth);  // screen pixels -> design width
    [[nodiscard]] static float getRHeight(float pHeight);
    static void ButtonsOff(const std::vector<engine::Ref<engine::GameObject>>& offButton, bool trueOrFalse);
    // Switches the colliders of each object (this game's interface has no 2D colliders of its own).
    static void CollidersOff(const std::vector<engine::Ref<engine::GameObject>>& offCollider, bool trueOrFalse);
};

struct TAGS_Class {
    static constexpr const char* ENEMY_TAG = "Enemy";
    static constexpr const char* PLAYER_TAG = "Player";
    static constexpr const char* TRAFFIC_TAG = "Traffic";
    static constexpr const char* COMPANION_TAG = "Companion";
};

class Detection : public engine::Behaviour {};
class wall : public engine::Behaviour {};
class waypointno : public engine::Behaviour {};
class ObjectSpawner : public engine::Behaviour {};
class TimedEffectDestroyer : public engine::Behaviour {};
class ChangeAnimatorSettingsInSplash : public engine::Behaviour {};
class ACTIVE : public engine::Behaviour {};

}  // namespace game
