/*
 * Runs the real stunts-records program for the tests and speaks to it over HTTP on loopback. Each
 * test gets a scratch folder and a database of its own, SQLite or PostgreSQL by the test's
 * parameter. startServer must come before any request, since it launches the process, waits for
 * the port it writes to a file and creates the client the request helpers use. Replays come from
 * the game's autopilot and are cached on disk, because driving a level is slow compared with
 * reading a file. On teardown the client and server go first, then the database.
 */
#include "RecordsFixture.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "app/records/Crypto.h"
#include "replay/Versions.h"

extern char** environ;

namespace records::test {
namespace {

std::string randomHex(size_t bytes) {
    // Seeded once per process from the system, so test processes running side by side get
    // different names and ids. The text is twice as long as the byte count: 8 bytes give 16
    // digits.
    static std::mt19937_64 random{std::random_device{}()};
    std::vector<std::uint8_t> b(bytes);
    for (auto& x : b) x = static_cast<std::uint8_t>(random());
    return toHex(b.data(), b.size());
}

pid_t spawn(const std::vector<std::string>& args, const fs::path& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // File actions run in the order they were added. Standard output must already be the log when
    // it is copied to standard error, or errors would go to the test's own output.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    // The list has to end in a null pointer. The other pointers borrow from args, which outlives
    // the call.
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + args[0]);
    return pid;
}

// The throwaway cluster's address; started here when the test runs outside ctest's fixture.
std::string postgresUrl() {
    const fs::path state = STUNTS_RECORDS_POSTGRES_STATE;
    // The url file is the sign that a cluster is up; if it exists, nothing is started.
    if (!fs::exists(state / "url")) {
        const std::string command =
            std::string(STUNTS_SOURCE_DIR) + "/tests/records/postgres-cluster start " + state.string() + " >/dev/null";
        if (std::system(command.c_str()) != 0) throw std::runtime_error("the PostgreSQL test cluster did not start");
    }
    std::ifstream in(state / "url");
    std::string url;
    std::getline(in, url);
    return url;
}

std::string freshPostgresDatabase() {
    const std::string admin = postgresUrl();
    const std::string name = "records_" + randomHex(8);
    auto db = Database::open(admin, 1);
    db->connection()->script("CREATE DATABASE " + name);
    // Keeps the address up to its last slash and swaps the database name, so one ending in
    // /postgres would end in /records_ and 16 hex digits.
    return admin.substr(0, admin.rfind('/') + 1) + name;
}

}  // namespace

std::string backendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
}

ScratchDir::ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "stunts-records-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the pattern must be a writable string and is the real
    // path only after this call.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("no scratch folder");
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    // With an error code the removal does not throw on a file it cannot delete, which matters in a
    // destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

RecordsProcess::RecordsProcess(std::vector<std::string> args, fs::path log) : log_(std::move(log)) {
    // The program's path goes in front because spawn uses the first argument both as the file to
    // run and as argv[0].
    args.insert(args.begin(), STUNTS_RECORDS_BIN);
    pid_ = spawn(args, log_);
}

// Ends a process that is still running when its owner goes, for example after a failed check.
// SIGKILL cannot be caught, so the wait does not depend on the process shutting down by itself.
RecordsProcess::~RecordsProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        wait();
    }
}

int RecordsProcess::waitForPort(const fs::path& portFile) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // Looks for an early exit without blocking, so a server that fails at start is reported
        // with its log at once, not after 60 seconds. The call has reaped the process, hence the
        // reset of pid_: the destructor must not signal an id the system may reuse.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("stunts-records ended at start:\n" + log());
        }
        std::ifstream in(portFile);
        int port = 0;
        if (in >> port && port > 0) return port;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    throw std::runtime_error("stunts-records wrote no port:\n" + log());
}

// Only sends the signal. The process stays on record until wait collects it.
void RecordsProcess::kill(int signal) {
    if (pid_ > 0) ::kill(pid_, signal);
}

// Returns the raw status from waitpid, not an exit code, or -1 if the process was collected
// before.
int RecordsProcess::wait() {
    if (pid_ <= 0) return -1;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
}

std::string RecordsProcess::log() const {
    std::ifstream in(log_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

Player newPlayer(const std::string& name) { return {randomHex(16), randomHex(32), name}; }

Bytes encode(const game::Replay& replay) { return game::encodeReplay(replay); }

game::Replay decode(const Bytes& bytes) {
    std::string error;
    auto r = game::decodeReplay(bytes.data(), bytes.size(), error);
    if (!r) throw std::runtime_error("not a replay: " + error);
    return std::move(*r);
}

// Kept in two layers: a map for this process and a file that later test runs reuse. The reference
// stays valid, since a std::map does not move its elements when others are added.
const Bytes& recordedRun(int level, int vehicle) {
    static std::map<std::pair<int, int>, Bytes> cache;
    auto& bytes = cache[{level, vehicle}];
    if (!bytes.empty()) return bytes;
    const fs::path dir = fs::path(STUNTS_RECORDS_POSTGRES_STATE).parent_path() / "records-test-runs";
    fs::create_directories(dir);
    const fs::path file = dir / ("level" + std::to_string(level) + "-vehicle" + std::to_string(vehicle) + ".replay");
    // A run recorded by an older build of the game, or on other content, is recorded again.
    const auto fresh = [&] {
        if (!fs::exists(file) || fs::last_write_time(file) < fs::last_write_time(STUNTS_BIN)) return false;
        std::string error;
        const auto replay = game::readReplayFile(file, error);
        const auto content = game::contentVersion(fs::path(STUNTS_SOURCE_DIR) / "content", level, vehicle, error);
        return replay && content && replay->contentVersion == *content;
    };
    if (!fresh()) {
        // Recorded under a name of this process's own and then renamed, so another test process
        // finds either the old file or the complete new one, not half a recording.
        const fs::path tmp = file.string() + "." + std::to_string(::getpid());
        const std::string command = std::string(STUNTS_BIN) + " --headless --data-dir :memory: --level " +
                                    std::to_string(level) + " --vehicle " + std::to_string(vehicle) +
                                    " --autopilot --record " + tmp.string() + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0 || !fs::exists(tmp))
            throw std::runtime_error("the autopilot did not finish level " + std::to_string(level));
        fs::rename(tmp, file);
    }
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return bytes;
}

// Appends frames with default inputs after the recorded ones. Each count gives a run with
// different inputs from the same drive, which saves driving again; a count of 0 adds nothing.
Bytes variant(const Bytes& run, int extraFrames) {
    game::Replay r = decode(run);
    for (int i = 0; i < extraFrames; ++i) r.frames.push_back({1.0f / 60.0f, {}});
    return encode(r);
}

RecordsFixture::RecordsFixture() {
    if (GetParam() == Backend::Postgres)
        database_ = freshPostgresDatabase();
    else
        database_ = (scratch_.path() / "data").string();
}

RecordsFixture::~RecordsFixture() {
    client_.reset();
    server_.reset();
    if (GetParam() == Backend::Postgres) {
        try {
            const std::string admin = postgresUrl();
            auto db = Database::open(admin, 1);
            // FORCE ends sessions still open on the database, which would otherwise block the
            // drop. Errors are swallowed because this is a destructor.
            db->connection()->script("DROP DATABASE IF EXISTS " + database_.substr(database_.rfind('/') + 1) +
                                     " WITH (FORCE)");
        } catch (const std::exception&) {
        }
    }
}

std::vector<std::string> RecordsFixture::databaseArgs() const {
    if (GetParam() == Backend::Postgres) return {"--database", database_};
    return {"--data-dir", database_};
}

std::unique_ptr<Database> RecordsFixture::openDatabase() const {
    return Database::open(GetParam() == Backend::Postgres ? database_ : database_ + "/records.sqlite3", 2);
}

void RecordsFixture::startServer(std::vector<std::string> extra) {
    // The number makes each start use a new file. After a restart, the old file would still hold
    // the former server's port and be taken for the new one.
    const fs::path portFile = scratch_.path() / ("port" + std::to_string(++serverStarts_));
    std::vector<std::string> args = databaseArgs();
    args.insert(args.end(),
                {"--port-file", portFile.string(), "--content", std::string(STUNTS_SOURCE_DIR) + "/content"});
    args.insert(args.end(), extra.begin(), extra.end());
    server_ = std::make_unique<RecordsProcess>(args, scratch_.path() / "server.log");
    port_ = server_->waitForPort(portFile);
    client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
    client_->set_read_timeout(std::chrono::seconds(30));
}

// Does not wait for the worker to be ready. The caller owns it, and letting go of the pointer
// kills it.
std::unique_ptr<RecordsProcess> RecordsFixture::startWorker(std::vector<std::string> extra) {
    std::vector<std::string> args{"--worker"};
    const auto db = databaseArgs();
    args.insert(args.end(), db.begin(), db.end());
    args.insert(args.end(), {"--content", std::string(STUNTS_SOURCE_DIR) + "/content"});
    args.insert(args.end(), extra.begin(), extra.end());
    static std::atomic<int> workers{0};
    return std::make_unique<RecordsProcess>(args, scratch_.path() / ("worker" + std::to_string(++workers) + ".log"));
}

httplib::Result RecordsFixture::registerPlayer(const Player& p) {
    // Bytes that are not UTF-8 go out as they are, for the server to refuse.
    const std::string body =
        json{{"id", p.id}, {"secret", p.secret}, {"name", p.name}}.dump(-1, ' ', false, json::error_handler_t::ignore);
    // The dump leaves out bytes that are not UTF-8, so a name with such a byte comes back shorter
    // and differs from the original. Then the body is put together by hand to keep the byte.
    const bool utf8 = json::parse(body, nullptr, false).value("name", "") == p.name;
    return http().Post(
        "/v1/players",
        utf8 ? body : "{\"id\":\"" + p.id + "\",\"secret\":\"" + p.secret + "\",\"name\":\"" + p.name + "\"}",
        "application/json");
}

// Takes the signature as given, so a test can send one that does not fit the replay; submit
// computes the right one.
httplib::Result RecordsFixture::submitSigned(const Player& p, const Bytes& replay, const std::string& signature) {
    httplib::Headers headers{{"X-Player-Id", p.id}, {"X-Signature", signature}};
    return http().Post("/v1/runs", headers, reinterpret_cast<const char*>(replay.data()), replay.size(),
                       "application/octet-stream");
}

httplib::Result RecordsFixture::submit(const Player& p, const Bytes& replay) {
    return submitSigned(p, replay, hmacSha256Hex(p.secret, replay.data(), replay.size()));
}

// No answer gives a null value and a body that is not JSON a discarded one. Neither is an object,
// which is what the polling loops test before reading the state.
json RecordsFixture::getJson(const std::string& path, int status) {
    auto res = http().Get(path);
    if (!res) {
        ADD_FAILURE() << "GET " << path << ": no answer";
        return json();
    }
    EXPECT_EQ(res->status, status) << "GET " << path << ": " << res->body;
    return json::parse(res->body, nullptr, false);
}

json RecordsFixture::waitForVerdict(std::int64_t run, std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    json status;
    while (std::chrono::steady_clock::now() < deadline) {
        status = getJson("/v1/runs/" + std::to_string(run));
        if (status.is_object() && status.value("state", "") != "queued") return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "run " << run << " got no verdict in time: " << status.dump() << "\n" << server_->log();
    return status;
}

}  // namespace records::test
