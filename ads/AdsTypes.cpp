/*
 * Adds the ad behaviours to the engine's type registry in one call, each under a string equal to
 * its class name. Every type is passed as a template argument, so the header that defines it has
 * to be included here. The strings are written by hand: renaming a class leaves its registered
 * name as it was until the string is changed too, and a new behaviour needs both an include and a
 * line in the list.
 */
#include "ads/AdsTypes.h"

#include "ads/AdTriggers.h"
#include "ads/AdmobAdsController.h"
#include "ads/AdsController.h"
#include "ads/ChartboostManager.h"
#include "ads/Native_AdsController.h"
#include "ads/RunEndInterstitial.h"
#include "ads/ShouldGamePlayNativeBeShown.h"
#include "ads/ShowAdsController.h"
#include "ads/ShowAdsFlag_ServerDownload.h"
#include "ads/UNetworkAdsController.h"
#include "engine/reflect/TypeBuilder.h"

namespace game {

void registerAdsTypes() {
    engine::TypeRegistry& r = engine::TypeRegistry::instance();
    r.add<ShowAdsController>("ShowAdsController");
    r.add<AdmobAdsController>("AdmobAdsController");
    r.add<UNetworkAdsController>("UNetworkAdsController");
    r.add<AdCaller>("AdCaller");
    r.add<ShowInterstitialAd>("ShowInterstitialAd");
    r.add<RunEndInterstitial>("RunEndInterstitial");
    r.add<ShowRewardedAd>("ShowRewardedAd");
    r.add<SoundManagerAdsCaller>("SoundManagerAdsCaller");
    r.add<DestroyAdsLoadPannel>("DestroyAdsLoadPannel");
    r.add<AdsCallingManagerVarnelDep>("AdsCallingManagerVarnelDep");
    r.add<ShowAdsFlag_ServerDownload>("ShowAdsFlag_ServerDownload");
    r.add<ChartboostManager>("ChartboostManager");
    r.add<Native_AdsController>("Native_AdsController");
    r.add<ShouldGamePlayNativeBeShown>("ShouldGamePlayNativeBeShown");
    r.add<AdsController>("AdsController");
}

}  // namespace game
