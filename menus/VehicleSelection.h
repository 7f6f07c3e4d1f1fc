#pragma once
// The showroom: steps through the vehicles with their stat bars and either the price or the select button,
// buys vehicles with coins and confirms one for gameplay ("CurrentVehicle"). Vehicle 0 is the player's from
// the first start. Buying vehicle 2 earns achievement 2.

#include <string>
#include <vector>

#include "engine/frame/Statics.h"
#include "engine/object/Behaviour.h"
#include "engine/object/GameObject.h"
#include "engine/object/Ref.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace engine {
class Animator;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace game {

class VehicleSelection : public engine::Behaviour {
public:
    // The vehicle on show; kept across scene loads and visits of the showroom.
    static inline engine::Static<int> currentVehicle{0};
    // Whether currentVehicle began this session from the stored "CurrentVehicle".
    static inline engine::Static<bool> takenFromStore{false};

    std::vector<engine::Ref<engine::GameObject>> vehicles;  // display models, by vehicle index
    std::vector<int> prices;
    std::vector<float> race, brake, handling;  // 0..1 per vehicle
    engine::Ref<engine::ui::Image> raceFillBar, brakeFillBar, handlingFillBar;
    engine::Ref<engine::ui::Text> priceText, coinsText;
    engine::Ref<engine::GameObject> selectButton, buyButton, next, perivous, notEnoughCashPanel;
    engine::Ref<engine::Animator> vehicleAnimator;
    engine::Ref<engine::GameObject> allcars;
    engine::Ref<engine::GameObject> Selectionpanel, mainPanel, modeSelectionPanel, Mainmenu;
    // What this game adds: the name of the vehicle on show, by vehicle index.
    std::vector<std::string> vehicleNames;
    engine::Ref<engine::ui::Text> nameText;

    int coins = 0;
    std::vector<bool> vehiclesUnlocked;

    static void reflect(engine::TypeBuilder<VehicleSelection>& b);

    void Next();
    void Previous();
    void SelectVehicle(int i);
    void BuyVehicle();
    void BuyVehicleWatchVideoad();
    void RewardUser();
    void Continue();
    void Continue1();
    void backselection1();
    void Back();
    void CloseNotEnoughCashPanel();

    // Vehicle i unlocked by a rewarded video (the player may have browsed on while it played).
    void unlockByVideo(int i);

    [[nodiscard]] bool isBought(int i) const;
    // Shows the model of currentVehicle and hides the others; the menu's backdrop shows it too.
    void showModel();

protected:
    void awake() override;
    void onEnable() override;
    void update() override;

private:
    void showButtons();
    void showArrows();
    void showName();
    void unlock(int i);
    [[nodiscard]] int count() const { return static_cast<int>(vehicles.size()); }
};

// A plain carousel of models without prices.
class SimpleCarSelection : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::GameObject>> Cars;
    int carNum = 0;

    static void reflect(engine::TypeBuilder<SimpleCarSelection>& b);

    void ActiveNextVehicle();
    void ActivePreviousVehicle();
    void HideAllCars();
    void ActiveScene(int buildIndex);

protected:
    void start() override;

private:
    void showCar();
};

}  // namespace game
