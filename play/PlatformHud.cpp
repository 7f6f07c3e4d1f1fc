/*
 * Keeps the gameplay panel in line with the device. onEnable sets the fixed desktop hints and
 * remembers the keyboard text, then lateUpdate reapplies visibility and the key or pad hints each
 * frame.
 */
#include "play/PlatformHud.h"

#include "engine/base/Application.h"
#include "engine/frame/Engine.h"
#include "engine/input/InputSystem.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/storage/PlayerPrefs.h"

namespace game {

void PlatformHud::reflect(engine::TypeBuilder<PlatformHud>& b) {
    b.field("touchControls", &PlatformHud::touchControls)
        .field("desktopOnly", &PlatformHud::desktopOnly)
        .field("hints", &PlatformHud::hints)
        .field("desktopHints", &PlatformHud::desktopHints)
        .field("keyHints", &PlatformHud::keyHints)
        .field("padHints", &PlatformHud::padHints);
}

bool PlatformHud::hidesTouchControls() {
    // An unset preference reads as 0, so the desktop hides the controls by default.
    return engine::Engine::current().application().platform() == engine::Platform::Desktop &&
           engine::PlayerPrefs::getInt(kShowTouchControlsKey, 0) == 0;
}

void PlatformHud::onEnable() {
    if (engine::Engine::current().application().platform() == engine::Platform::Desktop) {
        // Stops at the shorter list, so a hint without a desktop text keeps its own.
        for (size_t i = 0; i < hints.size() && i < desktopHints.size(); ++i) {
            if (engine::ui::Text* t = hints[i].get()) t->setText(desktopHints[i]);
        }
    }
    // Captured only while empty: on a later enable the label may already show the pad text.
    if (keyHints && keyHintsText_.empty()) keyHintsText_ = keyHints->text;
    lateUpdate();
}

void PlatformHud::lateUpdate() {
    const bool hide = hidesTouchControls();
    for (const auto& ref : desktopOnly) {
        if (engine::GameObject* o = ref.get(); o && o->activeSelf() != hide) o->setActive(hide);
    }
    if (keyHints && !padHints.empty()) {
        const std::string& wanted = engine::Engine::current().input().gamepadInUse() ? padHints : keyHintsText_;
        if (keyHints->text != wanted) keyHints->setText(wanted);
    }
    // Touch controls are only ever switched off here; when allowed, their visibility is left to
    // others.
    if (!hide) return;
    for (const auto& ref : touchControls) {
        if (engine::GameObject* o = ref.get(); o && o->activeSelf()) o->setActive(false);
    }
}

}  // namespace game
