/*
 * Shows one of two steering layouts and ticks the matching option. start() applies the stored
 * choice, or the buttons when none is stored; the two handlers store a new choice and apply it at
 * once.
 */
#include "vehicle/ControlSwitch.h"

#include "engine/reflect/TypeBuilder.h"
#include "engine/storage/PlayerPrefs.h"

namespace game {

void controlswitch::reflect(engine::TypeBuilder<controlswitch>& b) {
    b.field("controlbtn", &controlswitch::controlbtn)
        .field("tick", &controlswitch::tick)
        .op("LeftRight", &controlswitch::LeftRight)
        .op("Streeing", &controlswitch::Streeing);
}

// Anything but an explicit 0 means the wheel.
void controlswitch::start() { show(engine::PlayerPrefs::getInt(kKey, 0) != 0); }

void controlswitch::LeftRight() {
    engine::PlayerPrefs::setInt(kKey, 0);
    show(false);
}

void controlswitch::Streeing() {
    engine::PlayerPrefs::setInt(kKey, 1);
    show(true);
}

// Needs at least three controls and two ticks, as at() throws on a shorter list. Both branches set
// all five objects, so the former state does not matter.
void controlswitch::show(bool wheel) {
    if (wheel) {
        controlbtn.at(0)->setActive(false);
        controlbtn.at(1)->setActive(false);
        controlbtn.at(2)->setActive(true);
        tick.at(0)->setActive(false);
        tick.at(1)->setActive(true);
    } else {
        controlbtn.at(2)->setActive(false);
        controlbtn.at(0)->setActive(true);
        controlbtn.at(1)->setActive(true);
        tick.at(1)->setActive(false);
        tick.at(0)->setActive(true);
    }
}

}  // namespace game
