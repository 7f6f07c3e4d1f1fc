#pragma once
// Scene props that change how a surface or an image looks: scrolling textures, a star rating, an image
// fitted to its parent's height.

#include <memory>

#include "engine/object/Behaviour.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Image.h"

namespace game {

// Offset of its renderer's own material = game time x (scrollSpeed_X, scrollSpeed_Y), every frame.
class ScrollUV : public engine::Behaviour {
public:
    float scrollSpeed_X = 0.5f;
    float scrollSpeed_Y = 0.5f;
    static void reflect(engine::TypeBuilder<ScrollUV>& b);

protected:
    void update() override;
};

// Offset = (game time x scrollSpeed2, -game time x scrollSpeed), every physics step.
class TextureOffset : public engine::Behaviour {
public:
    float scrollSpeed = 0.9f;
    float scrollSpeed2 = 0.9f;
    static void reflect(engine::TypeBuilder<TextureOffset>& b);
    [[nodiscard]] engine::Vec2 offsetNow() const;

protected:
    void fixedUpdate() override;
};

// The same offset as TextureOffset, on a shared material (every surface that uses it scrolls).
class WaterMove : public TextureOffset {
public:
    std::shared_ptr<engine::Material> material;
    static void reflect(engine::TypeBuilder<WaterMove>& b);

protected:
    void fixedUpdate() override;
};

// A star rating shown 83 to 100 % full.
class RatingPngSetter : public engine::Behaviour {
public:
    engine::Ref<engine::ui::Image> ratingImage;
    static void reflect(engine::TypeBuilder<RatingPngSetter>& b);

protected:
    void onEnable() override;
};

// Once: keeps the image's aspect ratio and makes it as wide as its parent is high.
class HeightAndWidthMatcher : public engine::Behaviour {
public:
    engine::Ref<engine::ui::Image> _image;
    bool isSetted = false;
    static void reflect(engine::TypeBuilder<HeightAndWidthMatcher>& b);

protected:
    void update() override;
};

}  // namespace game
