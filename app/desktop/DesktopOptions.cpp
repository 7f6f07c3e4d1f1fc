#include "app/desktop/DesktopOptions.h"

#include "engine/base/Log.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "app/CommandLine.h"

namespace app::desktop {

namespace {

// One item of a key or pad script: "NAME:FRAME" (a tap, down for one frame) or "NAME:FROM-TO".
struct ScriptItem {
    std::string text;  // the whole item, for messages
    std::string name;
    int downFrame = 0;
    int upFrame = 0;
};

// Splits a script at its commas and reads each item's frames; `take` reads the name (false with `error`
// set when it cannot). `kind` and `what` name the script and its names in messages.
bool forEachScriptItem(const std::string& text, const std::string& kind, const std::string& what, std::string& error,
                       const std::function<bool(const ScriptItem&)>& take) {
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = std::min(text.find(',', start), text.size());
        ScriptItem it{text.substr(start, comma - start)};
        start = comma + 1;
        if (it.text.empty()) {
            if (comma == text.size()) break;
            continue;
        }
        const size_t colon = it.text.rfind(':');
        if (colon == std::string::npos || colon == 0) {
            error = kind + ": '" + it.text + "' is not " + what + ":FRAME or " + what + ":FROM-TO";
            return false;
        }
        it.name = it.text.substr(0, colon);
        const std::string frames = it.text.substr(colon + 1);
        const size_t dash = frames.find('-');
        bool ok = false;
        if (dash == std::string::npos) {
            ok = parseInt(frames, it.downFrame);
            it.upFrame = it.downFrame + 1;
        } else {
            ok = parseInt(std::string_view(frames).substr(0, dash), it.downFrame) &&
                 parseInt(std::string_view(frames).substr(dash + 1), it.upFrame);
        }
        if (!ok || it.downFrame < 0 || it.upFrame <= it.downFrame) {
            error = kind + ": '" + it.text + "' needs frames FROM-TO with FROM < TO, both 0 or more";
            return false;
        }
        if (!take(it)) return false;
    }
    return true;
}

}  // namespace

std::optional<std::vector<ScriptedKey>> parseKeyScript(const std::string& text, std::string& error) {
    std::vector<ScriptedKey> out;
    const bool ok = forEachScriptItem(text, "key script", "KEY", error, [&](const ScriptItem& it) {
        const auto key = engine::keyCodeFromName(it.name);
        if (!key || *key == engine::KeyCode::None) {
            error = "key script: unknown key '" + it.name + "'";
            return false;
        }
        out.push_back({*key, it.downFrame, it.upFrame});
        return true;
    });
    if (!ok) return std::nullopt;
    return out;
}

std::optional<std::vector<ScriptedPad>> parsePadScript(const std::string& text, std::string& error) {
    using C = ScriptedPad::Control;
    static const std::pair<const char*, C> kNames[] = {{"a", C::A},
                                                       {"b", C::B},
                                                       {"x", C::X},
                                                       {"y", C::Y},
                                                       {"back", C::Back},
                                                       {"start", C::Start},
                                                       {"lb", C::LeftBumper},
                                                       {"rb", C::RightBumper},
                                                       {"ls", C::LeftStick},
                                                       {"rs", C::RightStick},
                                                       {"up", C::Up},
                                                       {"down", C::Down},
                                                       {"left", C::Left},
                                                       {"right", C::Right},
                                                       {"lx", C::LeftX},
                                                       {"ly", C::LeftY},
                                                       {"rx", C::RightX},
                                                       {"ry", C::RightY},
                                                       {"lt", C::LeftTrigger},
                                                       {"rt", C::RightTrigger}};
    // The key script's grammar, with the key names swapped for the pad's and an optional "=VALUE".
    std::vector<ScriptedPad> out;
    const bool ok = forEachScriptItem(text, "pad script", "CONTROL", error, [&](const ScriptItem& it) {
        std::string name = it.name;
        ScriptedPad p{C::A, 1, it.downFrame, it.upFrame};
        if (const size_t eq = name.find('='); eq != std::string::npos) {
            char* end = nullptr;
            const std::string number = name.substr(eq + 1);
            p.value = std::strtof(number.c_str(), &end);
            if (number.empty() || *end != '\0' || !(p.value >= -1 && p.value <= 1)) {
                error = "pad script: '" + it.text + "' needs a value from -1 to 1";
                return false;
            }
            name = name.substr(0, eq);
        }
        const auto* found =
            std::find_if(std::begin(kNames), std::end(kNames), [&](const auto& entry) { return name == entry.first; });
        if (found == std::end(kNames)) {
            error = "pad script: unknown control '" + name + "'";
            return false;
        }
        p.control = found->second;
        out.push_back(p);
        return true;
    });
    if (!ok) return std::nullopt;
    return out;
}

std::optional<DesktopOptions> takeDesktopOptions(std::vector<std::string>& args, std::string& error) {
    DesktopOptions o;
    std::vector<std::string> rest;
    ArgumentWalker walk(args);
    while (walk.next()) {
        const std::string& arg = walk.arg();
        auto value = [&](std::string& out) { return walk.value(out, error); };
        std::string v;
        if (arg == "--screenshot") {
            if (!value(v)) return std::nullopt;
            if (v.empty()) return error = "--screenshot needs a file name", std::nullopt;
            o.screenshot = v;
        } else if (arg == "--stats") {
            o.stats = true;
        } else if (arg == "--window") {
            if (!value(v)) return std::nullopt;
            const size_t x = v.find('x');
            if (x == std::string::npos || !parseInt(std::string_view(v).substr(0, x), o.width) ||
                !parseInt(std::string_view(v).substr(x + 1), o.height) || o.width < 64 || o.height < 64 ||
                o.width > 16384 || o.height > 16384) {
                return error = "--window expects WIDTHxHEIGHT, each 64 to 16384, got '" + v + "'", std::nullopt;
            }
        } else if (arg == "--fullscreen") {
            o.fullscreen = true;
        } else if (arg == "--no-vsync") {
            o.vsync = false;
        } else if (arg == "--fps") {
            if (!value(v)) return std::nullopt;
            if (!parseInt(v, o.frameCap) || o.frameCap < 0 || o.frameCap > 1000) {
                return error = "--fps expects 0 (no cap) to 1000, got '" + v + "'", std::nullopt;
            }
        } else if (arg == "--quality") {
            if (!value(v)) return std::nullopt;
            if (!parseInt(v, o.quality) || o.quality < 0 || o.quality > 2) {
                return error = "--quality expects 0, 1 or 2, got '" + v + "'", std::nullopt;
            }
            o.qualityGiven = true;
        } else if (arg == "--no-instancing") {
            o.instancing = false;
        } else if (arg == "--pad") {
            if (!value(v)) return std::nullopt;
            auto pad = parsePadScript(v, error);
            if (!pad) return std::nullopt;
            o.pad = std::move(*pad);
        } else if (arg == "--keys") {
            if (!value(v)) return std::nullopt;
            auto keys = parseKeyScript(v, error);
            if (!keys) return std::nullopt;
            o.keys = std::move(*keys);
        } else {
            // Shared switches stay for the common parser; --frames also tells the window when to close.
            if (arg == "--frames") o.framesGiven = true;
            if (arg == "--dt") o.fixedFrameTime = true;
            rest.push_back(arg);
            continue;
        }
        if (std::find(o.given.begin(), o.given.end(), arg) == o.given.end()) o.given.push_back(arg);
    }
    if (!o.screenshot.empty() && !o.framesGiven) {
        error = "--screenshot needs --frames N: the picture is of the last frame";
        return std::nullopt;
    }
    args = std::move(rest);
    return o;
}

std::string desktopUsage() {
    return "window (without --headless, when there is a display):\n"
           "  --screenshot FILE  write the last frame as a PNG (needs --frames)\n"
           "  --stats            print the average and worst frame time at the end\n"
           "  --window WxH       window size (default 1280x720); --fullscreen starts full screen (F11 toggles)\n"
           "  --fps N            frame cap (default 60; 0: none); --no-vsync\n"
           "  --quality Q        0 low (no shadows), 1 medium (shadows), 2 high (4x multisampling, farther and\n"
           "                     softer shadows, moving water, clouds); for this run only (default: the settings\n"
           "                     panel's choice)\n"
           "  --keys SCRIPT      scripted keys by frame, e.g. w:0-120,space:60-90,c:100\n"
           "  --pad SCRIPT       a scripted gamepad by frame, e.g. rt:0-300,lx=-0.5:100-140,a:20\n"
           "  --dt SECONDS       every frame advances the game by this much, however long it takes to draw\n"
           "  --no-instancing    one draw per object (to measure the instanced path)\n";
}

namespace {
bool envSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}
}  // namespace

bool displayAvailable() {
    if (envSet("SDL_VIDEODRIVER")) return true;  // the user chose a driver: let SDL try it
    return envSet("DISPLAY") || envSet("WAYLAND_DISPLAY");
}

void reportWindowSwitchesIgnored(const DesktopOptions& desktop) {
    if (!desktop.screenshot.empty()) engine::Log::warning("--screenshot needs the window: no picture is written");
    std::string unused;
    for (const std::string& given : desktop.given) {
        if (given != "--screenshot") unused += (unused.empty() ? "" : ", ") + given;
    }
    if (!unused.empty()) engine::Log::warning(unused + ": for the window only, ignored headless");
}

}  // namespace app::desktop
