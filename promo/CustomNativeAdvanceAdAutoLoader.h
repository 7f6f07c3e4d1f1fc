#pragma once
// The larger promotional panel: every game of the list with its picture, name and description at once,
// with a store button per game (ShowGameWithId). Opened before all pictures have arrived, it looks once a
// second until the first four are there.

#include "promo/PromotionalPanel.h"

namespace engine {
template <class T>
class TypeBuilder;
namespace ui {
class Text;
}
}  // namespace engine

namespace game {

class CustomNativeAdvanceAdAutoLoader : public PromotionalPanel {
public:
    std::vector<engine::Ref<engine::ui::Text>> GameNamesArray;
    std::vector<engine::Ref<engine::ui::Text>> GameDescriptionArray;

    static void reflect(engine::TypeBuilder<CustomNativeAdvanceAdAutoLoader>& b);

    void showIcons();
    void HideIcons();
    void CheckForAllImagesToDownload();

protected:
    void onEnable() override;
    void onDisable() override;

private:
    void copyNames();
};

}  // namespace game
