// The game's own records client against a real stunts-records on loopback: the autopilot's new bests sent
// in the background, proven and ranked; runs made offline kept in the data folder and sent once the server
// is there, once only.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "RecordsFixture.h"

namespace records::test {
namespace {

struct GameRun {
    int exitCode = -1;
    std::string output;
};

// `stunts --headless ARGS` with the data folder given, its output and exit code.
GameRun runGame(const fs::path& dataDir, const std::string& args) {
    const std::string command = std::string(STUNTS_BIN) + " --headless --data-dir " + dataDir.string() + " --content " +
                                STUNTS_SOURCE_DIR + "/content " + args + " 2>&1";
    GameRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, n);
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file()) files.push_back(it->path());
    return files;
}

json playerFile(const fs::path& dataDir) {
    std::ifstream in(dataDir / "records" / "player.json");
    std::stringstream text;
    text << in.rdbuf();
    return json::parse(text.str(), nullptr, false);
}

// A loopback port that refuses connections: bound, never listening.
class DeadPort {
public:
    DeadPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof addr;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &length);
        port_ = ntohs(addr.sin_port);
    }
    ~DeadPort() { ::close(fd_); }
    DeadPort(const DeadPort&) = delete;
    DeadPort& operator=(const DeadPort&) = delete;
    [[nodiscard]] std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    int fd_ = -1;
    int port_ = 0;
};

class RecordsGameClient : public RecordsFixture {
protected:
    [[nodiscard]] std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    [[nodiscard]] fs::path outbox(const fs::path& dataDir) const { return dataDir / "records" / "outbox"; }

    // Polls the board until the player's run is proven and on it.
    json waitForEntry(int level, int vehicle, const std::string& playerId) {
        const std::string path =
            "/v1/boards/" + std::to_string(level) + "?vehicle=" + std::to_string(vehicle) + "&player=" + playerId;
        json board;
        for (int i = 0; i < 1200; ++i) {
            board = getJson(path);
            if (board["you"].is_object()) return board;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ADD_FAILURE() << "no proven run of " << playerId << " on " << path << ": " << board.dump();
        return board;
    }
    [[nodiscard]] std::int64_t runsStored() {
        std::int64_t n = 0;
        while (http().Get("/v1/runs/" + std::to_string(n + 1))->status == 200) ++n;
        return n;
    }
};

TEST_P(RecordsGameClient, TheAutopilotsNewBestsAreSentProvenAndRanked) {
    startServer({"--workers", "2"});
    const fs::path data = scratch_.path() / "game";
    // Level 0 first: finishing it unlocks level 1, so that run is saved too (a locked level's is a trial).
    // The first asks for a name the server refuses (too short): the player keeps the one made for it. The
    // second renames the player.
    const char* names[] = {"x", "'Ana Lyst'"};
    for (int level : {0, 1}) {
        SCOPED_TRACE(level);
        const GameRun run = runGame(data, "--level " + std::to_string(level) + " --vehicle 0 --autopilot --records " +
                                              url() + " --records-name " + names[level]);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(count(run.output, "is queued for the records server"), 1u) << run.output;
        EXPECT_EQ(count(run.output, " sent as run "), 1u) << run.output;
        EXPECT_TRUE(filesIn(outbox(data)).empty());
        const json player = playerFile(data);
        ASSERT_TRUE(player.is_object());
        EXPECT_EQ(run.output.find(player["secret"].get<std::string>()), std::string::npos) << "the secret is logged";
        EXPECT_EQ(count(run.output, "records: the name \"x\" is refused"), level == 0 ? 1u : 0u) << run.output;
        const json board = waitForEntry(level, 0, player["id"]);
        EXPECT_EQ(board["you"]["rank"], 1);
        EXPECT_EQ(board["entries"][0]["player"], level == 0 ? player["name"].get<std::string>() : "Ana Lyst");
        EXPECT_EQ(board["you"]["timeMs"], getJson("/v1/runs/" + std::to_string(level + 1))["timeMs"]);
    }
    struct stat st {};
    ASSERT_EQ(::stat((data / "records" / "player.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The same drive again is no new best: nothing is sent. A level still locked is a trial: nothing either.
    for (const char* args : {"--level 0 --vehicle 0 --autopilot", "--level 5 --vehicle 0 --autopilot"}) {
        SCOPED_TRACE(args);
        const GameRun again = runGame(data, std::string(args) + " --records " + url());
        ASSERT_EQ(again.exitCode, 0) << again.output;
        EXPECT_EQ(count(again.output, "queued for the records server"), 0u) << again.output;
    }
    EXPECT_EQ(runsStored(), 2);
    EXPECT_EQ(getJson("/v1/boards/0")["entries"][0]["player"], "Ana Lyst");  // a name is the player's, everywhere

    // A replay carries the recording's settings, the records server's address among them; proving it
    // talks to no server.
    const GameRun proof =
        runGame(":memory:", "--verify-replay " + (data / "replays" / "level0-vehicle0.replay").string());
    EXPECT_EQ(proof.exitCode, 0) << proof.output;
    EXPECT_EQ(proof.output.find("records:"), std::string::npos) << proof.output;
}

TEST_P(RecordsGameClient, RunsMadeOfflineWaitAndAreSentOnceWhenTheServerIsThere) {
    const fs::path data = scratch_.path() / "game";
    {
        DeadPort dead;
        const GameRun offline = runGame(data, "--level 0 --vehicle 0 --autopilot --records " + dead.url());
        ASSERT_EQ(offline.exitCode, 0) << offline.output;
        EXPECT_NE(offline.output.find("autopilot: finish reached"), std::string::npos);
        EXPECT_NE(offline.output.find("waiting for the next start"), std::string::npos) << offline.output;
    }
    const auto queued = filesIn(outbox(data));
    ASSERT_EQ(queued.size(), 1u);
    const std::string bytes = [&] {
        std::ifstream in(queued[0], std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();

    // The next start with the server there sends it (the address is the stored one now), once.
    startServer({"--workers", "1"});
    const std::string later = "--frames 30 --records " + url();
    const GameRun online = runGame(data, later);
    ASSERT_EQ(online.exitCode, 0) << online.output;
    EXPECT_EQ(count(online.output, " sent as run "), 1u) << online.output;
    EXPECT_TRUE(filesIn(outbox(data)).empty());
    const json player = playerFile(data);
    EXPECT_EQ(waitForEntry(0, 0, player["id"])["you"]["rank"], 1);

    // A start with nothing waiting sends nothing; a send whose answer was lost (the file back in the queue)
    // is answered as a duplicate and taken off the queue; a file the server can never take is kept aside.
    const GameRun idle = runGame(data, later);
    EXPECT_EQ(count(idle.output, "records: run "), 0u) << idle.output;
    {
        std::ofstream(outbox(data) / "run-0000000000001-1-0.replay", std::ios::binary) << bytes;
        std::ofstream(outbox(data) / "run-0000000000002-1-0.replay", std::ios::binary) << "not a replay";
    }
    const GameRun resent = runGame(data, later);
    EXPECT_EQ(count(resent.output, "is on the server already"), 1u) << resent.output;
    EXPECT_EQ(count(resent.output, "the server refused the run run-0000000000002-1-0.replay"), 1u) << resent.output;
    EXPECT_TRUE(filesIn(outbox(data)).empty());
    EXPECT_EQ(filesIn(data / "records" / "refused").size(), 1u);
    EXPECT_EQ(runsStored(), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, RecordsGameClient, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         backendName);

}  // namespace
}  // namespace records::test
