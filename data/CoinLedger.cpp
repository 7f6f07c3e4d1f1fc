/*
 * Works out a new coin balance, writes it to the stored settings and then raises the events about
 * it. Credits, debits and direct sets all end in store, which gets the new balance and the signed
 * amount asked for. No balance is cached here, so a reader sees whatever was stored last.
 */
#include "data/CoinLedger.h"

#include <algorithm>

#include "data/PlayerPrefsHandler.h"
#include "data/RunSession.h"
#include "engine/frame/Engine.h"
#include "engine/math/Saturating.h"
#include "engine/storage/PlayerPrefs.h"

namespace game {

namespace {
bool runCredit(CoinReason reason) {
    return reason == CoinReason::Star || reason == CoinReason::LevelReward || reason == CoinReason::DoubleReward;
}
}  // namespace

int CoinLedger::balance() const {
    return std::max(0, engine::PlayerPrefs::getInt(PlayerPrefsHandler::coins, kFreshBalance));
}

int CoinLedger::credit(int amount, CoinReason reason, bool announced) {
    const int before = balance();
    return store(engine::saturatingAdd(before, amount), amount, reason, announced);
}

CoinLedger::CoinLedger(engine::Engine& engine) {
    RunEvents& events = engine.service<RunSessions>().events();
    changed_ = RunRaiser<CoinsChanged>(events);
    credited_ = RunRaiser<CoinsCredited>(events);
}

// Funds are not checked here: spending 300 from 200 stores and returns -100, which balance() then
// reads as 0. The event carries the amount negated, here -300.
int CoinLedger::spend(int amount, CoinReason reason) {
    const int before = balance();
    return store(engine::saturatingSub(before, amount), engine::saturatingSub(0, amount), reason, true);
}

int CoinLedger::setBalance(int value, CoinReason reason) {
    // The event's amount is the difference from the old balance, so it must be taken before the
    // write: going from 1000 to 400 reports -600.
    return store(value, engine::saturatingSub(value, balance()), reason, true);
}

// The one write of "Coins". `amount` is what was asked, which a balance at the limit may not have taken.
int CoinLedger::store(int after, int amount, CoinReason reason, bool announced) {
    // Written before the events go out, so a listener that asks for the balance already gets the
    // new one.
    engine::PlayerPrefs::setInt(PlayerPrefsHandler::coins, after);
    changed_({amount, after, reason, announced});
    if (runCredit(reason)) credited_({amount, after, reason});
    return after;
}

CoinLedger& coinLedger() { return engine::Engine::current().service<CoinLedger>(); }

}  // namespace game
