/*
 * Keeps one quality step, 0 to 2, the same in the stored preference, the platform's quality level
 * and the objects on the panel. On start the stored step is read, range-checked, written back and
 * shown. After that the arrows move i by one and the buttons set it outright; both end in
 * storeAndApply, so the stored and the applied step come from the same number. The sound and music
 * switches store their own values and set the listener volume directly.
 */
#include "menus/Settings.h"

#include "engine/audio/AudioSource.h"
#include "engine/base/Application.h"
#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/storage/PlayerPrefs.h"
#include "menus/MenuClick.h"
#include "menus/Show.h"

namespace game {

using engine::PlayerPrefs;

namespace {

constexpr const char* kQuality = "QualityLevel";

void applyLevel(int level) { engine::Engine::current().application().setQualityLevel(level); }

}  // namespace

void Settings::reflect(engine::TypeBuilder<Settings>& b) {
    using S = Settings;
    b.field("qyality", &S::qyality)
        .field("next", &S::next)
        .field("back", &S::back)
        .field("lowQualityImage", &S::lowQualityImage)
        .field("mediumQualityImage", &S::mediumQualityImage)
        .field("highQualityImage", &S::highQualityImage)
        .field("spriteSelected", &S::spriteSelected)
        .field("spriteNotSelected", &S::spriteNotSelected)
        .field("soundon", &S::soundon)
        .field("soundoff", &S::soundoff)
        .field("musicon", &S::musicon)
        .field("musicoff", &S::musicoff)
        .op("right", &S::right)
        .op("left", &S::left)
        .op("SetLowQuality", &S::SetLowQuality)
        .op("SetMediumQuality", &S::SetMediumQuality)
        .op("SetHighQuality", &S::SetHighQuality)
        .op("SetSound", &S::SetSound)
        .op("SetMusic", &S::SetMusic)
        .op("Back", &S::Back);
}

// A stored 2 comes back as 2, while 3, -1 or a missing key gives kDefaultQuality, so callers can
// count on one of the three steps.
int Settings::storedQuality() {
    const int q = PlayerPrefs::getInt(kQuality, kDefaultQuality);
    return q >= 0 && q <= 2 ? q : kDefaultQuality;
}

void Settings::applyStoredQuality() { applyLevel(storedQuality()); }

void Settings::storeAndApply(int step) {
    PlayerPrefs::setInt(kQuality, step);
    applyLevel(step);
}

void Settings::showMarker() {
    for (int k = 0; k < static_cast<int>(qyality.size()); ++k) show(qyality[k], k == i);
}

void Settings::start() {
    i = storedQuality();
    engine::Log::info("Sound " + std::to_string(PlayerPrefs::getInt("Sound", 0)));
    show(PlayerPrefs::getInt("Sound", 0) != 0 ? soundon : soundoff, true);
    show(PlayerPrefs::getInt("MUSIC", 0) != 0 ? musicon : musicoff, true);
    // Writes the checked step back, so an out-of-range stored value is replaced by the default
    // once the panel starts.
    storeAndApply(i);
    show(next, i < 2);
    show(back, i > 0);
    showMarker();
    selectButton(i);
}

void Settings::right() {
    // The size is cast to int before the subtraction: an empty marker list gives -1 and no step,
    // where the unsigned size would wrap to a huge number. With three markers, a press at 1 shows
    // marker 2, stores 2 and hides next; a press at 2 moves nothing and stores 2 again.
    if (i < static_cast<int>(qyality.size()) - 1) {
        show(qyality[i], false);
        ++i;
        show(qyality[i], true);
    }
    engine::Log::info("quality step " + std::to_string(i));
    if (i == 2) {
        storeAndApply(2);
        show(next, false);
    }
    if (i == 1) {
        show(back, true);
        storeAndApply(1);
    }
    if (i == 0) storeAndApply(0);
    playClick();
}

void Settings::left() {
    // Zero is the lower bound whatever the marker list holds. From 2 a press leads to 1 and brings
    // next back; from 1 it leads to 0 and hides back.
    if (i > 0) {
        show(qyality[i], false);
        --i;
        show(qyality[i], true);
    }
    if (i == 0) {
        show(back, false);
        storeAndApply(0);
    }
    if (i == 1) {
        show(next, true);
        storeAndApply(1);
    }
    if (i == 2) storeAndApply(2);
    playClick();
}

void Settings::selectButton(int step) {
    // Pointers to the three Refs let one loop set the sprites; an unset image is skipped.
    const engine::Ref<engine::ui::Image>* images[3] = {&lowQualityImage, &mediumQualityImage, &highQualityImage};
    for (int k = 0; k < 3; ++k) {
        if (*images[k]) (*images[k])->sprite = k == step ? spriteSelected : spriteNotSelected;
    }
}

// The buttons store the same step as the arrows (0, 1, 2), so the panel reads back what they chose.
void Settings::SetLowQuality() {
    selectButton(0);
    i = 0;
    storeAndApply(0);
    playClick();
}

void Settings::SetMediumQuality() {
    selectButton(1);
    i = 1;
    storeAndApply(1);
    playClick();
}

void Settings::SetHighQuality() {
    selectButton(2);
    i = 2;
    storeAndApply(2);
    playClick();
}

void Settings::SetSound(int value) {
    playClick();
    PlayerPrefs::setInt("Sound", value);
    const bool on = PlayerPrefs::getInt("Sound", 0) != 0;
    show(soundon, on);
    show(soundoff, !on);
    engine::AudioListener::setVolume(static_cast<float>(value));
}

void Settings::SetMusic(int value) {
    playClick();
    PlayerPrefs::setInt("MUSIC", value);
    const bool on = value != 0;
    show(musicon, on);
    show(musicoff, !on);
    engine::AudioListener::setVolume(static_cast<float>(value));
}

void Settings::Back() { gameObject().setActive(false); }

}  // namespace game
