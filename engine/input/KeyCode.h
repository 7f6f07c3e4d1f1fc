#pragma once
// Key codes with the usual ASCII-based numbering: printable keys are their lower-case ASCII value, the rest
// follow the classic desktop layout (arrows from 273, F1 from 282, modifiers from 303, mouse buttons from
// 323, gamepad buttons from 330).

#include <optional>
#include <string_view>

namespace engine {

enum class KeyCode : int {
    None = 0,
    Backspace = 8,
    Tab = 9,
    Clear = 12,
    Return = 13,
    Pause = 19,
    Escape = 27,
    Space = 32,
    Quote = 39,
    Comma = 44,
    Minus = 45,
    Period = 46,
    Slash = 47,
    Alpha0 = 48, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Semicolon = 59,
    Equals = 61,
    LeftBracket = 91,
    Backslash = 92,
    RightBracket = 93,
    BackQuote = 96,
    A = 97, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Delete = 127,
    Keypad0 = 256, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9,
    KeypadPeriod = 266,
    KeypadDivide = 267,
    KeypadMultiply = 268,
    KeypadMinus = 269,
    KeypadPlus = 270,
    KeypadEnter = 271,
    KeypadEquals = 272,
    UpArrow = 273,
    DownArrow = 274,
    RightArrow = 275,
    LeftArrow = 276,
    Insert = 277,
    Home = 278,
    End = 279,
    PageUp = 280,
    PageDown = 281,
    F1 = 282, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, F13, F14, F15,
    Numlock = 300,
    CapsLock = 301,
    ScrollLock = 302,
    RightShift = 303,
    LeftShift = 304,
    RightControl = 305,
    LeftControl = 306,
    RightAlt = 307,
    LeftAlt = 308,
    Mouse0 = 323, Mouse1, Mouse2, Mouse3, Mouse4, Mouse5, Mouse6,
    JoystickButton0 = 330, JoystickButton1, JoystickButton2, JoystickButton3, JoystickButton4,
    JoystickButton5, JoystickButton6, JoystickButton7, JoystickButton8, JoystickButton9,
    JoystickButton10, JoystickButton11, JoystickButton12, JoystickButton13, JoystickButton14,
    JoystickButton15, JoystickButton16, JoystickButton17, JoystickButton18, JoystickButton19,
    // Gamepad buttons by their face names (a standard pad's order).
    GamepadA = JoystickButton0,
    GamepadB = JoystickButton1,
    GamepadX = JoystickButton2,
    GamepadY = JoystickButton3,
    GamepadLeftBumper = JoystickButton4,
    GamepadRightBumper = JoystickButton5,
    GamepadBack = JoystickButton6,
    GamepadStart = JoystickButton7,
    GamepadLeftStick = JoystickButton8,
    GamepadRightStick = JoystickButton9,
};

// Every code is below this; key tables are sized by it.
inline constexpr int kKeyCodeCount = 350;

// The enumerator's name ("Space", "UpArrow", "A", "Mouse0"); "" for a number without one.
[[nodiscard]] std::string_view keyCodeName(KeyCode key);
// Reads a name as input scripts write it, case-insensitively: the enumerator's name, a single character
// ("a", "1", " "), or a number.
[[nodiscard]] std::optional<KeyCode> keyCodeFromName(std::string_view name);

}  // namespace engine
