#pragma once
// The small behaviours that scenes place on panels and buttons to ask for ads: on enabling, or through
// operations bound to buttons and events. The rewarded ones record the reward of the video in
// Data_Container::currentRewardedAdId right before they ask, and only when they go on to ask.

#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/frame/Routine.h"
#include "engine/object/Behaviour.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeRegistry.h"

namespace game {

class AdCaller : public engine::Behaviour {
public:
    static void reflect(engine::TypeBuilder<AdCaller>& b);
    void ShowStaticAd();
    void ShowRewardedAd();                        // reward 9999; online only
    void ShowRewardedAdWithNo(int rewardedAdId);  // online only
    void ShowRewardedInterstitialAd();            // reward 999; no reachability test
    void ShowRewardedInterstitialAdWithNo(int rewardedInterstitialAdId);
};

// Asks for an interstitial each time its object is enabled.
class ShowInterstitialAd : public engine::Behaviour {
public:
    static void reflect(engine::TypeBuilder<ShowInterstitialAd>& b);

protected:
    void onEnable() override;
};

// Asks for a rewarded video each time its object is enabled, online only.
class ShowRewardedAd : public engine::Behaviour {
public:
    int rewardedAdId = 0;
    static void reflect(engine::TypeBuilder<ShowRewardedAd>& b);

protected:
    void onEnable() override;
};

class SoundManagerAdsCaller : public engine::Behaviour {
public:
    engine::Ref<engine::AudioSource> btnSoundSource;
    std::shared_ptr<engine::AudioClip> btnSoundClip, btnSoundClip2;
    engine::Ref<engine::AudioSource> bgSoundSource;  // not used
    static void reflect(engine::TypeBuilder<SoundManagerAdsCaller>& b);
    void btnClickSound();
    void btnGOSound();
};

// Removes its ad-loading overlay 0.3 s of real time after it is enabled, so also on the paused panel.
class DestroyAdsLoadPannel : public engine::Behaviour {
public:
    static constexpr float kDelay = 0.3f;
    static void reflect(engine::TypeBuilder<DestroyAdsLoadPannel>& b);

protected:
    void onEnable() override;

private:
    engine::Routine<> destroyLater();
};

class AdsCallingManagerVarnelDep : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> AdloadP;  // an ad-loading panel
    static void reflect(engine::TypeBuilder<AdsCallingManagerVarnelDep>& b);
};

// The device reports some network reachability (carrier or local).
[[nodiscard]] bool internetReachable();

}  // namespace game
