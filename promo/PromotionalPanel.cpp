/*
 * Gives a panel its own copy of one list's addresses and pictures. selectList() settles the list
 * number, source() finds that list's JsonParsing in the registry, and RecheckForData() copies from
 * it. The copy is a snapshot, so what the source downloads later appears only after another call.
 */
#include "promo/PromotionalPanel.h"

#include <algorithm>

#include "engine/base/Application.h"
#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/object/GameObject.h"
#include "engine/ui/Image.h"
#include "promo/CustomCrossPromotionalReferenceContainer.h"
#include "promo/GameLinks.h"
#include "promo/JsonParsing.h"

namespace game {

bool PromotionalPanel::online() {
    return engine::Engine::current().application().internetReachability() != engine::Reachability::NotReachable;
}

// Only 0 and 1 are accepted; a designer value of 2, for instance, leaves listNoToGo as it was.
void PromotionalPanel::selectList() {
    const int n = static_cast<int>(customPrmotionalListNo);
    if (n == 0 || n == 1) listNoToGo = n;
}

// Looks the source up afresh on each call and checks registry, range and entry in turn, so callers
// need only test for nullptr.
JsonParsing* PromotionalPanel::source() const {
    CustomCrossPromotionalReferenceContainer* registry = CustomCrossPromotionalReferenceContainer::Instance();
    if (!registry) {
        engine::Log::warning("'" + gameObject().name() + "': no promotion registry in the open scenes");
        return nullptr;
    }
    if (listNoToGo < 0 || listNoToGo >= static_cast<int>(registry->jsonParsersArray.size()) ||
        !registry->jsonParsersArray[listNoToGo]) {
        engine::Log::warning("'" + gameObject().name() + "': the promotion registry has no list " +
                             std::to_string(listNoToGo));
        return nullptr;
    }
    return registry->jsonParsersArray[listNoToGo].get();
}

bool PromotionalPanel::RecheckForData() {
    JsonParsing* s = source();
    if (!s) return false;
    Game1UrlWithoutInternet = s->Game1UrlWithoutInternet;
    Game2UrlWithoutInternet = s->Game2UrlWithoutInternet;
    Game3UrlWithoutInternet = s->Game3UrlWithoutInternet;
    Game4UrlWithoutInternet = s->Game4UrlWithoutInternet;
    Game5UrlWithoutInternet = s->Game5UrlWithoutInternet;
    // The two picture lists may differ in length, so only slots present in both are copied. A
    // source image still without its sprite hands over that empty state, and hasPicture() then
    // stays false for it.
    const size_t n = std::min(GameImageArray.size(), s->GameImageArray.size());
    for (size_t i = 0; i < n; ++i) {
        if (GameImageArray[i] && s->GameImageArray[i]) GameImageArray[i]->sprite = s->GameImageArray[i]->sprite;
    }
    return true;
}

void PromotionalPanel::ShowGame() {
    engine::Log::info("GenaricURL" + engine::escapeForLog(GenaricURL));
    engine::Engine::current().application().openURL(GenaricURL);
}

// Identifiers count from 0 and games from 1, so 3 opens game 4; game 5 can't be reached this way.
void PromotionalPanel::ShowGameWithId(int id) {
    if (id < 0 || id > 3) return;
    engine::Engine::current().application().openURL(gameUrl(id + 1));
}

const std::string& PromotionalPanel::gameUrl(int game) const { return gameLinkOf(*this, game); }

bool PromotionalPanel::hasPicture(int index) const {
    return index >= 0 && index < static_cast<int>(GameImageArray.size()) && GameImageArray[index] &&
           GameImageArray[index]->sprite != nullptr;
}

}  // namespace game
