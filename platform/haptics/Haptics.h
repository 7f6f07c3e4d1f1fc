#pragma once
// The haptics package stand-in: a phone's vibration motor. There is no motor here, so each impact is
// counted and written to the log, which is what the game and its tests can observe.

#include "engine/object/Behaviour.h"

namespace engine {
template <class T>
class TypeBuilder;
}

namespace platform {

enum class HapticImpact { Light = 0, Medium = 1, Heavy = 2 };

class Haptics : public engine::Behaviour {
public:
    static void reflect(engine::TypeBuilder<Haptics>& b);

    // A short medium-strength buzz (the game's pickup feedback). Logged as "haptics: medium impact".
    void MediumImpact();
    void impact(HapticImpact strength);

    // Impacts given so far by this component.
    [[nodiscard]] int impactCount(HapticImpact strength) const noexcept;
    [[nodiscard]] int mediumImpacts() const noexcept { return impactCount(HapticImpact::Medium); }

private:
    int counts_[3] = {0, 0, 0};
};

}  // namespace platform
