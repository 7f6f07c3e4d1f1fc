/*
 * Runs the rating prompt from offer to answer. offer shows the panel if the stored prompt state
 * allows it, a star press lights the stars and picks the next step, and both ways out, the store
 * link and the close, record an answer before hiding the panel.
 */
#include "play/RateUsPrompt.h"

#include "data/RatePrompt.h"
#include "engine/base/Application.h"
#include "engine/frame/Engine.h"
#include "engine/reflect/TypeBuilder.h"

namespace game {

void RateUsPrompt::reflect(engine::TypeBuilder<RateUsPrompt>& b) {
    using R = RateUsPrompt;
    b.field("RateUsPanel", &R::RateUsPanel)
        .field("RateStars", &R::RateStars)
        .field("RateButton", &R::RateButton)
        .op("RateUsButtonEvent", &R::RateUsButtonEvent)
        .op("RateLink", &R::RateLink)
        .op("CloseRate", &R::CloseRate);
}

void RateUsPrompt::awake() { claimInstance(instance, *this); }

void RateUsPrompt::offer(int level) {
    if (level == 0 || !ratePrompt::mayAsk()) return;
    RateUsPanel->setActive(true);
    // Recorded only when the panel was really shown, so a refused offer does not use up the
    // chance.
    ratePrompt::asked();
}

void RateUsPrompt::RateUsButtonEvent(int ratenum) {
    if (ratenum < 1 || ratenum > 5) return;
    // A rating of 4 lights indices 0 to 3 and shows the store button; a rating of 3 lights 0 to 2
    // and closes after one second, leaving time to see the stars.
    for (int k = 0; k < static_cast<int>(RateStars.size()); ++k) {
        if (RateStars[k]) RateStars[k]->gameObject().setActive(k < ratenum);
    }
    if (ratenum <= 3)
        invoke("CloseRate", 1.0f);
    else
        RateButton->setActive(true);
}

void RateUsPrompt::RateLink() {
    ratePrompt::answered();
    engine::Application& app = engine::Engine::current().application();
    app.openURL("market://details?id=" + app.identifier());
    RateUsPanel->setActive(false);
}

// Closed, or a low rating given: the player answered, and is not asked again.
void RateUsPrompt::CloseRate() {
    ratePrompt::answered();
    RateUsPanel->setActive(false);
}

}  // namespace game
