/*
 * Shows all games of a list at once, with pictures, names and descriptions copied from the list's
 * data source. Enabling selects the list, fills the panel with what has arrived so far and
 * schedules a check one second later. That check repeats itself each second until the source has
 * its pictures, and onDisable cancels it.
 */
#include "promo/CustomNativeAdvanceAdAutoLoader.h"

#include <algorithm>

#include "engine/object/GameObject.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "promo/JsonParsing.h"

namespace game {

void CustomNativeAdvanceAdAutoLoader::reflect(engine::TypeBuilder<CustomNativeAdvanceAdAutoLoader>& b) {
    using C = CustomNativeAdvanceAdAutoLoader;
    reflectPanel(b);
    b.field("GameNamesArray", &C::GameNamesArray)
        .field("GameDescriptionArray", &C::GameDescriptionArray)
        .op("showIcons", &C::showIcons)
        .op("HideIcons", &C::HideIcons)
        .op("CheckForAllImagesToDownload", &C::CheckForAllImagesToDownload);
}

void CustomNativeAdvanceAdAutoLoader::onEnable() {
    selectList();
    RecheckForData();
    copyNames();
    showIcons();
    invoke("CheckForAllImagesToDownload", 1);
}

void CustomNativeAdvanceAdAutoLoader::onDisable() {
    cancelInvoke();
    if (IconObject) IconObject->setActive(false);
}

void CustomNativeAdvanceAdAutoLoader::copyNames() {
    JsonParsing* s = source();
    if (!s) return;
    // The shorter length bounds the loop: five labels and four names fill labels 0 to 3 and leave
    // the fifth as the scene set it.
    for (size_t i = 0; i < std::min(GameNamesArray.size(), s->gameNames.size()); ++i) {
        if (GameNamesArray[i]) GameNamesArray[i]->setText(s->gameNames[i]);
    }
    for (size_t i = 0; i < std::min(GameDescriptionArray.size(), s->gameDescriptions.size()); ++i) {
        if (GameDescriptionArray[i]) GameDescriptionArray[i]->setText(s->gameDescriptions[i]);
    }
}

void CustomNativeAdvanceAdAutoLoader::showIcons() {
    if (!online()) return;
    if (IconObject) IconObject->setActive(true);
    for (size_t i = 0; i < GameImageArray.size(); ++i) {
        // This only switches pictures on; an image whose picture has not arrived keeps its current
        // state.
        if (hasPicture(static_cast<int>(i))) GameImageArray[i]->gameObject().setActive(true);
    }
}

void CustomNativeAdvanceAdAutoLoader::HideIcons() {
    if (IconObject) IconObject->setActive(false);
}

void CustomNativeAdvanceAdAutoLoader::CheckForAllImagesToDownload() {
    JsonParsing* s = source();
    // Every picture the panel shows, not only the first four: a fifth that lands after the fourth would
    // otherwise never be shown.
    bool complete = s != nullptr;
    // At least four pictures are required of the source, more if the panel has more images: two
    // images still check 0 to 3, five images check 0 to 4. The answer is taken before the copy
    // below, so when it is true that last copy sees every checked picture.
    for (size_t i = 0; complete && i < std::max<size_t>(GameImageArray.size(), 4); ++i)
        complete = s->hasPicture(static_cast<int>(i));
    RecheckForData();
    copyNames();
    showIcons();
    // With no source, complete is false and the check goes on as well.
    if (!complete) invoke("CheckForAllImagesToDownload", 1);
}

}  // namespace game
