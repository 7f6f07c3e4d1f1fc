/*
 * On being enabled, settles a list number and asks the registry's house-ad panel for that list to
 * show itself.
 */
#include "promo/ShowNativeChartboost.h"

#include "engine/base/Log.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeBuilder.h"
#include "promo/CustomCrossPromotionalReferenceContainer.h"

namespace game {

void ShowNativeChartboost::reflect(engine::TypeBuilder<ShowNativeChartboost>& b) {
    b.field("customPrmotionalListNo", &ShowNativeChartboost::customPrmotionalListNo)
        .field("listNoToGo", &ShowNativeChartboost::listNoToGo);
}

void ShowNativeChartboost::onEnable() {
    const int n = static_cast<int>(customPrmotionalListNo);
    // Any other choice leaves listNoToGo as it was, which is why the range is still checked below.
    if (n == 0 || n == 1) listNoToGo = n;
    auto* registry = CustomCrossPromotionalReferenceContainer::Instance();
    // The order matters: registry, then bounds, then the slot. A failure at any of them logs the
    // same warning and shows nothing.
    if (!registry || listNoToGo < 0 || listNoToGo >= static_cast<int>(registry->chartboostManagersArray.size()) ||
        !registry->chartboostManagersArray[listNoToGo]) {
        engine::Log::warning("ShowNativeChartboost on '" + gameObject().name() + "': no house ad for list " +
                             std::to_string(listNoToGo));
        return;
    }
    registry->chartboostManagersArray[listNoToGo]->showchartBoost();
}

}  // namespace game
