#pragma once
// A UI picture: a sprite tinted by the colour (a plain rectangle without one), drawn whole or filled
// part way (progress bars, radial timers).

#include <memory>

#include "engine/ui/Graphic.h"
#include "engine/ui/Sprite.h"

namespace engine::ui {

class Image : public Graphic {
public:
    enum class Type { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
    enum class FillMethod { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };

    std::shared_ptr<Sprite> sprite;
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    float fillAmount = 1;  // 0..1, used when Filled
    int fillOrigin = 0;    // which edge or corner the fill starts from
    bool fillClockwise = true;
    bool preserveAspect = false;

    static void reflect(TypeBuilder<Image>& b);

    // Clamped to 0..1 as designers expect.
    void setFillAmount(float amount);
};

}  // namespace engine::ui
