#pragma once
// The rate prompt the completion panel may show: five stars, the store button for a high rating, and the
// close that counts as an answer.

#include <vector>

#include "core/SceneInstance.h"
#include "engine/object/Behaviour.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/Image.h"

namespace game {

class RateUsPrompt : public engine::Behaviour {
public:
    static inline InstanceSlot<RateUsPrompt> instance{};
    [[nodiscard]] static RateUsPrompt* Instance() { return instanceOf(instance); }

    engine::Ref<engine::GameObject> RateUsPanel;
    std::vector<engine::Ref<engine::ui::Image>> RateStars;  // the five stars
    engine::Ref<engine::GameObject> RateButton;             // leads to the store

    static void reflect(engine::TypeBuilder<RateUsPrompt>& b);

    void RateUsButtonEvent(int ratenum);
    void RateLink();
    void CloseRate();

    // Shown with the completion panel of `level`: never the tutorial's, at most once a session and never
    // once answered (data/RatePrompt).
    void offer(int level);
    [[nodiscard]] bool showing() const { return RateUsPanel && RateUsPanel->activeInHierarchy(); }

protected:
    void awake() override;
};

}  // namespace game
