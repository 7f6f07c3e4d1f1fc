#include "data/RunSession.h"

#include "data/CoinLedger.h"
#include "data/PlayerPrefsHandler.h"
#include "engine/frame/Engine.h"

namespace game {

const RunSession& RunSessions::start() {
    const int level = next_.level.value_or(PlayerPrefsHandler::CurrentLevel());
    const int vehicle = next_.vehicle.value_or(PlayerPrefsHandler::CurrentVehicle());
    const int mode = next_.mode.value_or(PlayerPrefsHandler::CurrentMode());
    current_.emplace(level, vehicle, mode, next_.trial, engine_.service<CoinLedger>());
    return *current_;
}

RunSessions& runSessions() { return engine::Engine::current().service<RunSessions>(); }

const RunSession* currentRun() {
    const RunSessions* runs = engine::Engine::current().findService<RunSessions>();
    return runs ? runs->current() : nullptr;
}

}  // namespace game
