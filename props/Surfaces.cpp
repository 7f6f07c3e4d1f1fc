/*
 * Changes how materials and images look. The scrolling behaviours compute the texture offset
 * afresh from the game clock instead of adding to it, so surfaces with equal speeds stay in step
 * whenever they were enabled. The two image behaviours act once per enable or once in all.
 */
#include "props/Surfaces.h"

#include "engine/base/Random.h"
#include "engine/frame/Engine.h"
#include "engine/frame/Time.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/ui/RectTransform.h"

namespace game {

using engine::Time;

void ScrollUV::reflect(engine::TypeBuilder<ScrollUV>& b) {
    b.field("scrollSpeed_X", &ScrollUV::scrollSpeed_X).field("scrollSpeed_Y", &ScrollUV::scrollSpeed_Y);
}

void ScrollUV::update() {
    auto* r = getComponent<engine::MeshRenderer>();
    engine::Material* m = r ? r->instanceMaterial() : nullptr;
    // Nothing wraps the offset here: a speed of 0.5 gives 5 after 10 seconds.
    if (m) m->mainTextureOffset = {Time::time() * scrollSpeed_X, Time::time() * scrollSpeed_Y};
}

void TextureOffset::reflect(engine::TypeBuilder<TextureOffset>& b) {
    b.field("scrollSpeed", &TextureOffset::scrollSpeed).field("scrollSpeed2", &TextureOffset::scrollSpeed2);
}

// The second speed drives x and the first drives y, negated: speeds of 1 and 0.5 give (1, -2)
// after 2 seconds.
engine::Vec2 TextureOffset::offsetNow() const { return {Time::time() * scrollSpeed2, -Time::time() * scrollSpeed}; }

void TextureOffset::fixedUpdate() {
    auto* r = getComponent<engine::MeshRenderer>();
    engine::Material* m = r ? r->instanceMaterial() : nullptr;
    if (m) m->mainTextureOffset = offsetNow();
}

void WaterMove::reflect(engine::TypeBuilder<WaterMove>& b) {
    b.base<TextureOffset>().field("material", &WaterMove::material);
}

// Replaces the parent's step, so no renderer is needed on this object.
void WaterMove::fixedUpdate() {
    if (material) material->mainTextureOffset = offsetNow();
}

void RatingPngSetter::reflect(engine::TypeBuilder<RatingPngSetter>& b) {
    b.field("ratingImage", &RatingPngSetter::ratingImage);
}

void RatingPngSetter::onEnable() {
    // Drawn anew on every enable, so the same panel can show a different rating each time.
    if (ratingImage) ratingImage->fillAmount = engine::Engine::current().random().range(0.83f, 1.0f);
}

void HeightAndWidthMatcher::reflect(engine::TypeBuilder<HeightAndWidthMatcher>& b) {
    b.field("_image", &HeightAndWidthMatcher::_image).field("isSetted", &HeightAndWidthMatcher::isSetted);
}

void HeightAndWidthMatcher::update() {
    if (isSetted) return;
    if (!_image) _image = getComponent<engine::ui::Image>();
    auto* rect = getComponent<engine::ui::RectTransform>();
    engine::Transform* parent = transform().parent();
    auto* parentRect = parent ? parent->gameObject().getComponent<engine::ui::RectTransform>() : nullptr;
    // Tries again next frame until the image, its rectangle and the parent's rectangle are all
    // there; only a completed fit sets the flag that ends the work.
    if (!_image || !rect || !parentRect) return;
    _image->preserveAspect = true;
    // A parent 300 high gives a width value of 300. Later changes of the parent's size are not
    // followed.
    rect->sizeDelta.x = parentRect->rect().size().y;
    isSetted = true;
}

}  // namespace game
