// The stunts-server program as scripts/play runs it: a free port written to a file, requests logged and
// counted, variants and faults switched over /control/, nothing outside its folder served, a clean stop.
#include <gtest/gtest.h>
#include <httplib.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "ServerFixture.h"

namespace game::test {
namespace {

// Runs the server binary as a child process for one test. The constructor forks it and waits for
// its port, and the destructor stops it, so a test that leaves early on a failed assertion does
// not leave the child running.
class ServerProgram {
public:
    explicit ServerProgram(const std::filesystem::path& dir) : portFile_(dir / "port"), logFile_(dir / "log") {
        pid_ = ::fork();
        if (pid_ == 0) {
            // Standard output is redirected before exec so the new program inherits it, and
            // output() can read it back from the file.
            std::freopen(logFile_.c_str(), "w", stdout);
            ::execl(STUNTS_SERVER_BIN, STUNTS_SERVER_BIN, "--port-file", portFile_.c_str(), "--root",
                    (std::string(STUNTS_SOURCE_DIR) + "/content/server").c_str(), static_cast<char*>(nullptr));
            // Reached only when exec fails. _Exit keeps the forked copy from carrying on into the
            // tests, and from running the parent's exit handlers or flushing its copied buffers a
            // second time.
            std::_Exit(127);
        }
        // Up to 500 tries with 10 ms between them, so about five seconds. A file that is missing
        // or still empty leaves port_ at 0, and port() still returns 0 if the wait runs out.
        for (int i = 0; i < 500 && port_ == 0; ++i) {
            std::ifstream(portFile_) >> port_;
            if (port_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~ServerProgram() { stop(); }
    int stop() {
        // A second call, such as the destructor's after an explicit stop, returns the stored
        // status. The check also keeps the -1 of a failed fork away from kill, where it would
        // address every process the caller may signal.
        if (pid_ <= 0) return status_;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        // A child ended by a signal gives -1, so 0 means that it handled SIGTERM and exited by
        // itself.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return status_;
    }
    [[nodiscard]] int port() const { return port_; }
    [[nodiscard]] std::string output() const { return engine::readFileBytes(logFile_).value_or(""); }

private:
    std::filesystem::path portFile_, logFile_;
    pid_t pid_ = -1;
    int port_ = 0;
    int status_ = -1;
};

TEST(ServerProgram, ServesLogsCountsSwitchesAndStops) {
    ScratchDir dir;
    ServerProgram server(dir.path());
    ASSERT_GT(server.port(), 0) << server.output();
    httplib::Client http("127.0.0.1", server.port());
    // The redirect must come back as the 302 itself for its Location to be checked.
    http.set_follow_location(false);

    auto config = http.Get("/ads/config.json?time=1766612345");
    ASSERT_TRUE(config);
    EXPECT_EQ(config->status, 200);
    EXPECT_NE(config->body.find("\"BundleId\": \"com.stunts.game\""), std::string::npos);
    auto descriptor = http.Get("/promo/descriptor.json");
    ASSERT_TRUE(descriptor);
    EXPECT_NE(descriptor->body.find("http://127.0.0.1:" + std::to_string(server.port()) + "/promo/icons/app0.png"),
              std::string::npos)
        << "the server writes its own address into the documents";
    auto icon = http.Get("/promo/icons/app0.png");
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->get_header_value("Content-Type"), "image/png");

    // Nothing outside its folder, nothing of a variant without the switch.
    for (const char* path :
         {"/../../etc/passwd", "/%2e%2e/etc/passwd", "/variants/own/promo/descriptor.json", "/nope.json"}) {
        auto r = http.Get(path);
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->status, 404) << path;
    }

    ASSERT_EQ(http.Get("/control/variant?name=own")->status, 200);
    EXPECT_NE(http.Get("/promo/descriptor.json")->body.find("\"Version\": 6"), std::string::npos);
    EXPECT_EQ(http.Get("/control/variant?name=..")->status, 404);
    ASSERT_EQ(http.Get("/control/variant?name=")->status, 200);

    // A fault applies to one path and a later one for the same path replaces it: 503 first, then
    // the redirect.
    ASSERT_EQ(http.Get("/control/fault?path=/ads/housead.json&kind=error&status=503")->status, 200);
    EXPECT_EQ(http.Get("/ads/housead.json")->status, 503);
    ASSERT_EQ(http.Get("/control/fault?path=/ads/housead.json&kind=redirect-scheme")->status, 200);
    auto redirect = http.Get("/ads/housead.json");
    EXPECT_EQ(redirect->status, 302);
    EXPECT_EQ(redirect->get_header_value("Location"), "file:///etc/passwd");
    EXPECT_EQ(http.Get("/control/fault?path=/x&kind=sideways")->status, 400);
    ASSERT_EQ(http.Get("/control/clear")->status, 200);
    EXPECT_EQ(http.Get("/ads/housead.json")->status, 200);

    const std::string counts = http.Get("/control/counts")->body;
    // The requests that met the 503, the 302 and the final 200 make three, so faulted answers are
    // counted as well.
    EXPECT_NE(counts.find("\"/ads/housead.json\": 3"), std::string::npos) << counts;
    // One request before the variant was switched on and one while it was active; both count under
    // the path that was asked for.
    EXPECT_NE(counts.find("\"/promo/descriptor.json\": 2"), std::string::npos) << counts;
    EXPECT_EQ(counts.find("/control"), std::string::npos) << "control requests are not counted";
    const std::string log = http.Get("/control/log")->body;
    EXPECT_NE(log.find("GET /ads/config.json?time=1766612345 200\n"), std::string::npos) << log;
    EXPECT_NE(log.find("GET /ads/housead.json 503 [error]\n"), std::string::npos) << log;

    // Stopping comes before reading the output, because stop() waits for the exit and the file
    // then holds everything the program wrote, its last line included.
    EXPECT_EQ(server.stop(), 0);
    const std::string out = server.output();
    EXPECT_NE(out.find("stunts-server: listening on http://127.0.0.1:" + std::to_string(server.port())),
              std::string::npos);
    EXPECT_NE(out.find("stunts-server: GET /ads/config.json?time=1766612345 200"), std::string::npos) << out;
    EXPECT_NE(out.find("stunts-server: stopping"), std::string::npos);
}

// Each command line has one bad option, for example a port above 65535, and must end the program
// with exit code 2 instead of starting a server.
TEST(ServerProgram, RefusesBadSwitches) {
    for (const char* args : {"--port 70000", "--fault /x=sideways", "--variant nosuch", "--frobnicate 1"}) {
        const std::string command = std::string(STUNTS_SERVER_BIN) + " " + args + " >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << args;
    }
}

}  // namespace
}  // namespace game::test
