#pragma once
// The game window: SDL2 with an OpenGL 3.3 core context, resizable, F11 for full screen. The scene is
// drawn into off-screen targets (so multisampling follows the quality level at run time), which is why
// the window itself asks for no multisample buffer.

#include <string>

#include "engine/math/Math.h"

struct SDL_Window;

namespace app::desktop {

struct WindowSettings {
    std::string title = "Stunts";
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool vsync = true;
};

class Window {
public:
    // Throws std::runtime_error naming SDL's reason when the window or the context cannot be made.
    explicit Window(const WindowSettings& settings);
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    ~Window();

    // Drawable size in pixels (differs from the window size on high-density screens).
    [[nodiscard]] engine::Vec2 drawableSize() const;
    void toggleFullscreen();
    [[nodiscard]] bool fullscreen() const noexcept { return fullscreen_; }
    void setVsync(bool on);
    void swap();

    [[nodiscard]] SDL_Window* handle() const noexcept { return window_; }

private:
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool fullscreen_ = false;
};

}  // namespace app::desktop
