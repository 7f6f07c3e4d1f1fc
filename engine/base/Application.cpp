/*
 * Decides which addresses may leave the game, hands the accepted ones to a replaceable opener, and
 * works out the default folder for saved data. openURL() checks an address first, then logs,
 * records and opens it, so a refused one never reaches the list or the opener. The default opener
 * starts a separate program and does not wait for it, so the caller learns only that the address
 * was accepted.
 */
#include "engine/base/Application.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "engine/base/Log.h"

extern char** environ;

namespace engine {
namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return a == (b >= 'A' && b <= 'Z' ? char(b - 'A' + 'a') : b);
           });
}

bool isControlOrSpace(char c) {
    // Where char is signed, UTF-8 bytes are negative and would pass as control characters without
    // this cast.
    auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7f;
}

// Control characters would garble the log line; show them as '?'.
std::string printable(std::string_view url) {
    std::string s(url.substr(0, 200));
    std::replace_if(
        s.begin(), s.end(), [](char c) { return c != ' ' && isControlOrSpace(c); }, '?');
    return s;
}

// A variable that is set but empty counts as missing.
bool hasEnv(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

}  // namespace

Application::Application() : dataPath_(defaultPersistentDataPath()), opener_(&Application::desktopOpener) {}

bool Application::isOpenableUrl(std::string_view url) {
    for (std::string_view scheme : {"http://", "https://", "market://"}) {
        if (!startsWithNoCase(url, scheme)) continue;
        std::string_view rest = url.substr(scheme.size());
        return !rest.empty() && std::none_of(rest.begin(), rest.end(), isControlOrSpace);
    }
    return false;
}

bool Application::openURL(std::string_view url) {
    if (!isOpenableUrl(url)) {
        Log::warning("refused to open url: " + printable(url));
        return false;
    }
    // A view need not end in a null, and the opener takes a string, so the address is copied.
    std::string address(url);
    Log::info("open url: " + address);
    openedUrls_.push_back(address);
    if (opener_) opener_(address);
    return true;
}

void Application::desktopOpener(const std::string& url) {
    // With no display there is nothing to show a page on, so this returns quietly.
    if (!hasEnv("DISPLAY") && !hasEnv("WAYLAND_DISPLAY")) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The opener's chatter must not mix into the game's output.
    for (int fd : {0, 1, 2}) {
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    }
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    // posix_spawnp searches PATH and returns its error code directly. The file actions are
    // released before that code is tested, so both outcomes free them.
    int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        Log::warning("could not start xdg-open");
        return;
    }
    // Reap it off the main thread so it never lingers as a zombie.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
}

std::filesystem::path Application::defaultPersistentDataPath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is invalid by the XDG rules and is ignored.
    if (xdg && xdg[0] == '/') return std::filesystem::path(xdg) / "stunts";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::filesystem::path(home) / ".local/share/stunts";
    std::error_code ec;
    // The error_code form does not throw; if the current folder can't be read, the path is empty
    // and the result is the relative "stunts-data".
    return std::filesystem::current_path(ec) / "stunts-data";
}

}  // namespace engine
