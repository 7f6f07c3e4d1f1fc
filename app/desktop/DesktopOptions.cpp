/*
 * Turns the window's command-line switches into a DesktopOptions and leaves the remaining
 * arguments for the parser that runs next. takeDesktopOptions walks the arguments once and hands
 * the text of --keys and --pad to two script parsers, which cut it at commas into frame-numbered
 * entries. Failure travels the same way throughout: an empty optional comes back with the reason
 * in the caller's error string, and no partial result gets out. Two helpers serve runs without a
 * window, one checking the environment for a display and the other warning about switches that
 * will have no effect.
 */
#include "app/desktop/DesktopOptions.h"

#include "engine/base/Log.h"

#include <algorithm>
#include <cstdlib>

#include "app/CommandLine.h"

namespace app::desktop {

// One bad entry refuses the whole script, so a run never starts with half its keys. Empty text is
// not an error and gives an empty list.
std::optional<std::vector<ScriptedKey>> parseKeyScript(const std::string& text, std::string& error) {
    std::vector<ScriptedKey> out;
    size_t start = 0;
    while (start <= text.size()) {
        // find returns npos, the largest size_t, when no comma is left, so min turns it into the
        // end of the text. start then becomes size + 1, which ends the loop after the last entry.
        const size_t comma = std::min(text.find(',', start), text.size());
        const std::string item = text.substr(start, comma - start);
        start = comma + 1;
        // Stray commas are tolerated: "w:1,,c:5" gives two entries, and a trailing comma adds
        // nothing.
        if (item.empty()) {
            if (comma == text.size()) break;
            continue;
        }
        // A colon at position 0 means the key name is missing, so it is refused together with no
        // colon at all.
        const size_t colon = item.rfind(':');
        if (colon == std::string::npos || colon == 0) {
            error = "key script: '" + item + "' is not KEY:FRAME or KEY:FROM-TO";
            return std::nullopt;
        }
        const auto key = engine::keyCodeFromName(item.substr(0, colon));
        // KeyCode::None can come back as a successful lookup, but it is no key to press, so it is
        // refused like an unknown name.
        if (!key || *key == engine::KeyCode::None) {
            error = "key script: unknown key '" + item.substr(0, colon) + "'";
            return std::nullopt;
        }
        const std::string frames = item.substr(colon + 1);
        const size_t dash = frames.find('-');
        ScriptedKey k{*key, 0, 0};
        bool ok = false;
        if (dash == std::string::npos) {
            ok = parseInt(frames, k.downFrame);
            k.upFrame = k.downFrame + 1;  // a tap: down for one frame
        } else {
            // For "60-90" the dash is at 2, so "60" becomes downFrame and "90" upFrame. The views
            // point into frames, which outlives both calls.
            ok = parseInt(std::string_view(frames).substr(0, dash), k.downFrame) &&
                 parseInt(std::string_view(frames).substr(dash + 1), k.upFrame);
        }
        // The release has to come strictly after the press. DesktopFrontEnd::pushScriptedKeys
        // compares each frame for equality and lets the press win, so an entry such as "w:5-5"
        // would go down and never come up.
        if (!ok || k.downFrame < 0 || k.upFrame <= k.downFrame) {
            error = "key script: '" + item + "' needs frames FROM-TO with FROM < TO, both 0 or more";
            return std::nullopt;
        }
        out.push_back(k);
    }
    return out;
}

// Differs from parseKeyScript in the name part, which may carry a value: "lx=-0.5:100-140" splits
// at the colon into "lx=-0.5" and "100-140". The minus of the value is therefore never taken for
// the dash between the frames.
std::optional<std::vector<ScriptedPad>> parsePadScript(const std::string& text, std::string& error) {
    using C = ScriptedPad::Control;
    // Names are matched exactly, so "LT" is unknown while "lt" is found. A new control needs a row
    // here as well as an enumerator.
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
    // The key script's grammar, with the key names swapped for the pad's.
    std::vector<ScriptedPad> out;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = std::min(text.find(',', start), text.size());
        const std::string item = text.substr(start, comma - start);
        start = comma + 1;
        if (item.empty()) {
            if (comma == text.size()) break;
            continue;
        }
        const size_t colon = item.rfind(':');
        if (colon == std::string::npos || colon == 0) {
            error = "pad script: '" + item + "' is not CONTROL:FRAME or CONTROL:FROM-TO";
            return std::nullopt;
        }
        std::string name = item.substr(0, colon);
        // The value starts at 1, a full push, and keeps it when the entry has no "=". The control
        // A is only a placeholder until the name lookup below replaces it.
        ScriptedPad p{C::A, 1, 0, 0};
        if (const size_t eq = name.find('='); eq != std::string::npos) {
            char* end = nullptr;
            const std::string number = name.substr(eq + 1);
            p.value = std::strtof(number.c_str(), &end);
            // Three checks for three cases. An empty number leaves end on the terminator and would
            // otherwise pass as 0; a leftover character as in "0.5q" shows up at end; and the
            // negated range test also refuses NaN, which strtof can read and which fails every
            // comparison.
            if (number.empty() || *end != '\0' || !(p.value >= -1 && p.value <= 1)) {
                error = "pad script: '" + item + "' needs a value from -1 to 1";
                return std::nullopt;
            }
            // Cut only after the value has been read, so that the lookup sees "lx" rather than
            // "lx=-0.5".
            name = name.substr(0, eq);
        }
        bool known = false;
        for (const auto& [n, c] : kNames) {
            if (name == n) {
                p.control = c;
                known = true;
            }
        }
        if (!known) {
            error = "pad script: unknown control '" + name + "'";
            return std::nullopt;
        }
        // Frames follow the key script's rules: "a:20" is down at 20 and up at 21.
        const std::string frames = item.substr(colon + 1);
        const size_t dash = frames.find('-');
        bool ok = false;
        if (dash == std::string::npos) {
            ok = parseInt(frames, p.downFrame);
            p.upFrame = p.downFrame + 1;
        } else {
            ok = parseInt(std::string_view(frames).substr(0, dash), p.downFrame) &&
                 parseInt(std::string_view(frames).substr(dash + 1), p.upFrame);
        }
        if (!ok || p.downFrame < 0 || p.upFrame <= p.downFrame) {
            error = "pad script: '" + item + "' needs frames FROM-TO with FROM < TO, both 0 or more";
            return std::nullopt;
        }
        out.push_back(p);
    }
    return out;
}

// Works on a local DesktopOptions and a separate list of leftovers. A switch given twice takes the
// later value, since each match simply overwrites the field.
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
            // The comma operator sets the error first and then yields nullopt as the returned
            // value; the same form is used for the other range errors below.
            if (v.empty()) return error = "--screenshot needs a file name", std::nullopt;
            o.screenshot = v;
        } else if (arg == "--stats") {
            o.stats = true;
        } else if (arg == "--window") {
            if (!value(v)) return std::nullopt;
            const size_t x = v.find('x');
            // The test for a missing "x" must come first, because the two halves are cut at that
            // position. "800x600" gives 800 and 600. A failed parse may leave one field changed,
            // but o is then dropped with the return.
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
            // These bounds match the three rows of kQuality in DesktopFrontEnd.cpp; a further
            // level needs both changed.
            if (!parseInt(v, o.quality) || o.quality < 0 || o.quality > 2) {
                return error = "--quality expects 0, 1 or 2, got '" + v + "'", std::nullopt;
            }
            // Needed because the default quality is 1 as well: without the flag, an explicit
            // "--quality 1" could not be told from no switch, and run() would not know whether to
            // override the stored choice.
            o.qualityGiven = true;
        } else if (arg == "--no-instancing") {
            o.instancing = false;
        } else if (arg == "--pad") {
            if (!value(v)) return std::nullopt;
            // The script parser has already written its own message to error, so it is passed on
            // unchanged.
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
            // Only the fact that --dt was given is noted here; the frame length itself is taken
            // from RunOptions::frameTime in run().
            if (arg == "--dt") o.fixedFrameTime = true;
            rest.push_back(arg);
            continue;
        }
        // Reached only by the window's own switches, as the branch above continues past it. Each
        // name is kept once, in order of first appearance, so a repeated switch is not reported
        // twice.
        if (std::find(o.given.begin(), o.given.end(), arg) == o.given.end()) o.given.push_back(arg);
    }
    // Checked after the loop so that --frames may stand before or after --screenshot.
    if (!o.screenshot.empty() && !o.framesGiven) {
        error = "--screenshot needs --frames N: the picture is of the last frame";
        return std::nullopt;
    }
    // The caller's list is replaced only after every check has passed, with the leftovers in their
    // original order.
    args = std::move(rest);
    return o;
}

// The defaults quoted in this text repeat the member initialisers of DesktopOptions, such as
// 1280x720 and 60, and have to be changed along with them.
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
// A variable that is set but empty counts as unset.
bool envSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}
}  // namespace

// Reads environment variables and does not contact a display, so true is no promise that a window
// will open. When creating it throws, runDesktop logs a warning and returns nullopt.
bool displayAvailable() {
    if (envSet("SDL_VIDEODRIVER")) return true;  // the user chose a driver: let SDL try it
    return envSet("DISPLAY") || envSet("WAYLAND_DISPLAY");
}

// The screenshot gets a warning of its own because a file the user asked for will not appear; the
// other switches share a single line.
void reportWindowSwitchesIgnored(const DesktopOptions& desktop) {
    if (!desktop.screenshot.empty()) engine::Log::warning("--screenshot needs the window: no picture is written");
    std::string unused;
    for (const std::string& given : desktop.given) {
        // The separator is added only once something is in the list, so --stats and --fps read as
        // "--stats, --fps".
        if (given != "--screenshot") unused += (unused.empty() ? "" : ", ") + given;
    }
    if (!unused.empty()) engine::Log::warning(unused + ": for the window only, ignored headless");
}

}  // namespace app::desktop
