#include "app/desktop/DesktopFrontEnd.h"

#include <SDL2/SDL.h>

#include "app/desktop/ScreenFilters.h"
#include "app/desktop/Screenshot.h"
#include "app/desktop/Window.h"
#include "engine/audio/AudioSource.h"
#include "engine/base/Application.h"
#include "engine/base/Log.h"
#include "engine/input/InputSystem.h"
#include "engine/object/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/scene/Find.h"

namespace app::desktop {
namespace {

// By quality level: multisampling, the shadow map's size, reach (m) and taps, the water's ripples and the
// clouds, and coarse pattern reads. Levels 0 and 1 are sized for a machine without a graphics driver
// (Mesa's software renderer) to draw at 100 and 60 frames a second: level 1 keeps the shadows, nearer and
// finer, and spends nothing on smoothing edges or on the texture reads of the water and the clouds (each
// a full-screen pass or more there); level 0 also leaves out the shadows and reads the patterns coarsely.
struct QualitySettings {
    int samples;
    int shadowMap;
    float shadowReach;
    int shadowTaps;
    bool detail;
    bool coarsePatterns;
};
constexpr QualitySettings kQuality[3] = {
    {0, 0, 30, 1, false, true}, {0, 768, 30, 1, false, false}, {4, 2048, 45, 4, true, false}};

}  // namespace

DesktopFrontEnd::DesktopFrontEnd(Window& window, engine::Engine& engine, const DesktopOptions& options)
    : window_(window),
      engine_(engine),
      ui_(text_),
      ads_(engine),
      pad_(engine),
      scriptedPad_(options.pad),
      keys_(options.keys),
      quality_(options.quality) {
    scene_.setInstancing(options.instancing);
    updateScreen();
    engine_.setFrontEnd(this);
}

DesktopFrontEnd::~DesktopFrontEnd() { engine_.setFrontEnd(nullptr); }

void DesktopFrontEnd::updateScreen() {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_.handle(), &w, &h);
    const engine::Vec2 drawable = window_.drawableSize();
    devices_.setScreen({float(w), float(h)}, drawable);
    engine_.input().setScreenSize(drawable);
}

void DesktopFrontEnd::pushScriptedKeys() {
    // Through SDL's own queue, so a scripted key takes the same path as a pressed one.
    for (const ScriptedKey& k : keys_) {
        const bool down = k.downFrame == frame_;
        if (!down && k.upFrame != frame_) continue;
        const auto sym = sdlKeyFromKeyCode(k.key);
        if (!sym) continue;
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.windowID = SDL_GetWindowID(window_.handle());
        e.key.keysym.sym = *sym;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(*sym);
        SDL_PushEvent(&e);
    }
}

void DesktopFrontEnd::beginFrame() {
    if (deviceInput_) {
        pushScriptedKeys();
        scriptedPad_.play(frame_);
    }
    devices_.setMouseIsFinger(engine_.application().platform() != engine::Platform::Desktop);
    engine::InputSystem& input = engine_.input();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: engine_.application().quit(); break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) updateScreen();
                // Keys released while another window has focus would otherwise stay held.
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && deviceInput_) input.releaseAll();
                break;
            case SDL_KEYDOWN:
                if (e.key.keysym.sym == SDLK_F11 && !e.key.repeat) {
                    window_.toggleFullscreen();
                    updateScreen();
                }
                if (deviceInput_) devices_.handle(e, input);
                break;
            default:
                if (deviceInput_) devices_.handle(e, input);
                break;
        }
    }
    ads_.update();  // before the pointer is hit-tested: an ad on screen takes it
    ++frame_;
}

Listener DesktopFrontEnd::listener() const {
    const engine::Transform* ear = nullptr;
    if (auto* l = engine::findObjectOfType<engine::AudioListener>())
        ear = &l->transform();
    else if (auto* c = engine::Camera::main())
        ear = &c->transform();
    if (!ear) return {};
    return {ear->position(), ear->right()};
}

void DesktopFrontEnd::setQuality(int level) noexcept { engine_.application().setQualityLevel(level); }

void DesktopFrontEnd::draw() {
    const engine::Vec2 size = window_.drawableSize();
    report_ = {};
    hud_.update();  // the frame's own figures, before the UI is drawn
    if (deviceInput_) pad_.update();
    collectDrawList(list_);
    scene_.upload(list_);
    quality_ = engine_.application().qualityLevel();
    const QualitySettings& q = kQuality[std::clamp(quality_, 0, 2)];
    scene_.setShadowMapSize(q.shadowMap);
    scene_.setShadowReach(q.shadowReach);
    scene_.setShadowTaps(q.shadowTaps);
    scene_.setDetailedSurfaces(q.detail);
    scene_.setCoarsePatterns(q.coarsePatterns);
    scene_.setTime(float(engine_.time().unscaledTime));
    if (!list_.cameras.empty()) report_.scene.drawCalls += scene_.drawShadows(list_, *list_.cameras.front());
    effects_.begin(int(size.x), int(size.y), q.samples);
    for (size_t i = 0; i < list_.cameras.size(); ++i) {
        const engine::Camera& camera = *list_.cameras[i];
        const ViewStats v = scene_.drawView(list_, camera, size, i == 0);
        report_.scene.drawCalls += v.drawCalls;
        report_.scene.meshes += v.meshes;
        report_.scene.sprites += v.sprites;
        effects_.apply(readScreenFilters(camera));
    }
    report_.cameras = int(list_.cameras.size());
    effects_.present();
    report_.ui = ui_.draw(size);

    audio_.update(engine_.audio(), listener(), engine_.time().unscaledDeltaTime);

    if (!screenshot_.empty()) {
        std::string error;
        if (writePng(screenshot_, readFramebuffer(int(size.x), int(size.y)), &error)) {
            screenshotWritten_ = true;
            engine::Log::info("screenshot: " + screenshot_.string());
        } else {
            engine::Log::error("screenshot failed: " + error);
        }
        screenshot_.clear();
    }
    window_.swap();
}

}  // namespace app::desktop
