#include "app/headless/Options.h"

#include <charconv>
#include <cmath>

namespace app {
namespace {

bool parseInt(const std::string& text, int& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

bool parseFloat(const std::string& text, float& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

}  // namespace

std::optional<RunOptions> parseOptions(const std::vector<std::string>& args, std::string& error) {
    RunOptions o;
#ifdef STUNTS_CONTENT_DIR
    o.contentDir = STUNTS_CONTENT_DIR;
#else
    o.contentDir = "content";
#endif
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Every switch but the flags takes the next argument as its value.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--scene") {
            if (!value(o.scene)) return std::nullopt;
            if (o.scene.empty()) return error = "--scene needs a scene name or file", std::nullopt;
        } else if (arg == "--frames") {
            if (!value(v)) return std::nullopt;
            if (!parseInt(v, o.frames) || o.frames < 0) {
                return error = "--frames expects a whole number of frames, 0 or more, got '" + v + "'", std::nullopt;
            }
        } else if (arg == "--dt") {
            if (!value(v)) return std::nullopt;
            if (!parseFloat(v, o.frameTime) || o.frameTime <= 0 || o.frameTime > 1) {
                return error = "--dt expects seconds between 0 and 1, got '" + v + "'", std::nullopt;
            }
        } else if (arg == "--data-dir") {
            if (!value(v)) return std::nullopt;
            o.dataDir = v;
        } else if (arg == "--content") {
            if (!value(v)) return std::nullopt;
            o.contentDir = v;
        } else {
            error = "unknown argument '" + arg + "'";
            return std::nullopt;
        }
    }
    return o;
}

std::string usage() {
    return "usage: stunts [--headless] [--scene NAME|FILE] [--frames N] [--dt SECONDS]\n"
           "              [--data-dir DIR] [--content DIR]\n"
           "  --headless   run without a window at a fixed frame time\n"
           "  --scene      first scene: a name from the content or a scene file (default: build index 0)\n"
           "  --frames     frames to run headless (default 600)\n"
           "  --dt         frame time of a headless run (default 1/60 s)\n"
           "  --data-dir   where stored settings are kept (default: in memory)\n"
           "  --content    the content folder\n";
}

}  // namespace app
