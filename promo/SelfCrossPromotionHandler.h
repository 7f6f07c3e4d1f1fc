#pragma once
// A promotion page for one of the maker's other games. The descriptor (a version and the list of apps)
// comes from the promotion server and is cached on the device with the icons (CrossPromoCache); every
// appearance picks one app at random, shows its cached icon and binds the page's buttons to its store page.
// The cache makes the page work offline; a strictly newer descriptor on the server replaces it.

#include <functional>
#include <optional>
#include <string>

#include "engine/frame/Statics.h"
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
}  // namespace ui
}  // namespace engine

namespace game {

class SelfCrossPromotionHandler : public engine::Behaviour {
public:
    bool logOn = false;
    std::string configFileUrl;  // the descriptor's address; "{server}/..." for the maker's server
    engine::Ref<engine::ui::Image> PromoImage;
    engine::Ref<engine::ui::Button> PlayBtn;
    engine::Ref<engine::ui::Button> OkBtn;
    engine::Ref<engine::GameObject> closeBtn;
    std::optional<CrossPromoDescriptor> _currentDesc;
    // A descriptor download has been started in this process (shared with MoreAppsHandler: one cache).
    static inline engine::Static<bool> _updatesChecked{false};
    int randomNumberofApps = 0;
    std::string id;

    static void reflect(engine::TypeBuilder<SelfCrossPromotionHandler>& b);

    // The action the page's buttons run for a store identifier: open its details page.
    [[nodiscard]] static std::function<void()> getBtnAction(const std::string& id);
    // The process's descriptor download has ended (taken, refused or failed); pages that found no cache
    // while it ran wait for it.
    [[nodiscard]] static bool descriptorDownloadEnded() { return downloadEnded_; }
    static void endDescriptorDownload() { downloadEnded_ = true; }

protected:
    void start() override;

private:
    engine::Routine<> firstFrame();
    void loadConfig();
    void checkForUpdates();
    engine::Routine<> DownloadJsonDescriptor();
    // Shows the cache again after another page's download replaced what this one shows.
    engine::Routine<> followCache();
    // `iconsFetched`: the icons were just downloaded with the descriptor, so none is fetched again.
    engine::Routine<> updateUI(bool forceReplace, bool iconsFetched = false);
    void bindButtons(const std::string& storeId);

    CrossPromoCache cache_;
    int playListener_ = 0, okListener_ = 0;
    static inline engine::Static<bool> downloadEnded_{false};
};

}  // namespace game
