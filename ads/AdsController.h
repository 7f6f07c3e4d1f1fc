#pragma once
// An AdMob custom-template native ad drawn onto the billboards of a scene: the template's two pictures on
// the objects "Billboard1" to "Billboard6" (odd ones the second, even ones the first), and its main text
// written on the object "Ground". A failed load puts "Ad failed to load" under the first two billboards.
// The SDK's answers run on the main thread (OnMainThread.h).

#include <memory>
#include <string>

#include "engine/math/Math.h"
#include "engine/object/Behaviour.h"
#include "engine/object/Ref.h"

namespace platform::admob {
class AdLoader;
class CustomNativeTemplateAd;
}  // namespace platform::admob

namespace engine {
class GameObject;
class Material;
template <class T>
class TypeBuilder;
}  // namespace engine

namespace game {

class AdsController : public engine::Behaviour {
public:
    // AdMob's public sample units and template.
    static constexpr const char* AdUnitId = "ca-app-pub-3940256099942544/3986624511";
    static constexpr const char* TemplateId = "10085730";

    std::shared_ptr<engine::Material> GroundTextMaterial;
    std::shared_ptr<engine::Material> ErrorTextMaterial;
    std::string TextFont;
    bool nativeAdLoaded = false;
    std::shared_ptr<platform::admob::CustomNativeTemplateAd> nativeAd;
    engine::Ref<engine::GameObject> errorMessage1;
    engine::Ref<engine::GameObject> errorMessage2;

    static void reflect(engine::TypeBuilder<AdsController>& b);

protected:
    void start() override;
    void update() override;

private:
    void RequestNativeAd();
    void onLoadFailed(const std::string& message);
    engine::GameObject* CreateErrorText(const std::string& errorText, engine::GameObject* parent, float x, float y,
                                        float z);

    std::shared_ptr<platform::admob::AdLoader> loader_;
};

}  // namespace game
