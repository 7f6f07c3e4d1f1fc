#pragma once
// The settings panel: graphics quality (arrows with markers, or three buttons), a sound switch and a music
// switch. Choices are stored ("QualityLevel" 0 low, 1 medium, 2 high; "Sound"; "MUSIC") and applied at
// once: the quality to the platform's quality levels, the switches to the master volume. The stored quality
// is also applied when the game starts (applyStoredQuality), unless the command line chose one.

#include <memory>
#include <vector>

#include "engine/object/Behaviour.h"
#include "engine/object/GameObject.h"
#include "engine/object/Ref.h"
#include "engine/ui/Image.h"
#include "engine/ui/Sprite.h"

namespace engine {
template <class T>
class TypeBuilder;
}

namespace game {

class Settings : public engine::Behaviour {
public:
    static constexpr int kDefaultQuality = 1;

    std::vector<engine::Ref<engine::GameObject>> qyality;  // markers: low, medium, high
    engine::Ref<engine::GameObject> next, back;
    engine::Ref<engine::ui::Image> lowQualityImage, mediumQualityImage, highQualityImage;
    std::shared_ptr<engine::ui::Sprite> spriteSelected, spriteNotSelected;
    engine::Ref<engine::GameObject> soundon, soundoff, musicon, musicoff;

    int i = 0;  // the quality step the arrows stand on

    static void reflect(engine::TypeBuilder<Settings>& b);

    void right();
    void left();
    void SetLowQuality();
    void SetMediumQuality();
    void SetHighQuality();
    void SetSound(int value);
    void SetMusic(int value);
    void Back();

    // The stored step, 0..2; a value outside that range (written by hand) reads as the default.
    [[nodiscard]] static int storedQuality();
    // Applies the stored step to the platform's quality level.
    static void applyStoredQuality();

protected:
    void start() override;

private:
    void storeAndApply(int step);
    void showMarker();
    void selectButton(int step);
};

}  // namespace game
