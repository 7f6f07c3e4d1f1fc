#pragma once
// Screen filters that sit on the gameplay camera; the desktop front-end draws them over that camera's view.
// Each is switched with the component's enabled flag; values out of range are clamped when read.

#include "engine/object/Component.h"

namespace engine {
template <class T>
class TypeBuilder;
}

namespace platform {

// Washes the colour out of the picture: fade 0 is full colour, 1 full gray.
class GrayscaleFilter : public engine::Component {
public:
    float fade = 0;

    static void reflect(engine::TypeBuilder<GrayscaleFilter>& b);
    // How gray the screen is now: the fade while enabled, 0 while disabled.
    [[nodiscard]] float amount() const;
};

// Blurs the picture outside a sharp "eye" around the screen centre, as at high speed.
class FocusBlurFilter : public engine::Component {
public:
    static constexpr float kOpenEye = 64;  // an eye this large leaves the whole screen sharp

    // Radius of the sharp area in percent of the screen height; smaller blurs more.
    float eyeSize = kOpenEye;

    static void reflect(engine::TypeBuilder<FocusBlurFilter>& b);
    // Blur strength now: 0 (none, or disabled) .. 1 (an eye of size 0).
    [[nodiscard]] float amount() const;
};

}  // namespace platform
