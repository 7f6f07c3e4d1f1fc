#pragma once
// The game's seedable random source. PCG32 with our own mappings to ranges, so one seed gives the same
// run on every compiler and standard library (std::uniform_*_distribution does not).

#include <cstdint>

namespace engine {

class Random {
public:
    explicit Random(uint64_t seed) { this->seed(seed); }

    void seed(uint64_t seed);
    // The generator's whole state: a replay restores it where the recorded run began.
    [[nodiscard]] uint64_t state() const noexcept { return state_; }
    void setState(uint64_t state) noexcept { state_ = state; }

    // The raw 32-bit output of the generator.
    [[nodiscard]] uint32_t next();
    // Uniform in [minInclusive, maxExclusive); minInclusive when the range is empty.
    [[nodiscard]] int range(int minInclusive, int maxExclusive);
    // Uniform between the bounds, both included.
    [[nodiscard]] float range(float minInclusive, float maxInclusive);
    // Uniform in [0, 1], both included.
    [[nodiscard]] float value();

private:
    uint64_t state_ = 0;
};

}  // namespace engine
