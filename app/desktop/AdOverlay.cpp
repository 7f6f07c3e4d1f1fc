/*
 * Draws the simulated ads by copying the SDKs' state into a small tree of UI objects once a frame.
 * The first update() builds the tree, with the banner strips and the full-screen ad hidden; each
 * update then sets what is active, where it sits and what it says. The overlay decides nothing
 * about an ad's life: time left and permission to close come from the AdPresenter, and the close
 * button only calls back into it.
 */
#include "app/desktop/AdOverlay.h"

#include <cmath>
#include <string>

#include "app/desktop/OverlayCanvas.h"
#include "engine/frame/Engine.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "platform/ads/AdMob.h"
#include "platform/ads/AdPresenter.h"
#include "platform/ads/UNetwork.h"

namespace app::desktop {

using engine::GameObject;
using engine::Vec2;
namespace ui = engine::ui;

namespace {

constexpr int kOverlayOrder = 1000;  // above every canvas of the game
// Converts an AdMob banner's size to canvas units: 320 by 50 becomes 448 by 70.
constexpr float kBannerScale = 1.4f;

ui::RectTransform& rectOf(GameObject& o, Vec2 anchor, Vec2 at, Vec2 size) {
    auto& r = o.addComponent<ui::RectTransform>();
    // Anchor and pivot are the same point, so `at` is the offset from that point of the parent to
    // the same point of the object. The close button, with {1, 1} and {-30, -30}, has its top
    // right corner 30 units inside the screen's.
    r.anchorMin = r.anchorMax = r.pivot = anchor;
    r.anchoredPosition = at;
    r.sizeDelta = size;
    return r;
}

Vec2 admobAnchor(platform::admob::AdPosition p) {
    using P = platform::admob::AdPosition;
    switch (p) {
        case P::Top: return {0.5f, 1};
        case P::Bottom: return {0.5f, 0};
        case P::TopLeft: return {0, 1};
        case P::TopRight: return {1, 1};
        case P::BottomLeft: return {0, 0};
        case P::BottomRight: return {1, 0};
        case P::Center: return {0.5f, 0.5f};
    }
    // Reached only by a value outside the enum, which is treated as bottom centre.
    return {0.5f, 0};
}

Vec2 uAnchor(platform::unetwork::BannerPosition p) {
    // Indexed by the enum's numeric value, so the order here must follow BannerPosition: index 4,
    // for instance, gives {0.5, 0}, the bottom centre. The range check below sends any other
    // number to that same place.
    static const Vec2 anchors[] = {{0, 1}, {0.5f, 1}, {1, 1}, {0, 0}, {0.5f, 0}, {1, 0}, {0.5f, 0.5f}};
    const int i = static_cast<int>(p);
    return i >= 0 && i < 7 ? anchors[i] : Vec2{0.5f, 0};
}

}  // namespace

AdOverlay::AdOverlay(engine::Engine& engine) : engine_(engine) {
    engine.service<platform::AdPresenter>().setClosing(platform::AdPresenter::Closing::ByPlayer);
}

void AdOverlay::build() {
    GameObject* root = &makeOverlayCanvas("AdOverlay", kOverlayOrder);
    root_ = root;

    // Makes one hidden banner strip and fills in the caller's image and text references. The size
    // and anchor given here are provisional, since place() sets them again before the strip is
    // shown.
    auto strip = [&](const char* name, engine::Ref<ui::Image>& image, engine::Ref<ui::Text>& text) {
        GameObject* o = GameObject::create(name, &root->transform());
        rectOf(*o, {0.5f, 0}, {0, 0}, {448, 70});
        auto& img = o->addComponent<ui::Image>();
        img.color = {0.95f, 0.95f, 0.9f, 1};
        image = &img;
        GameObject* label = GameObject::create("Text", &o->transform());
        label->addComponent<ui::RectTransform>().fillParent();
        text = &addOverlayText(*label, "", 20, {0.15f, 0.15f, 0.2f, 1});
        o->setActive(false);
        return o;
    };
    banner_ = strip("AdMobBanner", bannerImage_, bannerText_);
    uBanner_ = strip("UNetworkBanner", uBannerImage_, uBannerText_);

    // The full-screen ad takes every pointer before the game behind it.
    GameObject* screen = GameObject::create("Screen", &root->transform());
    // Created after the two strips under the same root, and stretched over the whole canvas.
    screen->addComponent<ui::RectTransform>().fillParent();
    screen->addComponent<ui::Image>().color = {0.05f, 0.07f, 0.12f, 0.97f};
    GameObject* card = GameObject::create("Card", &screen->transform());
    rectOf(*card, {0.5f, 0.5f}, {0, 20}, {760, 380});
    card->addComponent<ui::Image>().color = {0.85f, 0.45f, 0.15f, 1};
    GameObject* title = GameObject::create("Title", &card->transform());
    rectOf(*title, {0.5f, 0.5f}, {0, 70}, {720, 90});
    title_ = &addOverlayText(*title, "", 40, {1, 1, 1, 1});
    GameObject* countdown = GameObject::create("Countdown", &card->transform());
    rectOf(*countdown, {0.5f, 0.5f}, {0, -60}, {720, 80});
    countdown_ = &addOverlayText(*countdown, "", 30, {1, 0.95f, 0.8f, 1});
    GameObject* close = GameObject::create("Close", &screen->transform());
    rectOf(*close, {1, 1}, {-30, -30}, {200, 70});
    close->addComponent<ui::Image>().color = {0.2f, 0.2f, 0.2f, 0.95f};
    // The handler holds `this`, so the overlay must outlive the button. The presenter is looked up
    // at the click, and the screen itself disappears at the next update() that finds no ad
    // showing.
    close->addComponent<ui::Button>().onClick.addListener([this] { engine_.service<platform::AdPresenter>().close(); });
    GameObject* closeLabel = GameObject::create("Label", &close->transform());
    closeLabel->addComponent<ui::RectTransform>().fillParent();
    closeLabel_ = &addOverlayText(*closeLabel, "CLOSE  X", 24, {1, 1, 1, 1});
    screen_ = screen;
    close_ = close;
    screen->setActive(false);
}

void AdOverlay::place(GameObject& strip, Vec2 anchor, Vec2 size) {
    auto* r = strip.getComponent<ui::RectTransform>();
    // The anchor changes with the banner's position, and with the pivot equal to it a zero offset
    // puts the strip flush against its edge or corner.
    r->anchorMin = r->anchorMax = r->pivot = anchor;
    r->anchoredPosition = {0, 0};
    r->sizeDelta = size;
}

void AdOverlay::update() {
    if (!root_) build();
    const platform::AdPresenter& presenter = engine_.service<platform::AdPresenter>();
    if (!presenter.adsShown()) {  // a replay: no banner either
        // Hiding the root hides everything below it, so the children need no change; they are
        // brought up to date in the first frame that shows ads again.
        root_->setActive(false);
        return;
    }
    root_->setActive(true);

    // Banners: the latest live AdMob banner that shows, and the U network's.
    GameObject* admob = banner_.get();
    bool shown = false;
    for (const platform::admob::BannerState& b : platform::admob::liveBanners()) {
        if (!b.loaded || !b.visible) continue;
        // A negative width stands for a full-width banner and becomes 1280 units, unscaled; the
        // height is scaled in both cases.
        const float width = b.size.width < 0 ? 1280 : b.size.width * kBannerScale;
        place(*admob, admobAnchor(b.position), {width, b.size.height * kBannerScale});
        bannerText_->text = "AdMob " + std::string(b.size.name) + "  \u2022  test ad";
        shown = true;
        // One strip serves all AdMob banners, so the first in the list that is loaded and visible
        // takes it and the rest are not drawn.
        break;
    }
    admob->setActive(shown);
    const platform::unetwork::BannerState u = platform::unetwork::banner();
    uBanner_->setActive(u.loaded && u.visible);
    if (u.loaded && u.visible) {
        place(*uBanner_, uAnchor(u.position), {448, 70});
        uBannerText_->text = "U network banner  \u2022  " + u.placement;
    }

    screen_->setActive(presenter.showing());
    // The current ad is read only while one is showing; otherwise the old texts stay, unseen, on
    // the inactive screen.
    if (!presenter.showing()) return;
    const platform::FullScreenAd& ad = presenter.current();
    title_->text = ad.network + "  \u2022  " + ad.kind;
    // Rounded up, so 0.2 seconds left still reads as 1, and the closing text appears only when no
    // time remains.
    const int left = static_cast<int>(std::ceil(presenter.remaining()));
    if (left > 0) {
        countdown_->text =
            ad.rewarded ? "Reward in " + std::to_string(left) + " s" : "Ad closes in " + std::to_string(left) + " s";
    } else {
        countdown_->text = ad.rewarded ? "Reward earned" : "Thanks for watching";
    }
    close_->setActive(presenter.canClose());
    // Only a rewarded ad with time left offers SKIP, as the reward is not yet earned; whether the
    // button appears at all is the presenter's decision above.
    closeLabel_->text = ad.rewarded && left > 0 ? "SKIP  X" : "CLOSE  X";
}

}  // namespace app::desktop
