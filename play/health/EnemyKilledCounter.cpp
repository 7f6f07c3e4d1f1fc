/*
 * Writes the kill number into the popup's text each time the component is enabled; nothing here
 * refreshes it later.
 */
#include "play/health/EnemyKilledCounter.h"

#include <string>

#include "core/Required.h"
#include "engine/reflect/TypeBuilder.h"
#include "play/GameStateHandler.h"

namespace game {

void EnemyKilledCounter::reflect(engine::TypeBuilder<EnemyKilledCounter>& b) {
    b.field("killedText", &EnemyKilledCounter::killedText);
}

void EnemyKilledCounter::onEnable() {
    const GameStateHandler& state = required(GameStateHandler::Instance(), "GameStateHandler");
    // With 4 kills counted so far, the text reads 5.
    if (killedText) killedText->setText(std::to_string(state.EnemiesKilled() + 1));
}

}  // namespace game
