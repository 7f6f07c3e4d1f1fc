#include "data/RatePrompt.h"

#include "data/PlayerPrefsHandler.h"
#include "engine/frame/Statics.h"
#include "engine/storage/PlayerPrefs.h"

namespace game::ratePrompt {

namespace {
// A session is one engine: a new one (a new start of the game) may ask again.
engine::Static<bool> askedThisSession{false};
}  // namespace

bool mayAsk() {
    using engine::PlayerPrefs;
    if (PlayerPrefs::getInt(kAnsweredKey, 0) == 1) return false;
    // The menu card's own mark of a player who rated there, from before the two cards shared a key.
    if (PlayerPrefs::getInt("AlreadyRated", 0) == 1) return false;
    if (askedThisSession) return false;
    const int finished = PlayerPrefsHandler::UnlockedLevel() - 1;  // each finish of the newest level unlocks one
    return finished >= kLevelsBeforeAsking;
}

void asked() { askedThisSession = true; }

void answered() {
    engine::PlayerPrefs::setInt(kAnsweredKey, 1);
    askedThisSession = true;
}

}  // namespace game::ratePrompt
