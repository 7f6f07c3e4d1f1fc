#pragma once
// An AdMob native ad laid out in the game's own panel: headline, body, main image, call-to-action button.
// The panel is hidden at every enabling and shown again once a fresh ad has been loaded and laid out; no
// request starts while one is under way. The SDK's answers run on the main thread (OnMainThread.h).

#include <memory>
#include <string>
#include <vector>

#include "engine/object/Behaviour.h"
#include "engine/object/Ref.h"

namespace platform::admob {
class UnifiedNativeAd;
class AdLoader;
}  // namespace platform::admob

namespace engine {
class GameObject;
template <class T>
class TypeBuilder;
namespace ui {
class Image;
class Text;
}  // namespace ui
}  // namespace engine

namespace game {

class Native_AdsController : public engine::Behaviour {
public:
    enum class AdStatus { FirstCall = 0, Loaded = 1, Progress = 2, Failed = 3 };

    bool unifiedNativeAdLoaded = false;
    std::shared_ptr<platform::admob::UnifiedNativeAd> nativeAd;     // the last loaded
    std::shared_ptr<platform::admob::UnifiedNativeAd> newNativeAd;  // the one on display
    engine::Ref<engine::ui::Image> iconTexture;                     // not used
    engine::Ref<engine::ui::Image> mainImage;
    engine::Ref<engine::ui::Text> headline;
    engine::Ref<engine::GameObject> installButton;
    engine::Ref<engine::ui::Text> text_btn;
    engine::Ref<engine::ui::Image> adChoice;
    engine::Ref<engine::ui::Text> mainBodyText;
    AdStatus adStatus = AdStatus::FirstCall;
    std::string nativeAdsID = "ca-app-pub-3940256099942544/2247696110";  // AdMob's public sample unit
    std::vector<engine::Ref<engine::GameObject>> imageObjs;              // not used
    engine::Ref<engine::GameObject> nativePanel;

    static void reflect(engine::TypeBuilder<Native_AdsController>& b);

    void RequestNativeAd();
    // Clicks on the registered call-to-action object so far.
    [[nodiscard]] int callToActionClicks() const noexcept { return clicks_; }

protected:
    void awake() override;
    void onEnable() override;
    void update() override;

private:
    void layOut();

    std::shared_ptr<platform::admob::AdLoader> loader_;
    int clickListener_ = 0;
    int clicks_ = 0;
};

}  // namespace game
