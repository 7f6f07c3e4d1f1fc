#pragma once
// The cycling promotional icon: shows the list's games one after another, 4 seconds each, skipping a game
// without a picture after 0.2 seconds, while the dispatcher's custom-native flag is on. Tapping it opens the
// larger panel (CustomNativeIconClicked) or the shown game's store page (ShowGame).

#include "promo/PromotionalPanel.h"

namespace engine {
template <class T>
class TypeBuilder;
}

namespace game {

class CustomNativeAdAutoLoader : public PromotionalPanel {
public:
    engine::Ref<engine::GameObject> crossButton;
    engine::Ref<engine::GameObject> label;

    static void reflect(engine::TypeBuilder<CustomNativeAdAutoLoader>& b);

    void showIcons();
    void HideIcons();
    void CustomNativeIconClicked();
    void ChangeGame1() { changeGame(1); }
    void ChangeGame2() { changeGame(2); }
    void ChangeGame3() { changeGame(3); }
    void ChangeGame4() { changeGame(4); }
    void ChangeGame5() { changeGame(5); }
    void EnableDisableImages(int EnableIndex);

    // The game on show (1..5), 0 when none is.
    [[nodiscard]] int shownGame() const noexcept { return shownGame_; }

protected:
    void onEnable() override;
    void onDisable() override;
    void update() override;

private:
    void changeGame(int game);

    int shownGame_ = 0;
    // Enabled before the configuration arrived: shown as soon as its flag turns on.
    bool waitingForFlag_ = false;
};

}  // namespace game
