/*
 * Fills the gaps in the next run's choice from stored preferences and builds the current run from
 * the result.
 */
#include "data/RunSession.h"

#include "data/CoinLedger.h"
#include "data/PlayerPrefsHandler.h"
#include "engine/frame/Engine.h"

namespace game {

int RunSessions::chosenLevel() const { return next_.level.value_or(PlayerPrefsHandler::CurrentLevel()); }
int RunSessions::chosenVehicle() const { return next_.vehicle.value_or(PlayerPrefsHandler::CurrentVehicle()); }
int RunSessions::chosenMode() const { return next_.mode.value_or(PlayerPrefsHandler::CurrentMode()); }

const RunSession& RunSessions::start() {
    // Replaces the earlier run in place, so references to it must not outlive this call.
    current_.emplace(chosenLevel(), chosenVehicle(), chosenMode(), next_.trial, engine_.service<CoinLedger>());
    return *current_;
}

RunSessions& runSessions() { return engine::Engine::current().service<RunSessions>(); }

// Null means either no RunSessions service or no run started yet.
const RunSession* currentRun() {
    const RunSessions* runs = engine::Engine::current().findService<RunSessions>();
    return runs ? runs->current() : nullptr;
}

}  // namespace game
