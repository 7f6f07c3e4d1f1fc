#include "engine/base/Random.h"

namespace engine {
namespace {
constexpr uint64_t kMultiplier = 6364136223846793005ULL;
// One fixed stream (the reference generator's stream 54), so a seed alone picks the sequence.
constexpr uint64_t kIncrement = (54u << 1) | 1u;
}  // namespace

void Random::seed(uint64_t seed) {
    state_ = 0;
    (void)next();
    state_ += seed;
    (void)next();
}

uint32_t Random::next() {
    uint64_t old = state_;
    state_ = old * kMultiplier + kIncrement;
    auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

int Random::range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    auto span = static_cast<uint32_t>(int64_t{maxExclusive} - minInclusive);
    // Multiply-shift with rejection of the few values that would bias the low end.
    uint64_t m = uint64_t{next()} * span;
    auto low = static_cast<uint32_t>(m);
    if (low < span) {
        uint32_t threshold = (0u - span) % span;
        while (low < threshold) {
            m = uint64_t{next()} * span;
            low = static_cast<uint32_t>(m);
        }
    }
    return static_cast<int>(int64_t{minInclusive} + static_cast<int64_t>(m >> 32));
}

float Random::range(float minInclusive, float maxInclusive) {
    float t = value();
    if (t >= 1.0f) return maxInclusive;
    float v = minInclusive + (maxInclusive - minInclusive) * t;
    // Rounding may step just past the far bound; keep the promise.
    float lo = minInclusive < maxInclusive ? minInclusive : maxInclusive;
    float hi = minInclusive < maxInclusive ? maxInclusive : minInclusive;
    return v < lo ? lo : (v > hi ? hi : v);
}

float Random::value() {
    // 24 bits fit a float exactly; dividing by 2^24 - 1 reaches 1 itself.
    return static_cast<float>(next() >> 8) / 16777215.0f;
}

}  // namespace engine
