#pragma once
// Game-facing input in the usual engine spelling; reads the running engine's InputSystem.

#include <string_view>

#include "engine/input/InputSystem.h"

namespace engine {

class Input {
public:
    [[nodiscard]] static bool getKey(KeyCode key);
    [[nodiscard]] static bool getKeyDown(KeyCode key);
    [[nodiscard]] static bool getKeyUp(KeyCode key);
    [[nodiscard]] static bool anyKey();
    [[nodiscard]] static bool anyKeyDown();

    // Smoothed -1..1 for key axes; sticks and mouse axes as they read.
    [[nodiscard]] static float getAxis(std::string_view name);
    // Unsmoothed: -1, 0 or 1 for key axes.
    [[nodiscard]] static float getAxisRaw(std::string_view name);
    [[nodiscard]] static bool getButton(std::string_view name);
    [[nodiscard]] static bool getButtonDown(std::string_view name);
    [[nodiscard]] static bool getButtonUp(std::string_view name);

    [[nodiscard]] static int touchCount();
    [[nodiscard]] static Touch getTouch(int index);  // index checked: throws std::out_of_range

    [[nodiscard]] static Vec2 mousePosition();     // pixels, origin bottom-left
    [[nodiscard]] static Vec2 mouseScrollDelta();  // y: notches scrolled this frame
    [[nodiscard]] static bool getMouseButton(int button);
    [[nodiscard]] static bool getMouseButtonDown(int button);
    [[nodiscard]] static bool getMouseButtonUp(int button);

    [[nodiscard]] static Vec2 screenSize();

    [[nodiscard]] static InputSystem& system();
};

}  // namespace engine
