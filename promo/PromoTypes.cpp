#include "promo/PromoTypes.h"

#include "engine/reflect/TypeBuilder.h"
#include "promo/MoreAppsHandler.h"
#include "promo/SelfCrossPromotionHandler.h"

namespace game {

void registerPromoTypes() {
    engine::TypeRegistry& r = engine::TypeRegistry::instance();
    r.add<SelfCrossPromotionHandler>("SelfCrossPromotionHandler");
    r.add<MoreAppsHandler>("MoreAppsHandler");
}

}  // namespace game
