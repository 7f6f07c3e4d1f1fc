/*
 * Runs the vehicle showroom around one shared index, currentVehicle, which outlives the component.
 * Enabling the panel refreshes the balance, puts the index in range and redraws model, arrows and
 * buttons; browsing changes the index and redraws the same parts, while update eases the stat bars
 * towards the vehicle on show. Ownership is held twice, in vehiclesUnlocked for the panel and
 * under the "Vehicle" keys in the store, and unlock writes both for purchases and videos alike.
 * awake has to fill vehiclesUnlocked before anything is unlocked. A separate carousel at the end
 * cycles through models with wrap-around and stores nothing.
 */
#include "menus/VehicleSelection.h"

#include <algorithm>

#include "data/CoinLedger.h"
#include "data/RunSession.h"
#include "engine/anim/Animator.h"
#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/math/Saturating.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/scene/SceneManager.h"
#include "engine/storage/PlayerPrefs.h"
#include "menus/MenuClick.h"
#include "menus/Show.h"
#include "play/AchievementFlags.h"

namespace game {

using engine::PlayerPrefs;

namespace {

constexpr int kAchievementVehicle = 2;
constexpr int kStarterVehicle = 0;

// A vehicle without an entry in the list counts as 0, so its bar sinks to empty instead of reading
// past the end.
float statAt(const std::vector<float>& stats, int i) {
    return i >= 0 && i < static_cast<int>(stats.size()) ? stats[i] : 0.0f;
}

// Closes 5% of the remaining gap per call, so the bar moves fast at first and then settles without
// overshooting. From 0 towards 0.8 it goes to 0.04, then to 0.078. The step is per frame, not per
// second, so a higher frame rate fills the bar sooner.
void ease(const engine::Ref<engine::ui::Image>& bar, float stat) {
    if (bar) bar->fillAmount = bar->fillAmount + (stat - bar->fillAmount) * 0.05f;
}

}  // namespace

void VehicleSelection::reflect(engine::TypeBuilder<VehicleSelection>& b) {
    using V = VehicleSelection;
    b.field("vehicles", &V::vehicles)
        .field("prices", &V::prices)
        .field("race", &V::race)
        .field("brake", &V::brake)
        .field("handling", &V::handling)
        .field("raceFillBar", &V::raceFillBar)
        .field("brakeFillBar", &V::brakeFillBar)
        .field("handlingFillBar", &V::handlingFillBar)
        .field("priceText", &V::priceText)
        .field("coinsText", &V::coinsText)
        .field("selectButton", &V::selectButton)
        .field("buyButton", &V::buyButton)
        .field("next", &V::next)
        .field("perivous", &V::perivous)
        .field("notEnoughCashPanel", &V::notEnoughCashPanel)
        .field("vehicleAnimator", &V::vehicleAnimator)
        .field("allcars", &V::allcars)
        .field("Selectionpanel", &V::Selectionpanel)
        .field("mainPanel", &V::mainPanel)
        .field("modeSelectionPanel", &V::modeSelectionPanel)
        .field("Mainmenu", &V::Mainmenu)
        .field("vehicleNames", &V::vehicleNames)
        .field("nameText", &V::nameText)
        .op("Next", &V::Next)
        .op("Previous", &V::Previous)
        .op("SelectVehicle", &V::SelectVehicle)
        .op("BuyVehicle", &V::BuyVehicle)
        .op("BuyVehicleWatchVideoad", &V::BuyVehicleWatchVideoad)
        .op("RewardUser", &V::RewardUser)
        .op("Continue", &V::Continue)
        .op("Continue1", &V::Continue1)
        .op("backselection1", &V::backselection1)
        .op("Back", &V::Back)
        .op("CloseNotEnoughCashPanel", &V::CloseNotEnoughCashPanel);
}

// An index outside the list is simply not owned, so callers may ask about any number.
bool VehicleSelection::isBought(int i) const {
    return i >= 0 && i < static_cast<int>(vehiclesUnlocked.size()) && vehiclesUnlocked[i];
}

void VehicleSelection::awake() {
    // The balance on show is the stored one at every moment: a video's coins paid while the showroom is open
    // (its NOT ENOUGH COINS offers one) show at once.
    runSessions().events().connect<CoinsChanged>(*this, [this](const CoinsChanged& e) {
        coins = e.balance;
        if (coinsText) coinsText->setText(std::to_string(coins));
    });
    // The starter vehicle is the player's from the first start, so there is always one to drive.
    const std::string starter = indexedKey("Vehicle", kStarterVehicle);
    // This must come before the loop below, which reads the same key: on a first start the loop
    // then already finds vehicle 0 owned. With no prices there is no vehicle to give.
    if (!prices.empty() && PlayerPrefs::getInt(starter, 0) != 1) PlayerPrefs::setInt(starter, 1);
    // Sized by prices, not by vehicles. unlock indexes this list unchecked and relies on its
    // callers having tested against prices.size().
    vehiclesUnlocked.assign(prices.size(), false);
    for (size_t i = 0; i < prices.size(); ++i)
        vehiclesUnlocked[i] = PlayerPrefs::getInt(indexedKey("Vehicle", static_cast<int>(i)), 0) == 1;
    // A mismatch is only reported and the showroom carries on: count() follows vehicles, while
    // prices and ownership follow prices.
    if (vehicles.size() != prices.size() || race.size() != prices.size() || brake.size() != prices.size() ||
        handling.size() != prices.size()) {
        engine::Log::error("VehicleSelection on '" + gameObject().name() +
                           "': vehicles, prices, race, brake and handling need one entry per vehicle");
    }
    if (nameText && vehicleNames.size() != prices.size()) {
        engine::Log::error("VehicleSelection on '" + gameObject().name() + "': vehicleNames has " +
                           std::to_string(vehicleNames.size()) + " names for " + std::to_string(prices.size()) +
                           " vehicles");
    }
}

void VehicleSelection::onEnable() {
    coins = coinLedger().balance();
    if (coinsText) coinsText->setText(std::to_string(coins));
    // Marks the showroom as open in the store; Back writes 0 again.
    PlayerPrefs::setInt("carselectionpanel", 1);
    show(allcars, true);
    // Back from gameplay or a second visit: the model, arrows and buttons of the vehicle on show.
    currentVehicle = std::clamp<int>(currentVehicle, 0, std::max(0, count() - 1));
    showModel();
    showArrows();
    showButtons();
}

void VehicleSelection::update() {
    ease(raceFillBar, statAt(race, currentVehicle));
    ease(brakeFillBar, statAt(brake, currentVehicle));
    ease(handlingFillBar, statAt(handling, currentVehicle));
}

// Public, so it can run without onEnable or before awake. That is why it asks the store about
// ownership instead of vehiclesUnlocked, and clamps the index itself.
void VehicleSelection::showModel() {
    // A new start of the game shows the player's chosen vehicle, not the first: the session's vehicle on
    // show begins as the stored choice, when the player owns it.
    if (!takenFromStore) {
        // Set before the checks, so the store is consulted once even when its choice is rejected;
        // later calls keep the vehicle the player browsed to.
        takenFromStore = true;
        const int stored = PlayerPrefs::getInt("CurrentVehicle", 0);
        if (stored >= 0 && stored < count() && PlayerPrefs::getInt(indexedKey("Vehicle", stored), 0) == 1)
            currentVehicle = stored;
    }
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow: with no vehicles the range is 0 to 0. With five vehicles an index of 7 becomes 4.
    // The explicit int is needed because currentVehicle is an engine::Static and the argument
    // types would not deduce to one.
    currentVehicle = std::clamp<int>(currentVehicle, 0, std::max(0, count() - 1));
    for (int i = 0; i < count(); ++i) show(vehicles[i], i == currentVehicle);
}

// With three vehicles, index 0 shows only next, 1 shows both arrows and 2 shows only perivous; a
// single vehicle shows neither.
void VehicleSelection::showArrows() {
    show(perivous, currentVehicle > 0);
    show(next, currentVehicle < count() - 1);
}

// A vehicle without a name clears the label, so the previous vehicle's name does not stay on
// screen.
void VehicleSelection::showName() {
    if (!nameText) return;
    const int i = currentVehicle;
    nameText->setText(i >= 0 && i < static_cast<int>(vehicleNames.size()) ? vehicleNames[i] : std::string());
}

// Exactly one of the two buttons is asked for: select for an owned vehicle, buy for any other. The
// price label is written only in the second case, for example "BUY : 500".
void VehicleSelection::showButtons() {
    const int i = currentVehicle;
    showName();  // every change of the vehicle on show passes here
    if (isBought(i)) {
        show(selectButton, true);
        show(buyButton, false);
    } else {
        show(selectButton, false);
        show(buyButton, true);
        if (priceText && i >= 0 && i < static_cast<int>(prices.size()))
            priceText->setText("BUY : " + std::to_string(prices[i]));
    }
}

void VehicleSelection::Next() {
    playClick();
    // The click sounds even at the last vehicle, but the index stops there; there is no
    // wrap-around as in SimpleCarSelection.
    if (currentVehicle >= count() - 1) return;
    // Hides the old model while the index still points to it. Only two models change here, which
    // relies on showModel having hidden all the others.
    show(vehicles[currentVehicle], false);
    currentVehicle = currentVehicle + 1;
    show(vehicles[currentVehicle], true);
    showArrows();
    showButtons();
}

void VehicleSelection::Previous() {
    playClick();
    if (currentVehicle <= 0) return;
    show(vehicles[currentVehicle], false);
    currentVehicle = currentVehicle - 1;
    show(vehicles[currentVehicle], true);
    showArrows();
    showButtons();
}

void VehicleSelection::SelectVehicle(int i) {
    if (vehicleAnimator && vehicleAnimator->enabled()) {
        // Enabling an animator starts it over from its default state.
        vehicleAnimator->setEnabled(false);
        vehicleAnimator->setEnabled(true);
    }
    currentVehicle = i;
    showButtons();
    playClick();
}

// Expects i to be checked by the caller. Memory and store are written together, so the buttons are
// right at once and the vehicle is still owned after a restart.
void VehicleSelection::unlock(int i) {
    vehiclesUnlocked[i] = true;
    PlayerPrefs::setInt(indexedKey("Vehicle", i), 1);
    if (i == kAchievementVehicle) earnAchievement(kAchievementVehicle);
}

void VehicleSelection::BuyVehicle() {
    playClick();
    const int i = currentVehicle;
    if (i < 0 || i >= static_cast<int>(prices.size())) return;
    if (isBought(i)) {
        showButtons();  // owned already: the panel offers SELECT, not a second purchase
        return;
    }
    // The stored balance, not the one read when the showroom opened: coins credited meanwhile (a daily
    // prize, a reward) count, and are not overwritten.
    coins = coinLedger().balance();
    // A balance equal to the price is enough: 500 coins buy a vehicle priced 500 and 499 open the
    // panel. Nothing has been spent or unlocked when this returns.
    if (coins < prices[i]) {
        show(notEnoughCashPanel, true);
        return;
    }
    // The label takes the balance that spend returns, not a subtraction done here.
    coins = coinLedger().spend(prices[i], CoinReason::Purchase);
    if (coinsText) coinsText->setText(std::to_string(coins));
    unlock(i);
    show(buyButton, false);
    show(selectButton, true);
}

// No coins are taken on this path; the video is the payment.
void VehicleSelection::BuyVehicleWatchVideoad() { unlockByVideo(currentVehicle); }

// Takes the index as an argument because the vehicle paid for may no longer be the one on show. In
// that case ownership changes but the buttons stay as they are for the vehicle being viewed.
void VehicleSelection::unlockByVideo(int i) {
    if (i < 0 || i >= static_cast<int>(prices.size())) return;
    unlock(i);
    // The panel tells the truth at once: the car on show is owned now, so SELECT replaces BUY.
    if (i == currentVehicle) {
        showArrows();
        showButtons();
    }
}

void VehicleSelection::RewardUser() {
    coins = coinLedger().credit(500, CoinReason::ShowroomGift);
    if (coinsText) coinsText->setText(std::to_string(coins));
}

void VehicleSelection::Continue() {
    // Only a vehicle the player owns goes into gameplay; the select button shows only for those.
    if (!isBought(currentVehicle)) {
        engine::Log::warning("VehicleSelection: vehicle " + std::to_string(currentVehicle.get()) +
                             " is not bought; the chosen vehicle stays " +
                             std::to_string(PlayerPrefs::getInt("CurrentVehicle", 0)));
        showButtons();
        return;
    }
    show(Mainmenu, true);
    gameObject().setActive(false);
    show(modeSelectionPanel, false);
    playClick();
    // The choice goes to two places: the store, from which showModel takes it after a restart, and
    // the session that runSessions() holds as next.
    PlayerPrefs::setInt("CurrentVehicle", currentVehicle);
    runSessions().next().vehicle = currentVehicle.get();
}

void VehicleSelection::Continue1() { show(Selectionpanel, true); }

void VehicleSelection::backselection1() {
    for (int i : {2, 4, 6, 9, 12}) {
        if (PlayerPrefs::getInt(indexedKey("Vehicle", i), 0) == 0) {
            // Reached for the first listed vehicle whose key is 0 or missing; one such vehicle is
            // enough to return to vehicle 0.
            engine::Log::info("aya");
            currentVehicle = 0;
            break;
        }
    }
    show(Selectionpanel, true);
}

void VehicleSelection::Back() {
    PlayerPrefs::setInt("carselectionpanel", 0);
    gameObject().setActive(false);
    show(mainPanel, true);
    playClick();
}

void VehicleSelection::CloseNotEnoughCashPanel() { show(notEnoughCashPanel, false); }

// ---- SimpleCarSelection -------------------------------------------------------------------------------

void SimpleCarSelection::reflect(engine::TypeBuilder<SimpleCarSelection>& b) {
    using S = SimpleCarSelection;
    b.field("Cars", &S::Cars)
        .op("ActiveNextVehicle", &S::ActiveNextVehicle)
        .op("ActivePreviousVehicle", &S::ActivePreviousVehicle)
        .op("HideAllCars", &S::HideAllCars)
        .op("ActiveScene", &S::ActiveScene);
}

void SimpleCarSelection::start() { carNum = 0; }

void SimpleCarSelection::HideAllCars() {
    for (const auto& car : Cars) show(car, false);
}

// The range check also covers an empty list, where ActivePreviousVehicle leaves carNum at -1.
void SimpleCarSelection::showCar() {
    if (carNum >= 0 && carNum < static_cast<int>(Cars.size())) show(Cars[carNum], true);
}

// Wraps at the end: with three cars, 2 becomes 3 and then 0. All cars are hidden first, so the one
// shown afterwards stands alone.
void SimpleCarSelection::ActiveNextVehicle() {
    ++carNum;
    HideAllCars();
    if (carNum >= static_cast<int>(Cars.size())) carNum = 0;
    showCar();
}

// Wraps the other way: with three cars, anything below 1 goes to 2, and 2 goes to 1.
void SimpleCarSelection::ActivePreviousVehicle() {
    HideAllCars();
    carNum = carNum < 1 ? static_cast<int>(Cars.size()) - 1 : carNum - 1;
    showCar();
}

void SimpleCarSelection::ActiveScene(int buildIndex) { engine::Engine::current().scenes().loadScene(buildIndex); }

}  // namespace game
