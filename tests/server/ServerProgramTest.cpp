// The stunts-server program as scripts/play runs it: a free port written to a file, requests logged and
// counted, variants and faults switched over /control/, nothing outside its folder served, a clean stop.
#include <gtest/gtest.h>
#include <httplib.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "RawClient.h"
#include "ServerFixture.h"

namespace game::test {
namespace {

// Runs the server as a child process for one test. The constructor forks, starts the program and
// waits for its port file; stop() ends and reaps it. The object owns the process, so a test that
// fails early still leaves no server behind.
class ServerProgram {
public:
    explicit ServerProgram(const std::filesystem::path& dir) : portFile_(dir / "port"), logFile_(dir / "log") {
        pid_ = ::fork();
        if (pid_ == 0) {
            // Done before the exec, which keeps open descriptors, so the server's own output lands
            // in the file that output() reads.
            std::freopen(logFile_.c_str(), "w", stdout);
            // What the server keeps, not what the address checker of a debug build holds back for it.
            const char* asan = std::getenv("ASAN_OPTIONS");
            // Options already set are kept and joined with a colon: "a=1" becomes
            // "a=1:quarantine_size_mb=8:...", while an unset or empty variable adds no leading
            // colon.
            const std::string options = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") +
                                        "quarantine_size_mb=8:thread_local_quarantine_size_kb=64";
            ::setenv("ASAN_OPTIONS", options.c_str(), 1);
            ::execl(STUNTS_SERVER_BIN, STUNTS_SERVER_BIN, "--port-file", portFile_.c_str(), "--root",
                    (std::string(STUNTS_SOURCE_DIR) + "/content/server").c_str(), static_cast<char*>(nullptr));
            // Reached only when execl fails. _Exit skips the exit handlers and stream buffers
            // copied from the test process, and stop() then returns 127.
            std::_Exit(127);
        }
        // Up to 500 tries 10 ms apart, about five seconds. The token is the second word in the
        // file, so once it is there the port has been read too. If the file never appears, port_
        // stays 0, which the tests assert against first.
        for (int i = 0; i < 500 && token_.empty(); ++i) {
            std::ifstream(portFile_) >> port_ >> token_;
            if (token_.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~ServerProgram() { stop(); }
    int stop() {
        // A second call, such as the destructor's after a test has stopped the server itself,
        // signals nothing and returns the status kept from the first.
        if (pid_ <= 0) return status_;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        // Once reaped, the process id may be given to another process, so it must not be signalled
        // again.
        pid_ = -1;
        // A server killed by a signal has no exit code and gives -1, so a result of 0 means it
        // handled SIGTERM and left normally.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return status_;
    }
    [[nodiscard]] int port() const { return port_; }
    [[nodiscard]] pid_t pid() const { return pid_; }
    // "/control/WHAT?token=...&" followed by the rest of the query.
    [[nodiscard]] std::string control(const std::string& what, const std::string& query = "") const {
        return "/control/" + what + "?token=" + token_ + (query.empty() ? "" : "&" + query);
    }
    [[nodiscard]] const std::string& token() const { return token_; }
    [[nodiscard]] const std::filesystem::path& portFile() const { return portFile_; }
    [[nodiscard]] std::string output() const { return engine::readFileBytes(logFile_).value_or(""); }

private:
    std::filesystem::path portFile_, logFile_;
    pid_t pid_ = -1;
    int port_ = 0;
    // Empty until the port file has been read, which is how the constructor knows when to stop
    // waiting.
    std::string token_;
    int status_ = -1;
};

// One server carries state through the whole test: the counts and log checked near the end are
// made up of the requests before them, so adding or removing a request changes the expected
// numbers.
TEST(ServerProgram, ServesLogsCountsSwitchesAndStops) {
    ScratchDir dir;
    ServerProgram server(dir.path());
    ASSERT_GT(server.port(), 0) << server.output();
    // The mask leaves just the nine permission bits, and they must be exactly 0600.
    EXPECT_EQ(std::filesystem::status(server.portFile()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
        << "the port file holds the control token";
    httplib::Client http("127.0.0.1", server.port());
    // Otherwise the client would act on the redirect fault below instead of showing its 302 and
    // Location.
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

    // Nothing of a variant without the switch.
    for (const char* path : {"/variants/own/promo/descriptor.json", "/nope.json"}) {
        auto r = http.Get(path);
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->status, 404) << path;
    }

    ASSERT_EQ(http.Get(server.control("variant", "name=own"))->status, 200);
    // The same address as before, now answered from the variant's folder.
    EXPECT_NE(http.Get("/promo/descriptor.json")->body.find("\"Version\": 6"), std::string::npos);
    // A variant name becomes part of a path, so one that climbs out of the variants folder has to
    // be refused.
    EXPECT_EQ(http.Get(server.control("variant", "name=.."))->status, 404);
    ASSERT_EQ(http.Get(server.control("variant", "name="))->status, 200);

    ASSERT_EQ(http.Get(server.control("fault", "path=/ads/housead.json&kind=error&status=503"))->status, 200);
    EXPECT_EQ(http.Get("/ads/housead.json")->status, 503);
    // A second fault on the same path takes the place of the first: the next reply is 302, no
    // longer 503.
    ASSERT_EQ(http.Get(server.control("fault", "path=/ads/housead.json&kind=redirect-scheme"))->status, 200);
    auto redirect = http.Get("/ads/housead.json");
    EXPECT_EQ(redirect->status, 302);
    EXPECT_EQ(redirect->get_header_value("Location"), "file:///etc/passwd");
    EXPECT_EQ(http.Get(server.control("fault", "path=/x&kind=sideways"))->status, 400);
    ASSERT_EQ(http.Get(server.control("clear"))->status, 200);
    EXPECT_EQ(http.Get("/ads/housead.json")->status, 200);

    const std::string counts = http.Get(server.control("counts"))->body;
    // Three requests: the 503, the 302 and the 200 after the clear. Faulted replies count, and
    // clearing faults does not reset the counts.
    EXPECT_NE(counts.find("\"/ads/housead.json\": 3"), std::string::npos) << counts;
    // One request before the variant was switched on and one after; both count under the path
    // asked for.
    EXPECT_NE(counts.find("\"/promo/descriptor.json\": 2"), std::string::npos) << counts;
    EXPECT_EQ(counts.find("/control"), std::string::npos) << "control requests are not counted";
    const std::string log = http.Get(server.control("log"))->body;
    EXPECT_NE(log.find("GET /ads/config.json?time=1766612345 200\n"), std::string::npos) << log;
    EXPECT_NE(log.find("GET /ads/housead.json 503 [error]\n"), std::string::npos) << log;

    // Stopped before the output is read, so that the file is complete and includes the stopping
    // line.
    EXPECT_EQ(server.stop(), 0);
    const std::string out = server.output();
    EXPECT_NE(out.find("stunts-server: listening on http://127.0.0.1:" + std::to_string(server.port())),
              std::string::npos);
    EXPECT_NE(out.find("stunts-server: control token " + server.token() + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("stunts-server: GET /ads/config.json?time=1766612345 200"), std::string::npos) << out;
    EXPECT_NE(out.find("stunts-server: stopping"), std::string::npos);
}

// Resident memory of a process, in bytes (0 when it cannot be read).
size_t residentBytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    size_t kb = 0;
    // Reads the first word of each line and drops the rest, using key as scratch space. A process
    // that has exited but is not yet reaped has no VmRSS line, so the result is 0.
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> kb;
            // The kernel reports kB: 20480 becomes 20971520 bytes.
            return kb * 1024;
        }
        std::getline(status, key);
    }
    return 0;
}

TEST(ServerProgram, TenThousandLongPathsAndAHugeFaultBodyKeepItSmall) {
    ScratchDir dir;
    ServerProgram server(dir.path());
    ASSERT_GT(server.port(), 0) << server.output();
    // 64 MB. The long paths add up to about 39 MB, so a server holding two full copies of them
    // would go over.
    constexpr size_t kLimit = 64u << 20;
    // Ten threads, a thousand pipelined requests each, a 4 KB path each.
    std::vector<std::thread> clients;
    std::atomic<int> answered{0};
    for (int c = 0; c < 10; ++c) {
        clients.emplace_back([&, c] {
            const int fd = connectLoopback(server.port());
            if (fd < 0) return;
            // Replies are drained while requests are still being sent. With one thread doing both
            // in turn, the socket buffers could fill in both directions and leave each side
            // waiting for the other.
            std::thread reader([&, fd] {
                const std::string replies = readAll(fd);
                // Counts status lines, which relies on no reply body containing this text.
                for (size_t at = replies.find("HTTP/1.1 "); at != std::string::npos;
                     at = replies.find("HTTP/1.1 ", at + 1)) {
                    ++answered;
                }
            });
            for (int i = 0; i < 1000; ++i) {
                // Thread and request number make each path different, as in "/3-41ppp...", so none
                // can share an entry with another.
                const std::string path = "/" + std::to_string(c) + "-" + std::to_string(i) + std::string(4096, 'p');
                // Only the last request asks to close; that ends the reader's readAll without
                // waiting for its timeout.
                sendAll(fd, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                                (i == 999 ? "Connection: close\r\n" : "") + "\r\n");
            }
            reader.join();
            ::close(fd);
        });
    }
    for (std::thread& t : clients) t.join();
    // Also catches a thread that could not connect, since it returns without a word.
    EXPECT_EQ(answered.load(), 10'000);
    const size_t afterPaths = residentBytes(server.pid());
    EXPECT_GT(afterPaths, 0u);
    EXPECT_LT(afterPaths, kLimit) << afterPaths / 1024 / 1024 << " MB";

    // A fault body of a gigabyte, taken in part and dropped: made as it goes, never held.
    const std::string fault = server.control("fault", "path=/ads/config.json&kind=oversized&bytes=1073741824");
    ASSERT_EQ(statusOf(exchange(server.port(), get(fault))), 200);
    const int fd = connectLoopback(server.port());
    ASSERT_GE(fd, 0);
    sendAll(fd, get("/ads/config.json"));
    // readAll checks its limit between reads of up to 16 KB, so it may return slightly more than 8
    // MB. The connection stays open until memory has been measured, with most of the body still
    // unsent.
    EXPECT_GE(readAll(fd, 8u << 20).size(), 8u << 20);
    EXPECT_LT(residentBytes(server.pid()), kLimit);
    ::close(fd);
}

TEST(ServerProgram, RefusesBadSwitches) {
    for (const char* args : {"--port 70000", "--fault /x=sideways", "--variant nosuch", "--frobnicate 1"}) {
        const std::string command = std::string(STUNTS_SERVER_BIN) + " " + args + " >/dev/null 2>&1";
        // The shell passes on the program's exit code. system() waits for the program to end, so
        // each bad switch must make it quit rather than start serving.
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << args;
    }
}

}  // namespace
}  // namespace game::test
