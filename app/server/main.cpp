// stunts-server: the maker's server on loopback, serving content/server/ (see docs/server.md).
//
//   stunts-server [--root DIR] [--port N] [--port-file FILE] [--variant NAME] [--fault PATH=KIND[:MS]]...
//
// It prints "stunts-server: listening on http://127.0.0.1:PORT" and "stunts-server: control token TOKEN"
// once it serves, then one line a request, and runs until SIGINT or SIGTERM. The port file holds the port
// on its first line and the token on its second, readable by its owner only.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/ContentDir.h"
#include "app/server/MakerServer.h"

namespace {

// The result is the exit code: without a reason this is a request for help, on stdout with 0; with
// one it is an error, on stderr with 2.
int usage(const char* why) {
    if (why) std::fprintf(stderr, "stunts-server: %s\n", why);
    std::fputs(
        "usage: stunts-server [--root DIR] [--port N] [--port-file FILE] [--variant NAME]\n"
        "                     [--fault PATH=KIND[:MS]]...\n"
        "  serves DIR (default: the game's content/server) on 127.0.0.1; port 0 or none picks one\n",
        why ? stderr : stdout);
    return why ? 2 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    fs::path root;
    int port = 0;
    std::string portFile, variant;
    std::vector<std::pair<std::string, app::server::Fault>> faults;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--help" || a == "-h") return usage(nullptr);
        if (!hasValue) return usage(("missing value for " + a).c_str());
        const std::string value = args[++i];
        if (a == "--root") {
            root = value;
        } else if (a == "--port") {
            char* end = nullptr;
            const long n = std::strtol(value.c_str(), &end, 10);
            if (*end != '\0' || n < 0 || n > 65535) return usage("--port takes 0 to 65535");
            port = static_cast<int>(n);
        } else if (a == "--port-file") {
            portFile = value;
        } else if (a == "--variant") {
            variant = value;
        } else if (a == "--fault") {
            const auto eq = value.find('=');
            if (eq == std::string::npos) return usage("--fault takes PATH=KIND[:MS]");
            std::string kind = value.substr(eq + 1);
            app::server::Fault f;
            if (const auto colon = kind.find(':'); colon != std::string::npos) {
                char* end = nullptr;
                const long ms = std::strtol(kind.c_str() + colon + 1, &end, 10);
                if (*end != '\0' || end == kind.c_str() + colon + 1 || ms < 0 || ms > app::server::kMaxFaultMs) {
                    return usage("--fault takes PATH=KIND[:MS] with MS from 0 to 600000");
                }
                f.ms = static_cast<int>(ms);
                kind.resize(colon);
            }
            const auto k = app::server::faultKindNamed(kind);
            if (!k) return usage(("unknown fault kind " + kind).c_str());
            f.kind = *k;
            faults.emplace_back(value.substr(0, eq), f);
        } else {
            return usage(("unknown switch " + a).c_str());
        }
    }
    if (root.empty()) root = app::defaultContentDir() / "server";
    std::error_code ec;
    if (!fs::is_directory(root, ec)) return usage(("no folder " + root.string()).c_str());

    // Signals are taken by sigwait below, not by a handler, so the serving threads never see them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    app::server::MakerServer server(root);
    server.setEcho(true);
    if (!variant.empty() && !server.setVariant(variant)) return usage(("no variant " + variant).c_str());
    for (const auto& [path, fault] : faults) server.setFault(path, fault);
    if (!server.start(port)) {
        std::fprintf(stderr, "stunts-server: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    if (!portFile.empty()) {
        // Written whole under another name and renamed, so a reader never sees half a number.
        // It holds the control token: its owner's alone, from the first byte.
        const std::string tmp = portFile + ".tmp";
        const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const std::string text = std::to_string(server.port()) + "\n" + server.controlToken() + "\n";
        const bool written = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        if (fd >= 0) ::close(fd);
        if (written)
            fs::rename(tmp, portFile, ec);
        else
            ec = std::error_code(errno, std::generic_category());
        if (ec) std::fprintf(stderr, "stunts-server: cannot write %s: %s\n", portFile.c_str(), ec.message().c_str());
    }
    std::printf("stunts-server: serving %s\nstunts-server: listening on %s\nstunts-server: control token %s\n",
                root.string().c_str(), server.url().c_str(), server.controlToken().c_str());
    std::fflush(stdout);
    int received = 0;
    sigwait(&signals, &received);
    std::printf("stunts-server: stopping\n");
    server.stop();
    return 0;
}
