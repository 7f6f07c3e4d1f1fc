#pragma once
// Vector math for the engine and the game. Axes: +x right, +y up, +z forward; a positive turn about +y turns
// forward toward right. Euler angles are in degrees and applied z, then x, then y.

// The matrix builders (glm/gtc/matrix_transform.hpp) are included where matrices are made.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

namespace math {

inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

inline constexpr Vec3 kForward{0, 0, 1};
inline constexpr Vec3 kRight{1, 0, 0};
inline constexpr Vec3 kUp{0, 1, 0};

inline const Quat kIdentity{1, 0, 0, 0};

Quat fromEuler(const Vec3& degrees);
Vec3 toEuler(const Quat& q);  // each angle in 0..360
Quat angleAxis(float degrees, const Vec3& axis);
// Rotation whose forward is `forward` and whose up is as close to `up` as possible.
Quat lookRotation(const Vec3& forward, const Vec3& up = kUp);
float angle(const Quat& a, const Quat& b);  // degrees
Quat rotateTowards(const Quat& from, const Quat& to, float maxDegrees);
float deltaAngle(float current, float target);  // shortest signed difference in degrees

// As std::clamp (a NaN stays NaN), without <algorithm> in every source.
inline float clamp(float v, float lo, float hi) { return v < lo ? lo : (hi < v ? hi : v); }
inline float clamp01(float v) { return clamp(v, 0.0f, 1.0f); }
inline float clampSigned(float v) { return clamp(v, -1.0f, 1.0f); }  // into -1..1
inline float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
inline Vec3 lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * clamp01(t); }
inline Quat slerp(const Quat& a, const Quat& b, float t) { return glm::slerp(a, b, clamp01(t)); }
float moveTowards(float current, float target, float maxDelta);
Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDelta);
float smoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime);
Vec3 smoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothTime, float deltaTime);

}  // namespace math
}  // namespace engine
