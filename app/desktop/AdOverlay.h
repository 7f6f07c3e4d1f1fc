#pragma once
// The simulated ad networks on the desktop: a full-screen ad as an overlay canvas on top of everything,
// with its network, its countdown and a close button (which the player clicks; the ad does not close by
// itself here), and the banners the SDKs hold, as strips at their positions. Built from the engine's own
// UI objects, kept across scene loads, so the overlay blocks the pointer as a real ad screen does.

#include "engine/object/GameObject.h"
#include "engine/object/Ref.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace engine {
class Engine;
}

namespace app::desktop {

class AdOverlay {
public:
    explicit AdOverlay(engine::Engine& engine);
    // Once a frame, before the pointer is processed: follows the ad screen and the banners.
    void update();

private:
    void build();
    static void place(engine::GameObject& strip, engine::Vec2 anchor, engine::Vec2 size);

    engine::Engine& engine_;
    engine::Ref<engine::GameObject> root_, screen_, close_, banner_, uBanner_;
    engine::Ref<engine::ui::Text> title_, countdown_, closeLabel_, bannerText_, uBannerText_;
    engine::Ref<engine::ui::Image> bannerImage_, uBannerImage_;
};

}  // namespace app::desktop
