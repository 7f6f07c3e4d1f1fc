#pragma once
// Tests of the records server: a real stunts-records process on loopback, on SQLite (a file in a scratch
// folder) or PostgreSQL (a database of its own in the throwaway cluster that tests/records/postgres-cluster
// starts), fed with the autopilot's recorded runs.

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/records/Database.h"
#include "replay/ReplayFile.h"

namespace records::test {

namespace fs = std::filesystem;
using nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

enum class Backend { Sqlite, Postgres };
std::string backendName(const ::testing::TestParamInfo<Backend>& info);

class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    [[nodiscard]] const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// A stunts-records process; killed (SIGKILL) when dropped unless stopped first.
class RecordsProcess {
public:
    RecordsProcess(std::vector<std::string> args, fs::path log);
    ~RecordsProcess();
    RecordsProcess(const RecordsProcess&) = delete;
    RecordsProcess& operator=(const RecordsProcess&) = delete;
    // Waits for the port file (servers only).
    [[nodiscard]] int waitForPort(const fs::path& portFile);
    void kill(int signal);
    int wait();  // the exit status
    [[nodiscard]] pid_t pid() const noexcept { return pid_; }
    [[nodiscard]] std::string log() const;

private:
    pid_t pid_ = -1;
    fs::path log_;
};

struct Player {
    std::string id, secret, name;
};
[[nodiscard]] Player newPlayer(const std::string& name);

// The autopilot's run of a level (recorded once, kept in the build tree for later test processes).
[[nodiscard]] const Bytes& recordedRun(int level, int vehicle);
[[nodiscard]] Bytes encode(const game::Replay& replay);
[[nodiscard]] game::Replay decode(const Bytes& bytes);
// The same run with `extraFrames` idle frames after it: other inputs, the same proof.
[[nodiscard]] Bytes variant(const Bytes& run, int extraFrames);

// One stunts-records with its own database, and a client for it.
class RecordsFixture : public ::testing::TestWithParam<Backend> {
protected:
    RecordsFixture();
    ~RecordsFixture() override;

    // Starts the server on this test's database with the switches given (after the database's own).
    void startServer(std::vector<std::string> extra = {});
    // A worker process (no HTTP) on the same database.
    std::unique_ptr<RecordsProcess> startWorker(std::vector<std::string> extra = {});
    [[nodiscard]] std::vector<std::string> databaseArgs() const;
    [[nodiscard]] std::unique_ptr<Database> openDatabase() const;

    httplib::Client& http() { return *client_; }
    httplib::Result registerPlayer(const Player& p);
    httplib::Result submit(const Player& p, const Bytes& replay);
    httplib::Result submitSigned(const Player& p, const Bytes& replay, const std::string& signature);
    // GET as JSON; fails the test on a status other than `status`.
    json getJson(const std::string& path, int status = 200);
    // Polls the run until a verifier has given its verdict.
    json waitForVerdict(std::int64_t run, std::chrono::seconds timeout = std::chrono::seconds(120));

    ScratchDir scratch_;
    std::string database_;  // a PostgreSQL URL, or the data folder
    std::unique_ptr<RecordsProcess> server_;
    std::unique_ptr<httplib::Client> client_;
    int serverStarts_ = 0;
    int port_ = 0;
};

}  // namespace records::test
