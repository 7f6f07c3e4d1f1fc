/*
 * Opens the scene's larger promotional panel on a chosen list and switches on the trigger for that
 * list's house ad, while publishing the registry's references for the scene to fill. The cycling
 * icon reaches ShowCustomNativePanel through the singleton instance when it is tapped.
 */
#include "promo/CustomCrossPromotionalReferenceContainer.h"

#include "ads/ChartboostManager.h"
#include "engine/base/Log.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/scene/Find.h"
#include "promo/CustomNativeAdvanceAdAutoLoader.h"
#include "promo/JsonParsing.h"
#include "promo/ShowNativeChartboost.h"
#include "promo/URLContainer.h"

namespace game {

void CustomCrossPromotionalReferenceContainer::reflect(
    engine::TypeBuilder<CustomCrossPromotionalReferenceContainer>& b) {
    using R = CustomCrossPromotionalReferenceContainer;
    reflectSingleton(b);
    b.field("jsonParsersArray", &R::jsonParsersArray)
        .field("chartboostManagersArray", &R::chartboostManagersArray)
        .field("customNativeAdvanceAdAutoLoader", &R::customNativeAdvanceAdAutoLoader)
        .field("showNativeChartboostScript", &R::showNativeChartboostScript)
        .field("uRLContainer", &R::uRLContainer)
        .op("ShowCustomNativePanel", &R::ShowCustomNativePanel);
}

void CustomCrossPromotionalReferenceContainer::ShowCustomNativePanel(int customPrmotionalListNo) {
    CustomNativeAdvanceAdAutoLoader* panel = customNativeAdvanceAdAutoLoader.get();
    if (!panel) {
        engine::Log::warning("CustomCrossPromotionalReferenceContainer: no larger promotional panel is set");
        return;
    }
    // The list number is in place before the panel is activated below, because the panel selects
    // its list and copies its data in onEnable.
    panel->customPrmotionalListNo = static_cast<CustomPrmotionalListNo>(customPrmotionalListNo);
    // A trigger found here is kept in the field, so later calls need no search. Without one the
    // panel still opens, only with no house ad switched on.
    if (!showNativeChartboostScript) {
        if (auto* found = panel->gameObject().getComponentInChildren<ShowNativeChartboost>(true)) {
            showNativeChartboostScript = engine::Ref<ShowNativeChartboost>(found);
        }
    }
    if (ShowNativeChartboost* trigger = showNativeChartboostScript.get()) {
        trigger->customPrmotionalListNo = static_cast<CustomPrmotionalListNo>(customPrmotionalListNo);
        trigger->gameObject().setActive(true);
    }
    panel->gameObject().setActive(true);
}

}  // namespace game
