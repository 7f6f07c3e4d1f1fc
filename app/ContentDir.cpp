#include "app/ContentDir.h"

#include <system_error>

namespace app {

std::filesystem::path defaultContentDir(const std::filesystem::path& executable) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path exe = executable;
    if (exe.empty()) exe = fs::read_symlink("/proc/self/exe", ec);
    if (!exe.empty()) {
        // An installed game finds its content relative to itself, wherever the prefix is.
        const fs::path installed = exe.parent_path().parent_path() / "share" / "stunts" / "content";
        if (fs::is_regular_file(installed / "build.json", ec)) return installed;
    }
#ifdef STUNTS_CONTENT_DIR
    // A game run from its build tree reads the sources' content, so a regenerated file shows at once.
    return STUNTS_CONTENT_DIR;
#else
    return "content";
#endif
}

}  // namespace app
