/*
 * Translates key codes to names and back from tables held in memory. A code is looked up first
 * among the individually listed names, then in an array indexed by code that is filled on first
 * use from the numbered ranges and the letters. Reading a name tries a single character, then both
 * tables, then a decimal number, and that order decides what an ambiguous text means.
 */
#include "engine/input/KeyCode.h"

#include <array>
#include <charconv>
#include <string>

namespace engine {
namespace {

struct Named {
    KeyCode key;
    std::string_view name;
};

// Only the codes that do not follow from a range below.
constexpr std::array kNamed{
    Named{KeyCode::None, "None"},
    Named{KeyCode::Backspace, "Backspace"},
    Named{KeyCode::Tab, "Tab"},
    Named{KeyCode::Clear, "Clear"},
    Named{KeyCode::Return, "Return"},
    Named{KeyCode::Pause, "Pause"},
    Named{KeyCode::Escape, "Escape"},
    Named{KeyCode::Space, "Space"},
    Named{KeyCode::Quote, "Quote"},
    Named{KeyCode::Comma, "Comma"},
    Named{KeyCode::Minus, "Minus"},
    Named{KeyCode::Period, "Period"},
    Named{KeyCode::Slash, "Slash"},
    Named{KeyCode::Semicolon, "Semicolon"},
    Named{KeyCode::Equals, "Equals"},
    Named{KeyCode::LeftBracket, "LeftBracket"},
    Named{KeyCode::Backslash, "Backslash"},
    Named{KeyCode::RightBracket, "RightBracket"},
    Named{KeyCode::BackQuote, "BackQuote"},
    Named{KeyCode::Delete, "Delete"},
    Named{KeyCode::KeypadPeriod, "KeypadPeriod"},
    Named{KeyCode::KeypadDivide, "KeypadDivide"},
    Named{KeyCode::KeypadMultiply, "KeypadMultiply"},
    Named{KeyCode::KeypadMinus, "KeypadMinus"},
    Named{KeyCode::KeypadPlus, "KeypadPlus"},
    Named{KeyCode::KeypadEnter, "KeypadEnter"},
    Named{KeyCode::KeypadEquals, "KeypadEquals"},
    Named{KeyCode::UpArrow, "UpArrow"},
    Named{KeyCode::DownArrow, "DownArrow"},
    Named{KeyCode::RightArrow, "RightArrow"},
    Named{KeyCode::LeftArrow, "LeftArrow"},
    Named{KeyCode::Insert, "Insert"},
    Named{KeyCode::Home, "Home"},
    Named{KeyCode::End, "End"},
    Named{KeyCode::PageUp, "PageUp"},
    Named{KeyCode::PageDown, "PageDown"},
    Named{KeyCode::Numlock, "Numlock"},
    Named{KeyCode::CapsLock, "CapsLock"},
    Named{KeyCode::ScrollLock, "ScrollLock"},
    Named{KeyCode::RightShift, "RightShift"},
    Named{KeyCode::LeftShift, "LeftShift"},
    Named{KeyCode::RightControl, "RightControl"},
    Named{KeyCode::LeftControl, "LeftControl"},
    Named{KeyCode::RightAlt, "RightAlt"},
    Named{KeyCode::LeftAlt, "LeftAlt"},
};

// A run of consecutive codes whose names differ only in the trailing number: code first + i is
// named prefix followed by base + i. In the F range, code 284 is 282 + 2 and so reads F3.
struct Range {
    int first;
    int count;
    std::string_view prefix;  // followed by the index (or the letter for A..Z)
    int base;                 // number of the first entry's suffix
};

// rangeNames writes these entries without a bounds check, so first + count must not pass
// kKeyCodeCount. The joystick range ends exactly there: 330 + 20 = 350.
constexpr std::array kRanges{
    Range{static_cast<int>(KeyCode::Alpha0), 10, "Alpha", 0},
    Range{static_cast<int>(KeyCode::Keypad0), 10, "Keypad", 0},
    Range{static_cast<int>(KeyCode::F1), 15, "F", 1},
    Range{static_cast<int>(KeyCode::Mouse0), 7, "Mouse", 0},
    Range{static_cast<int>(KeyCode::JoystickButton0), 20, "JoystickButton", 0},
};

// Names built once for the ranges, so keyCodeName can hand out views.
const std::array<std::string, kKeyCodeCount>& rangeNames() {
    static const auto names = [] {
        std::array<std::string, kKeyCodeCount> out;
        for (const Range& r : kRanges) {
            for (int i = 0; i < r.count; ++i) out[r.first + i] = std::string(r.prefix) + std::to_string(r.base + i);
        }
        // A letter's code is its lower-case ASCII value but its name is the capital, so 97 becomes
        // A. Codes outside the ranges and letters keep an empty string.
        for (int c = 'a'; c <= 'z'; ++c) out[c] = std::string(1, static_cast<char>(c - 'a' + 'A'));
        return out;
    }();
    return names;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

// The view points at a literal or into the static array, so it stays valid after the call.
// GamepadA shares its value with JoystickButton0 and comes back under the latter name.
std::string_view keyCodeName(KeyCode key) {
    for (const Named& n : kNamed) {
        if (n.key == key) return n.name;
    }
    const int code = static_cast<int>(key);
    if (code < 0 || code >= kKeyCodeCount) return {};
    return rangeNames()[code];
}

std::optional<KeyCode> keyCodeFromName(std::string_view name) {
    if (name.size() == 1) {
        char c = name[0];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        // These characters equal their key codes. Because this test comes first, "8" means the
        // digit key, code 56, and not code 8, which is Backspace.
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ') return static_cast<KeyCode>(c);
    }
    for (const Named& n : kNamed) {
        if (equalsNoCase(n.name, name)) return n.key;
    }
    const auto& names = rangeNames();
    for (int code = 0; code < kKeyCodeCount; ++code) {
        // Skipping empty entries keeps an empty name from matching the first code that has none.
        if (!names[code].empty() && equalsNoCase(names[code], name)) return static_cast<KeyCode>(code);
    }
    int number = 0;
    auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), number);
    // The whole text must be a number from 1 to 349: 97 gives A, while 12x and 350 give nothing. A
    // code without a name, such as 200, is accepted too.
    if (ec == std::errc() && end == name.data() + name.size() && number > 0 && number < kKeyCodeCount) {
        return static_cast<KeyCode>(number);
    }
    return std::nullopt;
}

}  // namespace engine
