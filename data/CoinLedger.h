#pragma once
// The one writer of the coin balance ("Coins"). Every change goes through credit(amount, reason), which
// saturates, stores and tells: CoinsChanged for every change, and the run event CoinsCredited for a run's
// own credits. A fresh install reads kFreshBalance everywhere, from the first frame.

#include "core/RunEvents.h"

namespace engine {
class Engine;
}

namespace game {

// Told after every change of the balance. `announced` is false for the rewarded videos whose payout the
// coin labels do not follow (a quirk of the reward table, kept as its data).
struct CoinsChanged {
    int amount = 0;
    int balance = 0;
    CoinReason reason = CoinReason::Direct;
    bool announced = true;
};
template <>
struct RaisedBy<CoinsChanged> {
    using Owner = CoinLedger;
};

class CoinLedger {
public:
    static constexpr int kFreshBalance = 1000;

    // An engine service (Engine::service<CoinLedger>()): the balance itself lives in the stored settings.
    explicit CoinLedger(engine::Engine& engine);
    CoinLedger(const CoinLedger&) = delete;
    CoinLedger& operator=(const CoinLedger&) = delete;

    // The stored balance; a negative stored value reads as none.
    [[nodiscard]] int balance() const;
    // Each holds the result within the int range and returns the new balance.
    int credit(int amount, CoinReason reason, bool announced = true);
    int spend(int amount, CoinReason reason);
    int setBalance(int value, CoinReason reason);  // the property setters of the store wrappers

private:
    int store(int after, int amount, CoinReason reason, bool announced);

    RunRaiser<CoinsChanged> changed_;
    RunRaiser<CoinsCredited> credited_;
};

// The ledger of the running engine.
[[nodiscard]] CoinLedger& coinLedger();

}  // namespace game
