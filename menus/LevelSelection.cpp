/*
 * Runs the level panel from opening to the start of gameplay. Each enabling clears the locked
 * message, sets the locks from the stored unlock count and starts the pop-in animation.
 * SelectLevel then records the choice and reveals the next button, Nextbuttonshow raises the
 * loading panel, and GoToGamePlay loads the scene a second later. Level numbers count from 0, the
 * same as the button indexes.
 */
#include "menus/LevelSelection.h"

#include "data/PlayerPrefsHandler.h"
#include "data/RunSession.h"
#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/scene/SceneManager.h"
#include "menus/MainMenu.h"
#include "menus/MenuClick.h"

namespace game {

namespace {

constexpr int kGamePlayBuildIndex = 2;
constexpr int kLevels = 20;

void show(const engine::Ref<engine::GameObject>& o, bool on) {
    if (o) o->setActive(on);
}

}  // namespace

void LevelSelection::reflect(engine::TypeBuilder<LevelSelection>& b) {
    using L = LevelSelection;
    b.field("levelButtons", &L::levelButtons)
        .field("GlowImage", &L::GlowImage)
        .field("NextlevelButton", &L::NextlevelButton)
        .field("loadingPanel", &L::loadingPanel)
        .field("UnlockAllLevelbtn", &L::UnlockAllLevelbtn)
        .field("ModeSelection", &L::ModeSelection)
        .field("vehicleSelectionPanel", &L::vehicleSelectionPanel)
        .field("lockedText", &L::lockedText)
        .op("SelectLevel", &L::SelectLevel)
        .op("Nextbuttonshow", &L::Nextbuttonshow)
        .op("GoToGamePlay", &L::GoToGamePlay)
        .op("Back", &L::Back)
        .op("UnlockAllFreeOfCost", &L::UnlockAllFreeOfCost)
        .op("LockedLevel", &L::LockedLevel);
}

void LevelSelection::onEnable() {
    sayLocked("");
    showLocks(PlayerPrefsHandler::UnlockedLevel());
    animation_ = startRoutine(ButtonsAnim());
}

// The count is compared with the index: with 3 unlocked, buttons 0, 1 and 2 are pressable and
// button 3 onwards is locked. Empty entries are skipped but keep their place, so the later buttons
// still match their levels.
void LevelSelection::showLocks(int unlocked) {
    for (int j = 0; j < static_cast<int>(levelButtons.size()); ++j) {
        engine::ui::Button* button = levelButtons[j].get();
        if (!button) continue;
        const bool pressable = j < unlocked;
        button->setInteractable(pressable);
        engine::Transform& t = button->transform();
        // Child 1 is the lock mark; the count is checked first because a button may have no second
        // child.
        if (t.childCount() > 1) t.child(1).gameObject().setActive(!pressable);
    }
}

void LevelSelection::applyScale(float scale) {
    for (const auto& button : levelButtons) {
        if (button) button->transform().setLocalScale(engine::Vec3(scale));
    }
}

// Grows from 0 past full size, shrinks back below it and settles at 0.9, one step each 0.01 s.
engine::Routine<> LevelSelection::ButtonsAnim() {
    // The first loop applies 0 to 1.1 and leaves scale at 1.2; the second applies 1.2 down to 0.9
    // and leaves 0.8; the third applies 0.8 and 0.9. Since each scale is applied before it is
    // changed, the last step computes 1.0 but never shows it.
    float scale = 0;
    const float step = 0.1f;
    for (int i = 0; i < 12; ++i) {
        applyScale(scale);
        scale += step;
        co_await engine::WaitForSeconds(kStepSeconds);
    }
    for (int i = 0; i < 4; ++i) {
        applyScale(scale);
        scale -= step;
        co_await engine::WaitForSeconds(kStepSeconds);
    }
    for (int i = 0; i < 2; ++i) {
        applyScale(scale);
        scale += step;
        co_await engine::WaitForSeconds(kStepSeconds);
    }
}

void LevelSelection::SelectLevel(int i) {
    sayLocked("");
    PlayerPrefsHandler::CurrentLevel(i);
    runSessions().next().level = i;
    // All highlights go off first so that just the chosen one stays lit. A level without an entry
    // in GlowImage is still recorded, only without a highlight.
    for (const auto& glow : GlowImage) show(glow, false);
    if (i >= 0 && i < static_cast<int>(GlowImage.size())) show(GlowImage[i], true);
    show(NextlevelButton, true);
    playClick();
}

void LevelSelection::Nextbuttonshow() {
    show(loadingPanel, true);
    // The method is named by a string, so renaming GoToGamePlay means changing it here and in
    // reflect too.
    invoke("GoToGamePlay", 1.0f);
}

void LevelSelection::GoToGamePlay() { engine::Engine::current().scenes().loadSceneAsync(kGamePlayBuildIndex); }

void LevelSelection::Back() {
    // Both the stored mode and the kids flag must agree before the mode panel is shown; otherwise
    // the showroom is.
    if (PlayerPrefsHandler::CurrentMode() == 2 && MainMenu::kidsmode) {
        show(ModeSelection, true);
    } else {
        // Back to the showroom the level selection was opened from, so that a panel is always shown.
        show(vehicleSelectionPanel, true);
    }
    gameObject().setActive(false);
    playClick();
}

void LevelSelection::sayLocked(const std::string& why) {
    if (!lockedText) return;
    lockedText->setText(why);
    lockedText->gameObject().setActive(!why.empty());
}

// Finishing the level before it is what unlocks a level (the newest unlocked one first).
void LevelSelection::LockedLevel(int i) {
    playClick();
    // Uses the same rule as showLocks: with 3 unlocked, level 2 returns without a message, while
    // level 3 asks for level 2 to be finished.
    if (i <= 0 || i < PlayerPrefsHandler::UnlockedLevel()) return;
    const std::string before = i == 1 ? "THE TUTORIAL" : "LEVEL " + std::to_string(i - 1);
    sayLocked("LEVEL " + std::to_string(i) + " IS LOCKED: FINISH " + before + " TO UNLOCK IT");
    engine::Log::info("level selection: level " + std::to_string(i) + " is locked");
}

void LevelSelection::UnlockAllFreeOfCost() {
    // Storing the count keeps the levels open at the next onEnable; the loop below updates the
    // buttons already on screen.
    PlayerPrefsHandler::UnlockedLevel(kLevels);
    for (const auto& button : levelButtons) {
        if (!button) continue;
        button->setInteractable(true);
        engine::Transform& t = button->transform();
        if (t.childCount() > 1) t.child(1).gameObject().setActive(false);
    }
    show(UnlockAllLevelbtn, false);
}

}  // namespace game
