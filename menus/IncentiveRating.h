#pragma once
// The incentive rating popup of the main menu. `CheckRating` shows its popup when the stored string
// "CanshowCustomPopup" (from the maker's server, menus/RatingDocuments.h) is "YES" and the rate prompt's
// pacing allows (data/RatePrompt.h: once a session, never once rated or declined, after a few levels). `IncentiveRate`
// is the popup itself: a click on it opens the game's store page, stores 1 under "AlreadyRated", adds 1000 to
// "coincollected" (each write saved at once) and hides the popup.

#include <string>

#include "engine/object/Behaviour.h"
#include "engine/object/GameObject.h"
#include "engine/object/Ref.h"
#include "engine/ui/PointerEvents.h"

namespace engine {
template <class T>
class TypeBuilder;
}

namespace game {

inline constexpr int kIncentiveRatingCoins = 1000;

class CheckRating : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> incentiveRating;

    static void reflect(engine::TypeBuilder<CheckRating>& b);
    // Shows the popup when the server allows it and the player has not rated; otherwise leaves it alone.
    void CheckIncentivePopup();

protected:
    void start() override;
};

class IncentiveRate : public engine::Behaviour, public engine::ui::PointerClickHandler {
public:
    std::string storeUrl;  // the game's store page, a setting of the build set in the scene

    static void reflect(engine::TypeBuilder<IncentiveRate>& b);
    void Rate();
    // Its X: the player declined, and is not asked again.
    void Decline();
    void onPointerClick(const engine::ui::PointerEvent& event) override;
};

}  // namespace game
