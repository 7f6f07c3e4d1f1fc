/*
 * Enters the promotion behaviours in the engine's type registry, each under its class name, and
 * then registers the asset kind for the address files.
 */
#include "promo/PromoTypes.h"

#include "engine/reflect/TypeBuilder.h"
#include "promo/CustomCrossPromotionalReferenceContainer.h"
#include "promo/CustomNativeAdAutoLoader.h"
#include "promo/CustomNativeAdvanceAdAutoLoader.h"
#include "promo/JsonParsing.h"
#include "promo/MoreAppsHandler.h"
#include "promo/SelfCrossPromotionHandler.h"
#include "promo/ShowNativeChartboost.h"
#include "promo/URLContainer.h"

namespace game {

void registerPromoTypes() {
    engine::TypeRegistry& r = engine::TypeRegistry::instance();
    r.add<SelfCrossPromotionHandler>("SelfCrossPromotionHandler");
    r.add<MoreAppsHandler>("MoreAppsHandler");
    r.add<CustomCrossPromotionalReferenceContainer>("CustomCrossPromotionalReferenceContainer");
    r.add<JsonParsing>("JsonParsing");
    r.add<CustomNativeAdAutoLoader>("CustomNativeAdAutoLoader");
    r.add<CustomNativeAdvanceAdAutoLoader>("CustomNativeAdvanceAdAutoLoader");
    r.add<ShowNativeChartboost>("ShowNativeChartboost");
    r.add<URLsListContainer>("URLsListContainer");
    // URLContainer is an asset and not a behaviour, so it registers a loader with the asset
    // database instead of a type here.
    URLContainer::registerAssetKind();
}

}  // namespace game
