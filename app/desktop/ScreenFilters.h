#pragma once
// The screen filters a camera carries (gray-scale fade, focus blur), read into plain values so the
// renderer does not depend on where the filter components live.

namespace engine {
class Camera;
}

namespace app::desktop {

struct ScreenFilters {
    float gray = 0;      // 0 colour .. 1 full gray
    float blur = 0;      // 0 none .. 1 strongest
    float eyeSize = 64;  // radius of the sharp area around the centre, percent of the screen height

    [[nodiscard]] bool any() const noexcept { return gray > 0 || blur > 0; }
};

// The enabled filter components on the camera's object.
[[nodiscard]] ScreenFilters readScreenFilters(const engine::Camera& camera);

// The radius of the sharp circle in screen heights; it never shrinks to nothing, so the road ahead
// stays readable at full blur.
[[nodiscard]] float sharpRadius(float eyeSize) noexcept;

}  // namespace app::desktop
