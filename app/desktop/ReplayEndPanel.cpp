/*
 * Builds a modal card under one overlay root and quits the application once it is dismissed.
 * show() makes the whole tree and keeps only root_; the CLOSE listener and the Escape check in
 * afterFrame() both lead to close(). Clearing root_ there turns a second dismissal into a no-op,
 * while shown_ is never reset, so one panel object serves one showing.
 */
#include "app/desktop/ReplayEndPanel.h"

#include "app/desktop/OverlayCanvas.h"
#include "engine/base/Application.h"
#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace app::desktop {

using engine::GameObject;
using engine::Vec2;
namespace ui = engine::ui;

namespace {

constexpr int kPanelOrder = 1100;  // above the game's canvases and the ad overlay

// Anchors and pivot share the parent's centre, so `at` is the offset between the two centres, with
// y upward.
GameObject& child(GameObject& parent, const char* name, Vec2 at, Vec2 size) {
    GameObject* o = GameObject::create(name, &parent.transform());
    auto& r = o->addComponent<ui::RectTransform>();
    r.anchorMin = r.anchorMax = r.pivot = {0.5f, 0.5f};
    r.anchoredPosition = at;
    r.sizeDelta = size;
    return *o;
}

}  // namespace

void ReplayEndPanel::show(const std::string& title, const std::string& detail) {
    if (shown_) return;
    shown_ = true;
    GameObject* root = &makeOverlayCanvas("ReplayEndPanel", kPanelOrder);
    root_ = root;

    // The dimmed screen takes every pointer: the game behind is only watched.
    GameObject* screen = GameObject::create("Screen", &root->transform());
    screen->addComponent<ui::RectTransform>().fillParent();
    screen->addComponent<ui::Image>().color = {0, 0, 0, 0.55f};
    // The card spans -180 to 180 vertically: the title takes 75 to 145, the button -150 to -80.
    GameObject& card = child(*screen, "Card", {0, 0}, {820, 360});
    card.addComponent<ui::Image>().color = {0.12f, 0.16f, 0.24f, 0.96f};
    addOverlayText(child(card, "Title", {0, 110}, {780, 70}), title, 44, {1, 0.85f, 0.3f, 1});
    addOverlayText(child(card, "Detail", {0, 30}, {780, 70}), detail, 24, {1, 1, 1, 1});
    addOverlayText(child(card, "Hint", {0, -40}, {780, 40}), "Esc or CLOSE ends the replay", 20,
                   {0.75f, 0.8f, 0.9f, 1});
    GameObject& button = child(card, "Close", {0, -115}, {240, 70});
    button.addComponent<ui::Image>().color = {0.85f, 0.45f, 0.15f, 1};
    // The listener captures this, so the panel must outlive clicks on the button.
    button.addComponent<ui::Button>().onClick.addListener([this] { close(); });
    addOverlayText(child(button, "Label", {0, 0}, {240, 70}), "CLOSE", 28, {1, 1, 1, 1});
    engine::Log::info("replay: the end panel is up (Esc or CLOSE ends the replay)");
}

void ReplayEndPanel::afterFrame() {
    if (shown_ && engine_.input().wentDown(engine::KeyCode::Escape)) close();
}

void ReplayEndPanel::close() {
    if (!root_) return;
    engine::Log::info("replay: closed");
    // After a click this runs inside the button's own listener, so the tree is hidden here, not
    // destroyed.
    root_->setActive(false);
    root_ = nullptr;
    engine_.application().quit();
}

}  // namespace app::desktop
