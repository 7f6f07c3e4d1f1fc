/*
 * Static front for game code that forwards each query to the current engine's InputSystem. Keys,
 * touches and mouse values are read from it directly, while named axes and buttons go through its
 * InputAxes table. Mouse buttons are ordinary key codes, translated by mouseKey().
 */
#include "engine/input/Input.h"

#include <stdexcept>

#include "engine/frame/Engine.h"

namespace engine {
namespace {
// Relies on the mouse key codes being consecutive: button 1 gives Mouse0 + 1, while -1 or 7 gives
// None.
KeyCode mouseKey(int button) {
    if (button < 0 || button > 6) return KeyCode::None;
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + button);
}
}  // namespace

InputSystem& Input::system() { return Engine::current().input(); }

bool Input::getKey(KeyCode key) { return system().held(key); }
bool Input::getKeyDown(KeyCode key) { return system().wentDown(key); }
bool Input::getKeyUp(KeyCode key) { return system().wentUp(key); }
bool Input::anyKey() { return system().anyKeyHeld(); }
bool Input::anyKeyDown() { return system().anyKeyWentDown(); }

float Input::getAxis(std::string_view name) { return system().axes().value(name); }
float Input::getAxisRaw(std::string_view name) { return system().axes().raw(name); }
// The system is passed along because buttons are answered from key state, not from the smoothed
// axis value.
bool Input::getButton(std::string_view name) { return system().axes().button(name, system(), InputAxes::Edge::Held); }
bool Input::getButtonDown(std::string_view name) {
    return system().axes().button(name, system(), InputAxes::Edge::Down);
}
bool Input::getButtonUp(std::string_view name) { return system().axes().button(name, system(), InputAxes::Edge::Up); }

int Input::touchCount() { return static_cast<int>(system().touches().size()); }
Touch Input::getTouch(int index) {
    // A touch that ended is still listed for the frame in which it ended, so the count includes
    // it.
    const auto& touches = system().touches();
    if (index < 0 || index >= static_cast<int>(touches.size()))
        throw std::out_of_range("Input::getTouch: no touch at that index");
    return touches[index];
}

Vec2 Input::mousePosition() { return system().mousePosition(); }
// Only vertical scrolling is tracked; x stays 0.
Vec2 Input::mouseScrollDelta() { return {0, system().wheelDelta()}; }
bool Input::getMouseButton(int button) { return system().held(mouseKey(button)); }
bool Input::getMouseButtonDown(int button) { return system().wentDown(mouseKey(button)); }
bool Input::getMouseButtonUp(int button) { return system().wentUp(mouseKey(button)); }

Vec2 Input::screenSize() { return system().screenSize(); }

}  // namespace engine
