#pragma once
// The menu scene's behaviour: switches its panels (main, mode, showroom, level selection, kids level
// selection, settings, achievements, daily prize), records the game mode, shows the first-run overlays and
// the privacy-policy panel, pays the daily prize of the daily-rewards service, and offers the rate,
// more-games and exit buttons. Esc (and the Back operation) goes back one panel; from the main panel it asks
// before quitting.

#include <string>

#include "core/KidsMode.h"
#include "core/SceneInstance.h"
#include "engine/object/Behaviour.h"
#include "engine/object/GameObject.h"
#include "engine/object/Ref.h"
#include "engine/ui/Text.h"
#include "platform/rewards/DailyRewards.h"

namespace engine {
template <class T>
class TypeBuilder;
}

namespace game {

// The gameplay scene's place in the build list.
inline constexpr int kGamePlayBuildIndex = 2;

class MainMenu : public engine::Behaviour {
public:
    static inline InstanceSlot<MainMenu> instance{};
    [[nodiscard]] static MainMenu* Instance() { return instanceOf(instance); }
    // True after mode 2 (kids) was chosen, false after any other mode; read during the run.
    static inline engine::Static<bool>& kidsmode = kidsMode;

    engine::Ref<engine::GameObject> mainPanel, modePanel, vehicleSelectionPanel, Levelselection, kidsLevelSelection,
        Loading, settingsPanel, dailyrewardp, privacypolicy;
    engine::Ref<engine::GameObject> mainMenuTutorialPannel, vehicleSelectionTutorialPannel, modeSelectionTutorialPannel;
    engine::Ref<engine::GameObject> tapToClaim, blocker;
    engine::Ref<engine::ui::Text> coinsText;
    // Panels this game adds: the achievements panel and the question before quitting.
    engine::Ref<engine::GameObject> achievementsPanel, exitConfirmPanel;
    // Addresses are settings of the build, set in the scene.
    std::string privacyPolicyUrl;
    std::string moreGamesUrl;

    int coins = 0;  // the balance as last shown

    static void reflect(engine::TypeBuilder<MainMenu>& b);

    void Play();
    void SelectMode(int mode);
    void OpenBikesPanel();
    void GotoLevel();
    void BackFromMenu();
    void BackFromMode();
    void OpenSettings();
    void CloseSettings();
    void OpenStore();
    void dailyreward();
    void privacypolicyaccept();
    void privacypolicybtn();
    void RateUs();
    void MoreGame();
    void EXIT();
    void OnClaimPrizeDailyRewards(int day);
    // What this game adds: the first-run prompt, the achievements panel, the exit question and Esc.
    void TapToClaim();
    void OpenAchievements();
    void CloseAchievements();
    void AskExit();
    void CancelExit();
    void Back();

    // The daily prize of a day number (1..7); 0 for any other day.
    [[nodiscard]] static int prizeOfDay(int day);
    void showCoins(int balance);

protected:
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void start() override;
    void update() override;
    void onDestroy() override;

private:
    static void show(const engine::Ref<engine::GameObject>& panel, bool on);
    [[nodiscard]] static bool shown(const engine::Ref<engine::GameObject>& panel);

    platform::PrizeClaimedEvent::Connection prizeClaimed_;
    bool claimed_ = false;
};

}  // namespace game
