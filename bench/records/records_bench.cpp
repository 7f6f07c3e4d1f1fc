// The records server's figures (docs/performance.md, "Records"): verification per worker, the queue drained
// by 1, 2 and 4 workers, board queries with 100 000 runs stored, and 500 concurrent clients, on SQLite and on
// PostgreSQL. A program of its own (not Google Benchmark): each figure is a whole server at work.
//
//   stunts_records_bench --stunts BIN --records BIN --content DIR --work DIR [--postgres URL]
//
// Every loop is bounded in count and time; only loopback is used.
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/records/Crypto.h"
#include "app/records/Database.h"
#include "app/records/Migrations.h"
#include "app/records/RecordsStore.h"
#include "app/records/RunChecks.h"
#include "app/records/Verifier.h"
#include "replay/ReplayFile.h"

// Runs up to three timed sections against the verifier, the store and the server program, and
// prints a line or table row per figure to stdout. Control starts in main, which first has the
// game program record one autopilot run per level into the work directory; the verification
// section reads those files by name, and the queue section gets their bytes. The queue and board
// sections build a new database for each measurement, so no rows carry over from one backend or
// worker count to the next. Timings are gathered as plain vectors of samples and reduced by one
// shared percentile function.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

struct Args {
    // The work directory holds the recordings, the SQLite databases, the scratch files, the
    // server's log and its port file.
    fs::path stunts, records, content, work;
    // A full database URL, or empty to leave PostgreSQL out. Its user must be allowed to drop and
    // create databases.
    std::string postgres;
};

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Takes the samples by value, so sorting leaves the caller's vector in its measured order.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    // The index is p times the count, rounded down and held to the last element. Seven samples
    // give index 3 for 0.5, the true median; 1.0 gives 7, which is held to 6, the maximum. No
    // interpolation is done between neighbours.
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

// A file that cannot be opened gives an empty vector, not an error.
Bytes readFile(const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The file name, levelN.replay, is also built by hand in verificationPerWorker, so the two must
// change together.
Bytes record(const Args& a, int level) {
    const fs::path file = a.work / ("level" + std::to_string(level) + ".replay");
    // A recording left in the work directory by an earlier start is used again. Delete it, or
    // choose another directory, to measure runs of a newly built game or changed content.
    if (!fs::exists(file)) {
        const std::string command = a.stunts.string() + " --headless --data-dir :memory: --level " +
                                    std::to_string(level) + " --vehicle 0 --autopilot --record " + file.string() +
                                    " >/dev/null 2>&1";
        // Any non-zero exit status ends the benchmark through this exception, as main does not
        // catch it.
        if (std::system(command.c_str()) != 0) throw std::runtime_error("no run of level " + std::to_string(level));
    }
    return readFile(file);
}

game::Replay decode(const Bytes& b) {
    std::string error;
    auto r = game::decodeReplay(b.data(), b.size(), error);
    if (!r) throw std::runtime_error(error);
    return *r;
}

// Makes a distinct run out of a recorded one by adding `extra` frames of 1/60 s with default input
// at the end. The stored result is not touched, so the finish time stays that of the original.
Bytes variant(const Bytes& run, int extra) {
    game::Replay r = decode(run);
    for (int i = 0; i < extra; ++i) r.frames.push_back({1.0f / 60.0f, {}});
    return game::encodeReplay(r);
}

// Returns what Database::open takes for the backend: a file path for SQLite, a URL for PostgreSQL.
// Whatever was stored under `name` is deleted first.
std::string freshDatabase(const Args& a, const std::string& backend, const std::string& name) {
    if (backend == "SQLite") {
        const fs::path dir = a.work / name;
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The server is later given just this file's directory, so the file name has to be the one
        // the server opens there.
        return (dir / "records.sqlite3").string();
    }
    // Connects through the database named in the given URL, because PostgreSQL cannot drop the
    // database a session is connected to. FORCE ends sessions still open on the old one, which
    // would otherwise make the drop fail. The name goes unquoted into the SQL, where PostgreSQL
    // folds it to lower case, so callers must pass plain lower-case names to match the URL
    // returned below.
    auto admin = records::Database::open(a.postgres, 1);
    admin->connection()->script("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
    admin->connection()->script("CREATE DATABASE " + name);
    // Swaps everything after the last slash for the new name: a URL ending in /postgres becomes
    // one ending in /drain2. Parameters that followed the old name are dropped with it.
    return a.postgres.substr(0, a.postgres.rfind('/') + 1) + name;
}

// 1. One worker's child proving the autopilot's runs of several levels, again and again.
void verificationPerWorker(const Args& a, const std::vector<int>& levels) {
    std::printf("\n## Verification, one worker (its child process kept between runs)\n\n");
    std::printf("| level | game time | runs | wall per run, min / median / max | real time, median |\n");
    std::printf("|-------|-----------|------|----------------------------------|-------------------|\n");
    records::VerifierProcess verifier(a.records, a.content);
    // The child's start and first content read, apart.
    {
        // Needs at least one level, and its recording already in the work directory.
        const fs::path f = a.work / ("level" + std::to_string(levels[0]) + ".replay");
        const auto t0 = Clock::now();
        const auto v = verifier.verify(f, std::chrono::seconds(120));
        std::printf("(first run, child start included: %.0f ms, %s)\n\n", seconds(Clock::now() - t0) * 1000,
                    v.kind == records::Verdict::Kind::Proven ? "proven" : v.message.c_str());
    }
    double totalGame = 0, totalWall = 0;
    for (int level : levels) {
        const fs::path f = a.work / ("level" + std::to_string(level) + ".replay");
        // Game time comes from the recording's own result, in seconds, so it is the same for all
        // seven repeats.
        const double game = decode(readFile(f)).result.finishTime;
        std::vector<double> walls;
        for (int i = 0; i < 7; ++i) {
            const auto t0 = Clock::now();
            const auto v = verifier.verify(f, std::chrono::seconds(120));
            // The time is kept whatever the verdict; a run that is not proven is reported on a
            // line of its own.
            walls.push_back(seconds(Clock::now() - t0));
            if (v.kind != records::Verdict::Kind::Proven)
                std::printf("level %d not proven: %s\n", level, v.message.c_str());
        }
        const double median = percentile(walls, 0.5);
        // Game time is counted once per repeat, to match the wall times summed next. A 60 s run
        // proven seven times in 0.5 s each adds 420 s of game and 3.5 s of wall, which is 120x.
        totalGame += game * static_cast<double>(walls.size());
        for (double w : walls) totalWall += w;
        std::printf("| %5d | %7.1f s | %4zu | %6.1f / %6.1f / %6.1f ms   | %8.0fx         |\n", level, game,
                    walls.size(), percentile(walls, 0) * 1000, median * 1000, percentile(walls, 1.0) * 1000,
                    game / median);
    }
    std::printf("\nAll levels together: %.0fx real time (game time proven over wall time).\n", totalGame / totalWall);
}

void addPlayer(records::Database& db, const std::string& id) {
    db.connection()->query("INSERT INTO players (id, secret, name, address, created_ms) VALUES (?, ?, ?, ?, 0)",
                           {id, std::string(64, 'a'), "P" + id.substr(0, 8), std::string("127.0.0.1")});
}

// 2. A queue of runs drained by 1, 2 and 4 worker threads (each its own child).
void queueDrain(const Args& a, const std::string& backend, const std::vector<Bytes>& runs) {
    std::printf("\n## Queue drain, %s: %zu runs queued\n\n", backend.c_str(), runs.size() * 16);
    std::printf(
        "| workers | drained in | runs a second | speed-up |\n|---------|------------|---------------|----------|\n");
    // Drain time with one worker, the base of the speed-up column. The list below must therefore
    // start with 1: if that takes 40 s and four workers take 12.5 s, the last row shows 3.20x.
    double one = 0;
    for (int workers : {1, 2, 4}) {
        const std::string where = freshDatabase(a, backend, "drain" + std::to_string(workers));
        // Declared before the store and the pool, which are built on it, so it is destroyed after
        // them.
        auto db = records::Database::open(where, 8);
        records::migrate(*db);
        records::RecordsStore store(*db);
        addPlayer(*db, std::string(32, 'b'));
        size_t queued = 0;
        for (size_t r = 0; r < runs.size(); ++r) {
            // Sixteen copies of each recording make the queue long enough to share out: five
            // levels give 80 runs. The heading above repeats this 16.
            for (int k = 0; k < 16; ++k) {
                records::NewRun run;
                run.playerId = std::string(32, 'b');
                // Copies of one recording get 1 to 16 extra frames, so no two are alike.
                const Bytes bytes = variant(runs[r], k + 1);
                const game::Replay replay = decode(bytes);
                run.level = replay.level;
                run.program = replay.programVersion;
                run.content = replay.contentVersion;
                // Hashed from the lengthened replay, not the original, so the hash belongs to the
                // bytes submitted.
                run.inputsHash = records::inputsHash(replay);
                run.address = "127.0.0.1";
                run.timeMs = static_cast<std::int64_t>(replay.result.finishTime * 1000);
                run.replay = bytes;
                // Counts just the runs the store accepted into the queue, and the rate below is
                // worked out from that count.
                if (store.submit(run, {}, {}).outcome == records::Submitted::Outcome::Queued) ++queued;
            }
        }
        records::WorkerOptions o;
        o.threads = workers;
        o.name = "bench";
        o.program = a.records;
        o.contentDir = a.content;
        o.scratchDir = a.work / "scratch";
        o.idlePoll = std::chrono::milliseconds(20);
        o.echo = false;
        records::VerifierPool pool(*db, o);
        // The whole queue is in place before the clock starts, so submitting is not measured,
        // while whatever start() does to bring up the workers is.
        const auto t0 = Clock::now();
        pool.start();
        while (store.queueLength() > 0 && Clock::now() - t0 < std::chrono::minutes(10))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The queue is polled every 10 ms, so the figure can be late by about that much. Stopping
        // the pool comes after the reading and is not included.
        const double took = seconds(Clock::now() - t0);
        pool.stop();
        if (workers == 1) one = took;
        std::printf("| %7d | %8.2f s | %13.1f | %7.2fx |\n", workers, took, static_cast<double>(queued) / took,
                    one / took);
    }
}

// Starts the server as a child and waits for its port file. The caller owns the returned process
// and has to signal it and wait for it.
pid_t startServer(const Args& a, const std::vector<std::string>& dbArgs, const fs::path& portFile) {
    std::vector<std::string> args{a.records.string()};
    args.insert(args.end(), dbArgs.begin(), dbArgs.end());
    // No verification workers are asked for, so the board queries do not share the machine with
    // replays being proven.
    args.insert(args.end(), {"--workers", "0", "--content", a.content.string(), "--port-file", portFile.string()});
    std::vector<char*> argv;
    // These pointers lead into the strings of `args`, which must not change or go away before the
    // spawn. The null pushed after them marks the end of the list.
    for (auto& s : args) argv.push_back(s.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = (a.work / "server.log").string();
    // Order matters: standard output is opened on the log first, then standard error is made a
    // copy of it. The other way round, errors would go to the benchmark's own output.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    // A port file from an earlier server would end the wait below at once and give the caller an
    // old port.
    fs::remove(portFile);
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) throw std::runtime_error("spawn");
    posix_spawn_file_actions_destroy(&actions);
    // Waits at most 3000 times 10 ms, about 30 s, and then returns the process id whether or not
    // the file has appeared.
    for (int i = 0; i < 3000 && !fs::exists(portFile); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return pid;
}

// 3 and 4. Boards over 100 000 stored runs: one client after another, then 500 at once.
void boards(const Args& a, const std::string& backend) {
    constexpr int kRuns = 100000, kPlayers = 10000, kLevels = 20, kVehicles = 13;
    const std::string where = freshDatabase(a, backend, "boards");
    auto db = records::Database::open(where, 4);
    records::migrate(*db);
    // A fixed seed, so each backend and each start gets the same runs.
    std::mt19937 random(7);
    std::vector<std::string> players;
    const auto t0 = Clock::now();
    // One transaction for the whole fill: committing well over 100 000 inserts one by one would
    // take far longer on either backend.
    db->transaction([&](records::Connection& c) {
        for (int p = 0; p < kPlayers; ++p) {
            // 32 hexadecimal digits and the closing null. Counting from p + 1 makes the ids unique
            // and keeps the all-zero id out.
            char id[33];
            std::snprintf(id, sizeof id, "%032x", p + 1);
            players.push_back(id);
            c.query("INSERT INTO players (id, secret, name, address, created_ms) VALUES (?, ?, ?, ?, 0)",
                    {std::string(id), std::string(64, 'a'), "Player " + std::to_string(p), std::string("127.0.0.1")});
        }
        // The rows go in as already proven, past the verifier, so the best times have to be worked
        // out here. The value is (run id, time in ms).
        std::map<std::tuple<int, int, int>, std::pair<std::int64_t, std::int64_t>> bests;  // (level, vehicle, player)
        for (std::int64_t r = 1; r <= kRuns; ++r) {
            const int level = static_cast<int>(random() % kLevels), vehicle = static_cast<int>(random() % kVehicles);
            const int player = static_cast<int>(random() % kPlayers);
            const std::int64_t ms = 20000 + static_cast<std::int64_t>(random() % 40000);
            const auto rows = c.query(
                "INSERT INTO runs (player_id, level, vehicle, mode, program, content, inputs_hash, time_ms, "
                "finish_frame, size, address, received_ms, state) VALUES (?, ?, ?, 0, 'p', 'c', ?, ?, 0, 0, "
                "'127.0.0.1', 0, 'proven') RETURNING id",
                {players[static_cast<size_t>(player)], std::int64_t{level}, std::int64_t{vehicle}, std::to_string(r),
                 ms});
            // The id the database gave the row, needed because a best refers to its run.
            const std::int64_t id = rows.at(0).integer(0);
            // A run competes twice: on its own vehicle's board and on the one for all vehicles. A
            // player with 30000 ms on vehicle 2 and 28000 ms on vehicle 5 of one level ends with
            // three bests: 30000, 28000, and 28000 for all vehicles.
            for (int v : {vehicle, records::kAllVehicles}) {
                auto& best = bests[{level, v, player}];
                // The map creates a missing entry as (0, 0), so a zero run id means no best yet.
                // The comparison is strict, so on a tie the earlier run stays.
                if (best.first == 0 || ms < best.second) best = {id, ms};
            }
        }
        for (const auto& [key, best] : bests) {
            const auto& [level, vehicle, player] = key;
            c.query("INSERT INTO bests (level, vehicle, player_id, run_id, time_ms) VALUES (?, ?, ?, ?, ?)",
                    {std::int64_t{level}, std::int64_t{vehicle}, players[static_cast<size_t>(player)], best.first,
                     best.second});
        }
    });
    // Gives the query planner statistics for the rows just loaded; otherwise the first queries
    // could be planned as if the tables were still nearly empty.
    if (backend == "PostgreSQL") db->connection()->script("ANALYZE");
    std::printf("\n## Boards, %s: %d runs of %d players stored (filled in %.1f s)\n\n", backend.c_str(), kRuns,
                kPlayers, seconds(Clock::now() - t0));
    // Lets go of the database before the server process opens it.
    db.reset();

    const fs::path portFile = a.work / "boards.port";
    const std::vector<std::string> dbArgs =
        backend == "SQLite" ? std::vector<std::string>{"--data-dir", fs::path(where).parent_path().string()}
                            : std::vector<std::string>{"--database", where};
    const pid_t server = startServer(a, dbArgs, portFile);
    // Stays 0 if the port file cannot be opened, and the queries then fail and are reported as
    // such.
    int port = 0;
    std::ifstream(portFile) >> port;
    // Picks a random level and player, and in about half the calls one vehicle; the others ask
    // without a vehicle. The generator is passed in so that each thread can use its own, while
    // `players` is shared but just read.
    const auto query = [&](std::mt19937& rng) {
        const int level = static_cast<int>(rng() % kLevels);
        std::string path = "/v1/boards/" + std::to_string(level) + "?limit=10&player=" + players[rng() % kPlayers];
        if (rng() % 2) path += "&vehicle=" + std::to_string(rng() % kVehicles);
        return path;
    };
    {
        httplib::Client client("127.0.0.1", port);
        client.set_keep_alive(true);
        client.set_tcp_nodelay(true);
        std::vector<double> ms;
        std::mt19937 rng(11);
        // These 200 untimed queries fill caches and open the kept connection, so start-up cost
        // does not land in the percentiles.
        for (int i = 0; i < 200; ++i) (void)client.Get(query(rng));  // warm
        const auto start = Clock::now();
        // Ends at 3000 queries or 60 s, whichever comes first; the printed count tells how many
        // were made.
        for (int i = 0; i < 3000 && Clock::now() - start < std::chrono::seconds(60); ++i) {
            const auto q0 = Clock::now();
            auto res = client.Get(query(rng));
            ms.push_back(seconds(Clock::now() - q0) * 1000);
            if (!res || res->status != 200) std::printf("board query failed\n");
        }
        std::printf(
            "One client, %zu board queries (top 10 and the caller's rank): p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
            ms.size(), percentile(ms, 0.5), percentile(ms, 0.99), percentile(ms, 1.0));
    }
    {
        constexpr int kClients = 500, kEach = 10;
        // One slot per client, sized before the threads start, so each thread appends to its own
        // vector and no lock is needed.
        std::vector<std::vector<double>> per(kClients);
        std::atomic<int> failures{0};
        std::vector<std::thread> threads;
        const auto start = Clock::now();
        for (int c = 0; c < kClients; ++c) {
            threads.emplace_back([&, c] {
                // Each thread has its own client and, unlike the single client above, does not ask
                // to keep the connection open between queries.
                httplib::Client client("127.0.0.1", port);
                client.set_connection_timeout(std::chrono::seconds(30));
                client.set_tcp_nodelay(true);
                client.set_read_timeout(std::chrono::seconds(30));
                std::mt19937 rng(static_cast<unsigned>(100 + c));
                for (int i = 0; i < kEach; ++i) {
                    const auto q0 = Clock::now();
                    auto res = client.Get(query(rng));
                    per[static_cast<size_t>(c)].push_back(seconds(Clock::now() - q0) * 1000);
                    // Shared by all the threads, hence atomic. A failed query's time still counts
                    // among the samples.
                    if (!res || res->status != 200) ++failures;
                }
            });
        }
        // The samples may be read once every thread has ended. The time taken covers starting the
        // threads as well as their 5000 queries.
        for (auto& t : threads) t.join();
        const double took = seconds(Clock::now() - start);
        std::vector<double> all;
        for (auto& v : per) all.insert(all.end(), v.begin(), v.end());
        std::printf("%d clients at once, %d queries each: %.0f queries a second, p50 %.1f ms, p99 %.1f ms, %d failed\n",
                    kClients, kEach, static_cast<double>(all.size()) / took, percentile(all, 0.5),
                    percentile(all, 0.99), failures.load());
    }
    ::kill(server, SIGTERM);
    // Waiting for the server to exit leaves no zombie process, and has it gone before the next
    // backend's server starts.
    int status = 0;
    ::waitpid(server, &status, 0);
}

}  // namespace

int main(int argc, char** argv) {
    Args a;
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string only;
    // Arguments are read as flag and value pairs. An unknown flag is skipped with its value, and a
    // last flag without a value is ignored.
    for (size_t i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == "--stunts") a.stunts = args[i + 1];
        if (args[i] == "--records") a.records = args[i + 1];
        if (args[i] == "--content") a.content = args[i + 1];
        if (args[i] == "--work") a.work = args[i + 1];
        if (args[i] == "--postgres") a.postgres = args[i + 1];
        if (args[i] == "--only") only = args[i + 1];
    }
    if (a.stunts.empty() || a.records.empty() || a.content.empty() || a.work.empty()) {
        std::fprintf(stderr,
                     "usage: stunts_records_bench --stunts BIN --records BIN --content DIR --work DIR "
                     "[--postgres URL] [--only verify|drain|boards]\n");
        return 2;
    }
    // Must exist before the first recording, since the game and the server's log write straight
    // into it.
    fs::create_directories(a.work);
    ::signal(SIGPIPE, SIG_IGN);
    const std::vector<int> levels{0, 2, 7, 13, 19};
    std::vector<Bytes> runs;
    // Done whichever section is chosen, so even a boards-only start needs these recordings, though
    // it does not read them.
    for (int level : levels) runs.push_back(record(a, level));
    std::vector<std::string> backends{"SQLite"};
    if (!a.postgres.empty()) backends.push_back("PostgreSQL");
    if (only.empty() || only == "verify") verificationPerWorker(a, levels);
    if (only.empty() || only == "drain")
        for (const auto& b : backends) queueDrain(a, b, runs);
    if (only.empty() || only == "boards")
        for (const auto& b : backends) boards(a, b);
    // Reached even when single runs or queries failed: those show in the printed output, not in
    // the exit status.
    return 0;
}
