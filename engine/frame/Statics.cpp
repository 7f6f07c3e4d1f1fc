/*
 * Keeps one process-wide list of reset callbacks and runs them in registration order.
 */
#include "engine/frame/Statics.h"

#include <vector>

namespace engine::detail {
namespace {
std::vector<std::function<void()>>& resets() {
    // Built on first use, so statics in other source files can register during start-up.
    static std::vector<std::function<void()>> list;
    return list;
}
}  // namespace

void registerStaticReset(std::function<void()> reset) { resets().push_back(std::move(reset)); }

void resetAllStatics() {
    for (auto& reset : resets()) reset();
}

}  // namespace engine::detail
