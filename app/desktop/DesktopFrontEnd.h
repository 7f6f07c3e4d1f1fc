#pragma once
// The desktop front-end the engine calls each frame: beginFrame() turns the window's events into
// input, draw() draws every camera, the screen effects and the UI, mixes the sound and shows the frame.

#include <filesystem>
#include <vector>

#include "app/desktop/AdOverlay.h"
#include "app/desktop/AudioMixer.h"
#include "app/desktop/DesktopOptions.h"
#include "app/desktop/DrawList.h"
#include "app/desktop/InputDevices.h"
#include "app/desktop/PadNavigator.h"
#include "app/desktop/RunHud.h"
#include "app/desktop/SceneRenderer.h"
#include "app/desktop/ScreenEffects.h"
#include "app/desktop/TextCache.h"
#include "app/desktop/UiRenderer.h"
#include "app/desktop/VirtualPad.h"
#include "engine/frame/Engine.h"

namespace app::desktop {

class Window;

struct FrameReport {
    ViewStats scene;
    UiStats ui;
    int cameras = 0;
};

class DesktopFrontEnd : public engine::FrontEnd {
public:
    // Needs the window's GL context current; attaches itself to the engine until it goes.
    DesktopFrontEnd(Window& window, engine::Engine& engine, const DesktopOptions& options);
    DesktopFrontEnd(const DesktopFrontEnd&) = delete;
    DesktopFrontEnd& operator=(const DesktopFrontEnd&) = delete;
    ~DesktopFrontEnd() override;

    void beginFrame() override;
    void draw() override;

    // Quality 0..2: multisampling off, 2x, 4x.
    // The quality level follows engine::Application::qualityLevel(), read at every draw.
    void setQuality(int level) noexcept;
    // Off while a replay is watched: the window's keys, pointer and touches do not reach the game (closing
    // it and F11 still work).
    void setDeviceInput(bool on) noexcept { deviceInput_ = on; }
    // The next drawn frame is written to this file.
    void requestScreenshot(std::filesystem::path file) { screenshot_ = std::move(file); }
    // False until a requested screenshot was written; failures are logged.
    [[nodiscard]] bool screenshotWritten() const noexcept { return screenshotWritten_; }
    [[nodiscard]] const FrameReport& lastFrame() const noexcept { return report_; }

private:
    void pushScriptedKeys();
    void updateScreen();
    [[nodiscard]] Listener listener() const;

    Window& window_;
    engine::Engine& engine_;
    InputDevices devices_;
    AudioOutput audio_;
    TextCache text_;
    SceneRenderer scene_;
    ScreenEffects effects_;
    UiRenderer ui_;
    DrawList list_;
    AdOverlay ads_;
    RunHud hud_;
    PadNavigator pad_;
    VirtualPad scriptedPad_;
    std::vector<ScriptedKey> keys_;
    int frame_ = 0;
    int quality_ = 1;
    bool deviceInput_ = true;
    std::filesystem::path screenshot_;
    bool screenshotWritten_ = false;
    FrameReport report_;
};

}  // namespace app::desktop
