/*
 * Counts impacts by strength and logs them; MediumImpact goes through impact as well.
 */
#include "platform/haptics/Haptics.h"

#include <string>

#include "engine/base/Log.h"
#include "engine/reflect/TypeBuilder.h"

namespace platform {

namespace {
constexpr const char* kImpactNames[] = {"light", "medium", "heavy"};
}

void Haptics::reflect(engine::TypeBuilder<Haptics>& b) { b.op("MediumImpact", &Haptics::MediumImpact); }

void Haptics::MediumImpact() { impact(HapticImpact::Medium); }

void Haptics::impact(HapticImpact strength) {
    // The enum value indexes both the counters and the names, so its values must stay 0 to 2 in
    // the names' order.
    const int i = static_cast<int>(strength);
    ++counts_[i];
    engine::Log::info(std::string("haptics: ") + kImpactNames[i] + " impact");
}

int Haptics::impactCount(HapticImpact strength) const noexcept { return counts_[static_cast<int>(strength)]; }

}  // namespace platform
