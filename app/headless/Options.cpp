/*
 * Turns the command line into a RunOptions and refuses combinations that do not go together.
 * Parsing has two stages: a loop reads the switches one by one and checks each value alone, then
 * the tests after it compare switches with each other, so their order on the command line does not
 * matter. A failure leaves a sentence in the error text and no options. Combinations that are
 * allowed but have no effect are not refused; a separate function warns about them.
 */
#include "app/headless/Options.h"

#include "app/CommandLine.h"
#include "app/ContentDir.h"
#include "engine/base/Log.h"

namespace app {

// Stops at the first bad argument. A repeated --frames or --scene simply replaces the earlier
// value, while a second replay or course is refused. --help only sets its flag, so a bad switch
// after it is still an error.
std::optional<RunOptions> parseOptions(const std::vector<std::string>& args, std::string& error) {
    RunOptions o;
    o.contentDir = defaultContentDir();
    // Needed because an empty dataDir has a meaning of its own, progress in memory, and so cannot
    // also stand for "not given".
    bool dataDirGiven = false;
    ArgumentWalker walk(args);
    while (walk.next()) {
        const std::string& arg = walk.arg();
        // Every switch but the flags takes the next argument as its value.
        auto value = [&](std::string& out) { return walk.value(out, error); };
        // Holds the raw text for switches whose value is converted or checked before it is stored;
        // it starts empty for each argument.
        std::string v;
        if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--scene") {
            if (!value(o.scene)) return std::nullopt;
            // The comma operator sets the error text first and then gives std::nullopt as the
            // result. The other refusals in this function use the same form.
            if (o.scene.empty()) return error = "--scene needs a scene name or file", std::nullopt;
        } else if (arg == "--frames") {
            if (!value(v)) return std::nullopt;
            // 0 is allowed and gives a run that opens its scene and steps nothing.
            if (!parseInt(v, o.frames) || o.frames < 0) {
                return error = "--frames expects a whole number of frames, 0 or more, got '" + v + "'", std::nullopt;
            }
        } else if (arg == "--dt") {
            if (!value(v)) return std::nullopt;
            // 0 is refused and 1 is accepted. Time limits elsewhere are divided by this value to
            // get a number of frames, so it must never be 0.
            if (!parseFloat(v, o.frameTime) || o.frameTime <= 0 || o.frameTime > 1) {
                return error = "--dt expects seconds between 0 and 1, got '" + v + "'", std::nullopt;
            }
        } else if (arg == "--data-dir") {
            if (!value(v)) return std::nullopt;
            if (v.empty()) return error = "--data-dir needs a folder, or :memory:", std::nullopt;
            // ":memory:" becomes the empty path, which startEngine reports as progress kept in
            // memory.
            o.dataDir = v == kMemoryDataDir ? std::filesystem::path() : std::filesystem::path(v);
            dataDirGiven = true;
        } else if (arg == "--content") {
            if (!value(v)) return std::nullopt;
            // Taken as it is: whether the folder exists is not checked here.
            o.contentDir = v;
        } else if (arg == "--server") {
            if (!value(o.serverUrl)) return std::nullopt;
            if (o.serverUrl.rfind("http://", 0) != 0 && o.serverUrl.rfind("https://", 0) != 0) {
                return error = "--server expects an http:// or https:// address, got '" + o.serverUrl + "'",
                       std::nullopt;
            }
        } else if (arg == "--records") {
            if (!value(o.recordsUrl)) return std::nullopt;
            // The same prefix test as for --server, with the same result: empty afterwards means
            // not given.
            if (o.recordsUrl.rfind("http://", 0) != 0 && o.recordsUrl.rfind("https://", 0) != 0) {
                return error = "--records expects an http:// or https:// address, got '" + o.recordsUrl + "'",
                       std::nullopt;
            }
        } else if (arg == "--records-name") {
            // The form of the name is not checked here. An empty name has the effect of no switch,
            // as startEngine stores only one that is not empty.
            if (!value(o.recordsName)) return std::nullopt;
        } else if (arg == "--play-through") {
            o.playThrough = true;
        } else if (arg == "--autopilot") {
            o.autopilot = true;
        } else if (arg == "--level" || arg == "--vehicle") {
            if (!value(v)) return std::nullopt;
            // One branch serves both switches through this reference.
            int& out = arg == "--level" ? o.level : o.vehicle;
            // Negative numbers are refused, so -1 in either field can only mean "not given", and
            // the tests below rely on that.
            if (!parseInt(v, out) || out < 0) {
                return error = arg + " expects an index, 0 or more, got '" + v + "'", std::nullopt;
            }
        } else if (arg == "--platform") {
            if (!value(v)) return std::nullopt;
            if (v == "desktop") {
                o.platform = engine::Platform::Desktop;
            } else if (v == "android") {
                o.platform = engine::Platform::Android;
            } else if (v == "iphone") {
                o.platform = engine::Platform::IPhone;
            } else {
                return error = "--platform expects desktop, android or iphone, got '" + v + "'", std::nullopt;
            }
        } else if (arg == "--replay" || arg == "--verify-replay" || arg == "--record") {
            if (!value(v)) return std::nullopt;
            if (v.empty()) return error = arg + " needs a file", std::nullopt;
            // --record shares only the check for an empty name. It does not count as a replay, so
            // it may stand beside --replay.
            if (arg == "--record") {
                o.record = v;
            } else {
                // Both switches fill the same field, so "--replay a --verify-replay b" is refused
                // instead of the second quietly replacing the first.
                if (!o.replay.empty()) return error = "one --replay or --verify-replay at a time", std::nullopt;
                o.replay = v;
                o.verifyReplay = arg == "--verify-replay";
            }
        } else if (arg == "--course" || arg == "--verify-course") {
            if (!value(v)) return std::nullopt;
            if (v.empty()) return error = arg + " needs a course file", std::nullopt;
            // As with replays, one field serves both switches, and a filled one shows that a
            // course was already named.
            if (!o.course.empty()) return error = "one --course or --verify-course at a time", std::nullopt;
            o.course = v;
            o.verifyCourse = arg == "--verify-course";
        } else {
            // A bare word ends up here as well: a scene file given without --scene is an unknown
            // argument.
            error = "unknown argument '" + arg + "'";
            return std::nullopt;
        }
    }
    // --vehicle is missing from this list on purpose of the rule below it: a course brings its own
    // level, but may be driven with a chosen vehicle.
    if (!o.course.empty() && (o.level >= 0 || o.playThrough || !o.replay.empty() || !o.scene.empty())) {
        return error = "a course is its own level, without --level, --scene, --replay or --play-through", std::nullopt;
    }
    // Proving a course needs no driver, so only plain --course asks for --autopilot.
    if (!o.course.empty() && !o.verifyCourse && !o.autopilot) {
        return error = "--course FILE is driven headless with --autopilot", std::nullopt;
    }
    // A course run without --vehicle gets vehicle 0, not the stored choice. With a level, the next
    // test asks for the vehicle instead.
    if (o.autopilot && !o.course.empty() && o.vehicle < 0) o.vehicle = 0;
    // Courses are left out because they have no level index: "--course F --autopilot" passes with
    // level still at -1.
    if (o.autopilot && o.course.empty() && (o.level < 0 || o.vehicle < 0)) {
        return error = "--autopilot needs --level N and --vehicle V", std::nullopt;
    }
    if (o.autopilot && !o.scene.empty()) {
        return error = "--autopilot opens the game's own scenes, not --scene", std::nullopt;
    }
    // The play-through picks its own levels and vehicles, so any of these switches would
    // contradict it. A course beside it was already refused above.
    if (o.playThrough && (o.autopilot || o.level >= 0 || o.vehicle >= 0 || !o.scene.empty())) {
        return error =
                   "--play-through plays the game from its launch scene, without --scene, --level, "
                   "--vehicle or --autopilot",
               std::nullopt;
    }
    // Recorded runs bring their level and vehicle with them. --dt and --frames are not tested, so
    // they are accepted beside a replay.
    if (!o.replay.empty() && (o.autopilot || o.playThrough || o.level >= 0 || o.vehicle >= 0 || !o.scene.empty())) {
        return error =
                   "a replay plays its own level and vehicle, without --scene, --level, --vehicle, "
                   "--autopilot or --play-through",
               std::nullopt;
    }
    // Saved progress by default, where the player's data lives.
    if (!dataDirGiven) o.dataDir = engine::Application::defaultPersistentDataPath();
    // Nothing above asks for --headless, even for switches that the usage text shows with it; the
    // flag is handed on as read.
    return o;
}

// Built anew on each call because it shows the default data folder of the moment. The defaults of
// 600 frames and 1/60 s are written out as text, so they must be changed together with the initial
// values in RunOptions.
std::string usage() {
    return "usage: stunts [--headless] [--scene NAME|FILE] [--frames N] [--dt SECONDS]\n"
           "              [--data-dir DIR] [--content DIR] [--platform desktop|android|iphone]\n"
           "              [--server URL] [--records URL] [--records-name NAME]\n"
           "       stunts --headless --level N --vehicle V --autopilot [--data-dir DIR]\n"
           "       stunts --headless --play-through [--data-dir DIR]\n"
           "       stunts [--headless] --replay FILE | --headless --verify-replay FILE\n"
           "       stunts --headless --course FILE --autopilot [--vehicle V] | --headless --verify-course FILE\n"
           "  --headless   run without a window at a fixed frame time\n"
           "  --scene      first scene: a name from the content or a scene file (default: build index 0)\n"
           "  --frames     frames to run headless (default 600)\n"
           "  --dt         frame time of a headless run (default 1/60 s)\n"
           "  --data-dir   where the saved progress is kept (default: $XDG_DATA_HOME/stunts, else\n"
           "               ~/.local/share/stunts; now " +
           engine::Application::defaultPersistentDataPath().string() +
           ");\n"
           "               :memory: keeps it in memory for this run only\n"
           "  --content    the content folder\n"
           "  --server     the maker's server (ad configuration, house ads, promotions), kept in the stored\n"
           "               settings for later runs; scripts/play gives its local stunts-server\n"
           "  --records    the records server (boards, ghosts of the records; each new best is sent there),\n"
           "               kept in the stored settings for later runs; scripts/play gives its local one\n"
           "  --records-name  the name the records' boards show for this player (2 to 20 letters, digits,\n"
           "               spaces and - _ .), kept in the stored settings; without it \"Driver\" and four digits\n"
           "  --platform   the device to play: a phone drives with the on-screen controls (default desktop)\n"
           "  --autopilot  store level N and vehicle V, play \"GamePlay\" and drive the level's route to the\n"
           "               end; exits 0 completed, 1 failed, 2 error\n"
           "  --level, --vehicle  start that level with that vehicle (the stored one without --vehicle); a level\n"
           "               that is still locked or a vehicle not bought is played for this run only, unsaved\n"
           "  --play-through  click through the menus into every level in turn and drive each with the\n"
           "               autopilot; exits as the autopilot does\n"
           "  --replay     play a recorded run again from its input (in the window, or headless)\n"
           "  --verify-replay  re-simulate a recorded run headless: exits 0 when it reaches the finish at the\n"
           "               recorded frame, time and pose, 1 when it does not, 2 for a file that cannot be used\n"
           "  --course     drive a course file (courses/NAME.course in the data folder) with the autopilot\n"
           "  --verify-course  exits 0 when the course file is sound and its author's replay proves it, 1 when\n"
           "               the replay does not (or there is none), 2 for a file that cannot be used\n"
           "  --record     write every run of this session that reaches the finish to FILE (a replay)\n";
}

// Returns silently when neither switch was given or when the autopilot or play-through is on.
// Otherwise one warning at most is logged, the --scene case first. The mode matters only for a
// level without a vehicle: "--level 3" alone warns in NoWindow but not in Headless, where
// runFrames starts the level with the stored vehicle.
void reportUnusedLevelSwitches(const RunOptions& options, RunMode mode) {
    if (options.autopilot || options.playThrough || (options.level < 0 && options.vehicle < 0)) return;
    if (!options.scene.empty()) {
        engine::Log::warning("--level and --vehicle start a level from the launch scene; ignored with --scene");
    } else if (options.level < 0) {
        engine::Log::warning("--vehicle is used with --level only; ignored");
    } else if (mode == RunMode::NoWindow && options.vehicle < 0) {
        // Without a window a level is shown driven by the autopilot, which needs its vehicle.
        engine::Log::warning("--level without --vehicle is ignored without a window: the game plays through its menus");
    }
}

}  // namespace app
