#pragma once
// The jump score: while a counted jump lasts, "AIR <n>m" counts about one step per frame and lights up
// to three stars (more than 100, 200, 300 steps). The vehicle's balance reads DoCount and timeInAir to
// tell a landing. Present once in the gameplay scene (the registry's airScoreCounterInstance).

#include <vector>

#include "core/RunEvents.h"
#include "engine/anim/Animator.h"
#include "engine/frame/Routine.h"
#include "engine/object/Behaviour.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/Text.h"

namespace game {

class AirScoreCounter : public engine::Behaviour {
public:
    engine::Ref<engine::ui::Text> airScoreCounterText;
    engine::Ref<engine::GameObject> airScoreCounterPannel;  // holds the text and stars
    float score = 0;                                        // steps counted in the current jump
    float timeInAir = 0;                                    // game seconds of the current jump
    bool DoCount = false;
    std::vector<engine::Ref<engine::GameObject>> stars;  // the three score stars
    engine::Ref<engine::Animator> animator;              // trigger "Play" closes the panel

    static void reflect(engine::TypeBuilder<AirScoreCounter>& b);

    void StartAirScoreCounter();
    void DisableCounter();

protected:
    void awake() override;
    void update() override;

private:
    RunRaiser<StuntLanded> stuntLanded_;
    engine::Routine<> countAir();
    void showScore();
    void lightStar(size_t index);

    engine::RoutineHandle counting_;
};

}  // namespace game
