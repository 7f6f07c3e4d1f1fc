#pragma once
// The more-apps list: one entry per app of the cross-promotion descriptor (icon, name, store button),
// behind a more-apps button. It shares the descriptor cache and the one download per run with the
// promotion page (SelfCrossPromotionHandler). Until a descriptor is cached the list shows the scene's
// static entries (names and store identifiers set by the designer), without icons.

#include <string>
#include <vector>

#include "engine/object/Behaviour.h"
#include "engine/object/Ref.h"
#include "promo/CrossPromoCache.h"
#include "promo/PromoDocuments.h"

namespace engine {
class GameObject;
template <class T>
class TypeBuilder;
namespace ui {
class Image;
class Button;
class Text;
}  // namespace ui
}  // namespace engine

namespace game {

class MoreAppsHandler : public engine::Behaviour {
public:
    bool logOn = false;
    std::string configFileUrl;
    engine::Ref<engine::GameObject> _moreAppsBtn;  // shown once the list has an entry
    // The list's entries, one slot per app in list order; slots past the list are hidden.
    std::vector<engine::Ref<engine::GameObject>> entries;
    std::vector<engine::Ref<engine::ui::Image>> entryIcons;
    std::vector<engine::Ref<engine::ui::Text>> entryNames;
    std::vector<engine::Ref<engine::ui::Button>> entryButtons;
    std::vector<std::string> staticTitles;
    std::vector<std::string> staticIds;

    static void reflect(engine::TypeBuilder<MoreAppsHandler>& b);

    [[nodiscard]] int shownEntries() const noexcept { return shown_; }

protected:
    void start() override;

private:
    engine::Routine<> firstFrame();
    engine::Routine<> followCache();
    void loadStaticItems();
    void checkForUpdates();
    engine::Routine<> DownloadJsonDescriptor();
    engine::Routine<> updateUI(bool forceReplace, bool iconsFetched = false);
    void fill(int slot, const AppItem& item);

    CrossPromoCache cache_;
    std::optional<CrossPromoDescriptor> _currentDesc;
    std::vector<int> listeners_;
    int shown_ = 0;
};

}  // namespace game
