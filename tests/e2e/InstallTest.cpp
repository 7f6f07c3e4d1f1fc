// The installed game: `cmake --install` into a temporary prefix lays out bin/ and share/stunts/, and the
// installed program plays a level from its own content. A Debian package made by scripts/package is
// unpacked and played the same way when there is one.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "E2eSupport.h"

namespace {

namespace fs = std::filesystem;

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

e2e::GameRun runCommand(const std::string& command) {
    e2e::GameRun run;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Level 1 with the autopilot, headless, from `bin` (no display, so it never opens a window).
e2e::GameRun playLevel(const fs::path& bin, const fs::path& dataDir) {
    return runCommand("env -u DISPLAY -u WAYLAND_DISPLAY " + quoted(bin) + " --headless --level 1 --vehicle 0 " +
                      "--autopilot --data-dir " + quoted(dataDir));
}

TEST(Install, InstalledGamePlaysFromItsOwnContent) {
    e2e::TempDir prefix("install");
    const auto install =
        runCommand("cmake --install " + quoted(STUNTS_BUILD_DIR) + " --prefix " + quoted(prefix.path()));
    ASSERT_EQ(install.exitCode, 0) << install.output;
    const fs::path share = prefix.path() / "share";
    EXPECT_TRUE(fs::is_regular_file(prefix.path() / "bin" / "stunts"));
    EXPECT_TRUE(fs::is_regular_file(share / "stunts/content/build.json"));
    EXPECT_TRUE(fs::is_regular_file(share / "stunts/content/scenes/GamePlay.json"));
    EXPECT_TRUE(fs::is_regular_file(share / "applications/stunts.desktop"));
    EXPECT_TRUE(fs::is_regular_file(share / "icons/hicolor/256x256/apps/stunts.png"));

    e2e::TempDir data("install-data");
    const auto run = playLevel(prefix.path() / "bin" / "stunts", data.path());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("autopilot summary: completed level 1"), std::string::npos) << run.output;

    // The content it played is the installed copy, not the source tree's: without the level's template
    // the same run cannot start the level.
    fs::remove(share / "stunts/content/templates/Level1.json");
    const auto broken = playLevel(prefix.path() / "bin" / "stunts", data.path());
    EXPECT_NE(broken.exitCode, 0) << broken.output;
    EXPECT_NE(broken.output.find("Level1"), std::string::npos) << broken.output;
}

// The packages a Depends field always brings: its clauses without alternatives, versions left out ("a | b"
// may be met by a alone, so b is not among them).
std::set<std::string> alwaysInstalled(const std::string& field) {
    std::set<std::string> names;
    size_t from = 0;
    while (from <= field.size()) {
        size_t to = field.find(',', from);
        if (to == std::string::npos) to = field.size();
        const std::string clause = field.substr(from, to - from);
        from = to + 1;
        if (clause.find('|') != std::string::npos) continue;
        std::string name;
        for (const char c : clause.substr(0, clause.find('('))) {
            if (!std::isspace(static_cast<unsigned char>(c))) name += c;
        }
        if (!name.empty()) names.insert(name);
    }
    return names;
}

// What a clean Debian 12 needs besides the base system (scripts/check-package-clean installs the package
// there): the libraries the programs link, and what they open only at run time, which dpkg-shlibdeps
// cannot see.
const struct {
    const char* package;
    const char* why;
} kNeededPackages[] = {
    {"libsdl2-2.0-0", "the window (linked)"},
    {"libgl1", "libGL.so.1, opened by SDL for the window"},
    {"libgl1-mesa-dri", "Mesa's drivers, the software renderer without a GPU"},
    {"libcurl4", "libcurl.so.4, opened for the maker's server"},
    {"libasound2", "libasound.so.2, opened to quiet ALSA"},
    {"fonts-dejavu-core", "the labels' font"},
};

// The package from scripts/package (build/package/stunts_*.deb), unpacked into a folder and played.
TEST(Install, DebianPackageUnpacksAndPlays) {
    fs::path deb;
    const fs::path folder = fs::path(STUNTS_SOURCE_DIR) / "build" / "package";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (entry.path().extension() == ".deb") deb = entry.path();
    }
    if (deb.empty()) GTEST_SKIP() << "no package: scripts/package builds it";
    e2e::TempDir root("deb");
    const auto unpack = runCommand("dpkg-deb -x " + quoted(deb) + " " + quoted(root.path()));
    ASSERT_EQ(unpack.exitCode, 0) << unpack.output;
    EXPECT_TRUE(fs::is_regular_file(root.path() / "usr/share/applications/stunts.desktop"));
    EXPECT_TRUE(fs::is_regular_file(root.path() / "usr/share/icons/hicolor/256x256/apps/stunts.png"));
    const auto fields = runCommand("dpkg-deb -f " + quoted(deb) + " Depends");
    ASSERT_EQ(fields.exitCode, 0) << fields.output;
    const auto depends = alwaysInstalled(fields.output);
    for (const auto& needed : kNeededPackages) {
        EXPECT_TRUE(depends.count(needed.package))
            << needed.package << " (" << needed.why << ") not always installed: " << fields.output;
    }
    e2e::TempDir data("deb-data");
    const auto run = playLevel(root.path() / "usr/bin/stunts", data.path());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("autopilot summary: completed level 1"), std::string::npos) << run.output;

    // The packaged server serves the packaged content: started, waited for until it listens, stopped.
    const fs::path portFile = data.path() / "port";
    const auto server = runCommand(quoted(root.path() / "usr/bin/stunts-server") + " --port-file " + quoted(portFile) +
                                   " & pid=$!; " + "while [ ! -s " + quoted(portFile) +
                                   " ] && kill -0 $pid 2>/dev/null; do sleep 0.05; done; " + "kill $pid; wait $pid");
    EXPECT_NE(server.output.find("serving " + (root.path() / "usr/share/stunts/content/server").string()),
              std::string::npos)
        << server.output;
    EXPECT_NE(server.output.find("listening on http://127.0.0.1:"), std::string::npos) << server.output;
}

TEST(Install, DependsFieldAlwaysInstallsOnlyClausesWithoutAlternatives) {
    const struct {
        const char* field;
        std::set<std::string> names;
    } cases[] = {
        {"libc6 (>= 2.35), zlib1g (>= 1:1.1.4)", {"libc6", "zlib1g"}},
        {"fonts-dejavu-core, libgl1-mesa-dri | libgl1", {"fonts-dejavu-core"}},
        {"fonts-dejavu-core,libcurl4 (>= 7.66.0)\n", {"fonts-dejavu-core", "libcurl4"}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(alwaysInstalled(c.field), c.names) << c.field;
}

}  // namespace
