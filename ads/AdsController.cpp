/*
 * Requests one custom-template ad when the behaviour starts and draws it onto scene objects found
 * by name. RequestNativeAd() attaches two handlers: the success handler stores the ad and raises
 * nativeAdLoaded, the failure handler hangs error labels on billboards. update() polls that flag,
 * does all the drawing in a single frame and lowers the flag again, so one loaded ad is drawn
 * once. The request is made from start() alone, so a failed load is not retried here.
 */
#include "ads/AdsController.h"

#include "ads/OnMainThread.h"
#include "engine/base/Log.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/TextMesh.h"
#include "engine/scene/Find.h"
#include "platform/ads/AdMob.h"

namespace game {

void AdsController::reflect(engine::TypeBuilder<AdsController>& b) {
    b.field("GroundTextMaterial", &AdsController::GroundTextMaterial)
        .field("ErrorTextMaterial", &AdsController::ErrorTextMaterial)
        .field("TextFont", &AdsController::TextFont)
        .field("errorMessage1", &AdsController::errorMessage1)
        .field("errorMessage2", &AdsController::errorMessage2);
}

void AdsController::start() {
    nativeAdLoaded = false;
    RequestNativeAd();
}

void AdsController::RequestNativeAd() {
    // The loader is kept in a member because its answer comes after this function has returned.
    // Both handlers are attached before LoadAd, so no answer can arrive unheard.
    loader_ = platform::admob::AdLoader::Builder(AdUnitId).ForCustomNativeAd(TemplateId).Build();
    loader_->OnCustomNativeTemplateAdLoaded +=
        onMainThread(*this, [](AdsController& self, std::shared_ptr<platform::admob::CustomNativeTemplateAd> ad) {
            self.nativeAd = std::move(ad);
            self.nativeAdLoaded = true;
        });
    loader_->OnAdFailedToLoad +=
        onMainThread(*this, [](AdsController& self, std::string message) { self.onLoadFailed(message); });
    loader_->LoadAd(platform::admob::AdRequest{});
}

void AdsController::update() {
    // Most frames end here. The flag means an ad is waiting to be drawn, and the pointer check
    // keeps the GetTexture and GetText calls below off a null ad.
    if (!nativeAdLoaded || !nativeAd) return;
    if (errorMessage1) engine::destroy(errorMessage1.get());
    if (errorMessage2) engine::destroy(errorMessage2.get());
    const auto first = nativeAd->GetTexture("Image1");
    const auto second = nativeAd->GetTexture("Image2");
    // A board that is missing or has no renderer is logged and skipped, so the remaining boards
    // still get their pictures.
    for (int i = 1; i <= 6; ++i) {
        engine::GameObject* board = engine::findGameObject("Billboard" + std::to_string(i));
        auto* renderer = board ? board->getComponent<engine::MeshRenderer>() : nullptr;
        if (!renderer) {
            engine::Log::warning("AdsController: no Billboard" + std::to_string(i) + " with a renderer");
            continue;
        }
        renderer->mainTexture = i % 2 == 1 ? second : first;
    }
    if (engine::GameObject* ground = engine::findGameObject("Ground")) {
        engine::GameObject* label = engine::GameObject::create("GroundText");
        label->transform().setParent(&ground->transform());
        label->transform().setPosition(engine::Vec3(0, 0.1f, 0));
        // A quarter turn about the x axis lays the upright text flat along the ground.
        label->transform().setEulerAngles(engine::Vec3(90, 0, 0));
        auto& mesh = label->addComponent<engine::TextMesh>();
        std::string text = nativeAd->GetText("MainText");
        // A hyphen in the ad's text marks a line break: "Big-Sale" is drawn as two lines, "Big"
        // above "Sale". Every hyphen is replaced, so a hyphenated word is split as well.
        for (char& c : text) {
            if (c == '-') c = '\n';
        }
        mesh.text = text;
        mesh.fontSize = 8;
        mesh.anchor = engine::TextMesh::Anchor::MiddleCenter;
        mesh.font = TextFont;
        mesh.material = GroundTextMaterial;
    } else {
        engine::Log::warning("AdsController: no Ground to write the ad's text on");
    }
    // Lowered even when boards or the ground were not found. Otherwise the searches and their
    // warnings would repeat every frame, and each pass that finds the ground would add another
    // GroundText.
    nativeAdLoaded = false;
}

void AdsController::onLoadFailed(const std::string& message) {
    // A label that already exists is kept, so a repeated failure does not stack a second one on
    // it. When the billboard is missing, the reference stays empty and a later failure tries
    // again.
    if (!errorMessage1) {
        errorMessage1 = engine::Ref<engine::GameObject>(
            CreateErrorText("Ad failed to load", engine::findGameObject("Billboard1"), 0, 0, -0.25f));
    }
    if (!errorMessage2) {
        errorMessage2 = engine::Ref<engine::GameObject>(
            CreateErrorText("Ad failed to load", engine::findGameObject("Billboard2"), 0, 0, -0.25f));
    }
    engine::Log::info("Ad Loader fail event received with message: " + message);
}

engine::GameObject* AdsController::CreateErrorText(const std::string& errorText, engine::GameObject* parent, float x,
                                                   float y, float z) {
    // The callers pass the result of a search by name, which can be null. Leaving before the
    // object is created avoids a label without a parent.
    if (!parent) return nullptr;
    engine::GameObject* label = engine::GameObject::create("ErrorText1");
    label->transform().setParent(&parent->transform(), false);
    label->transform().setLocalPosition(engine::Vec3(x, y, z));
    auto& mesh = label->addComponent<engine::TextMesh>();
    mesh.text = errorText;
    mesh.fontSize = 8;
    mesh.anchor = engine::TextMesh::Anchor::MiddleCenter;
    mesh.font = TextFont;
    mesh.material = ErrorTextMaterial;
    return label;
}

}  // namespace game
