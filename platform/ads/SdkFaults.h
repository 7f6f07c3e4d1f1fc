#pragma once
// What the simulated ad SDKs share of their state for tests and settings: the fill rate, loads held, the
// next calls that throw and the scripted next show. Each SDK keeps one beside its other state, under its
// own lock.

#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Random.h"

namespace platform {

template <class ShowStep>
struct SdkFaults {
    explicit SdkFaults(double fillRate) : fill(fillRate) {}

    double fill;                                                   // 0 to 1: the share of loads that find an ad
    bool holdLoads = false;                                        // loads (and the initialisation) never complete
    std::map<std::string, std::string> throwNext;                  // call name -> the message its next call throws
    std::optional<std::pair<std::vector<ShowStep>, bool>> script;  // the next show's steps, from another thread

    // Whether a load finds an ad.
    [[nodiscard]] bool filled(engine::Random& rng) const { return fill >= 1 || rng.value() < fill; }

    // Throws std::runtime_error with the message set for `call`, once; `lock` guards this state.
    void throwIfSet(std::mutex& lock, const std::string& call) {
        std::string message;
        {
            std::lock_guard guard(lock);
            auto it = throwNext.find(call);
            if (it == throwNext.end()) return;
            message = std::move(it->second);
            throwNext.erase(it);
        }
        throw std::runtime_error(message);
    }
};

}  // namespace platform
