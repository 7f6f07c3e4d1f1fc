// The installed game: `cmake --install` into a temporary prefix lays out bin/ and share/stunts/, and the
// installed program plays a level from its own content. A Debian package made by scripts/package is
// unpacked and played the same way when there is one.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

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
    const auto fields = runCommand("dpkg-deb -f " + quoted(deb) + " Depends");
    EXPECT_NE(fields.output.find("libsdl2"), std::string::npos) << fields.output;
    e2e::TempDir data("deb-data");
    const auto run = playLevel(root.path() / "usr/bin/stunts", data.path());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("autopilot summary: completed level 1"), std::string::npos) << run.output;
}

}  // namespace
