#pragma once
// The scene's promotion registry: list numbers to data sources and house-ad panels, and the larger panel.

#include <memory>
#include <vector>

#include "core/Singleton.h"
#include "engine/object/Ref.h"

namespace game {

class JsonParsing;
class ChartboostManager;
class CustomNativeAdvanceAdAutoLoader;
class ShowNativeChartboost;
class URLContainer;

class CustomCrossPromotionalReferenceContainer : public Singleton<CustomCrossPromotionalReferenceContainer> {
public:
    std::vector<engine::Ref<JsonParsing>> jsonParsersArray;
    std::vector<engine::Ref<ChartboostManager>> chartboostManagersArray;
    engine::Ref<CustomNativeAdvanceAdAutoLoader> customNativeAdvanceAdAutoLoader;
    engine::Ref<ShowNativeChartboost> showNativeChartboostScript;  // found among the panel's children if unset
    std::shared_ptr<URLContainer> uRLContainer;                    // not read by the game

    static void reflect(engine::TypeBuilder<CustomCrossPromotionalReferenceContainer>& b);

    // Opens the larger panel on a list, with that list's house ad.
    void ShowCustomNativePanel(int customPrmotionalListNo);
};

}  // namespace game
