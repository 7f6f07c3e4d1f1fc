// stunts-records: the online records server (docs/records.md).
//
//   stunts-records [--data-dir DIR | --database URL] [--port N] [--port-file FILE] [--bind ADDR]
//                  [--workers N] [--content DIR] [limits...]
//   stunts-records --worker [--data-dir DIR | --database URL] [--workers N] [--content DIR]
//
// The server prints "stunts-records: listening on http://ADDR:PORT" once it serves and runs until SIGINT or
// SIGTERM; with --worker it only verifies queued runs (for other machines on the same PostgreSQL).
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/ContentDir.h"
#include "app/records/CourseVerifier.h"
#include "app/records/Database.h"
#include "app/records/Migrations.h"
#include "app/records/RecordsServer.h"
#include "app/records/Verifier.h"

namespace {

namespace fs = std::filesystem;

// An empty reason means the help was asked for: the text goes to standard output and the result is
// 0. Otherwise the reason is printed first, both go to standard error and the result is 2, so main
// can return it directly as the exit code.
int usage(const std::string& why) {
    if (!why.empty()) std::fprintf(stderr, "stunts-records: %s\n", why.c_str());
    std::fputs(
        "usage: stunts-records [--data-dir DIR | --database URL] [--port N] [--port-file FILE] [--bind ADDR]\n"
        "                      [--workers N] [--content DIR] [--player-runs N/SECONDS] [--address-runs N/SECONDS]\n"
        "                      [--address-players N/SECONDS] [--max-replay-bytes N] [--read-timeout-ms N]\n"
        "                      [--lease-ms N] [--verify-timeout-ms N] [--max-course-bytes N]\n"
        "       stunts-records --worker [--data-dir DIR | --database URL] [--workers N] [--content DIR]\n"
        "  the records live in DIR/records.sqlite3 (default: $XDG_DATA_HOME/stunts-records) or in the\n"
        "  PostgreSQL database at URL (postgresql://...); port 0 or none picks one; --workers 0 verifies nothing\n",
        why.empty() ? stdout : stderr);
    return why.empty() ? 0 : 2;
}

// A variable that is set but empty counts as unset. With neither XDG_DATA_HOME nor HOME the path
// is relative, so the records land under the directory the program was started in.
fs::path defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "stunts-records";
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local/share/stunts-records";
    return "stunts-records";
}

// The number must reach to the end of the text, so "" and "12x" fail, as does a value outside
// low..high. `out` is written on success alone.
bool readCount(const std::string& text, long low, long high, long& out) {
    char* end = nullptr;
    // strtol reports an overflow through errno but does not reset it on success, so a value left
    // by an earlier call has to be cleared first.
    errno = 0;
    const long n = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || errno != 0 || n < low || n > high) return false;
    out = n;
    return true;
}

// "N/SECONDS"; N of 0 lifts the limit.
bool readLimit(const std::string& text, records::RateLimit& limit) {
    const auto slash = text.find('/');
    long count = 0, seconds = 0;
    if (slash == std::string::npos || !readCount(text.substr(0, slash), 0, 1000000, count) ||
        !readCount(text.substr(slash + 1), 1, 86400 * 30, seconds))
        return false;
    // Seconds become milliseconds here: "30/3600" gives a count of 30 in 3600000 ms. A text that
    // fails above leaves the caller's limit as it was.
    limit = {static_cast<int>(count), seconds * 1000};
    return true;
}

void writePortFile(const std::string& file, int port) {
    // Written whole under another name and renamed, so a reader never sees half a number.
    const std::string tmp = file + ".tmp";
    // The unnamed stream closes at the end of this statement, so the number has been written out
    // before the rename below.
    std::ofstream(tmp) << port << "\n";
    std::error_code ec;
    fs::rename(tmp, file, ec);
    if (ec) std::fprintf(stderr, "stunts-records: cannot write %s: %s\n", file.c_str(), ec.message().c_str());
}

// The link leads to the running executable whether it was started by a relative path or through
// PATH. On an error the result is an empty path.
fs::path thisProgram() {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec);
}

// Host name and process id, as in "host:1234", tell apart workers on several machines that share
// one database.
std::string workerName() {
    // Zero-filled, with the last byte kept out of gethostname's reach, so a name that was cut
    // short still ends in a zero.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return std::string(host) + ":" + std::to_string(::getpid());
}

}  // namespace

// Parses the switches, leaves early for the two child modes, then opens the database, starts the
// HTTP server (unless --worker is given) and the verifiers, and waits for a signal. Exit codes are
// 0 for a normal end, 1 when the database or the port cannot be opened, and 2 for a usage error.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    fs::path contentDir, dataDir;
    std::string database, portFile;
    fs::path courseToVerify;
    bool workerOnly = false, verifierChild = false;
    records::ServerOptions server;
    records::WorkerOptions worker;
    worker.threads = 2;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") return usage("");
        if (a == "--worker") {
            workerOnly = true;
            continue;
        }
        if (a == "--verifier-child") {
            verifierChild = true;
            continue;
        }
        // From here on a switch takes the next argument as its value, whatever that looks like. An
        // unknown switch in last place is therefore reported as missing its value.
        if (i + 1 >= args.size()) return usage("missing value for " + a);
        const std::string value = args[++i];
        long n = 0;
        if (a == "--content") {
            contentDir = value;
        } else if (a == "--verify-course-child") {
            courseToVerify = value;
        } else if (a == "--max-course-bytes") {
            if (!readCount(value, 1024, 16l << 20, n)) return usage("--max-course-bytes takes 1024 to 16777216");
            server.maxCourseBytes = static_cast<size_t>(n);
        } else if (a == "--data-dir") {
            dataDir = value;
        } else if (a == "--database") {
            database = value;
        } else if (a == "--port-file") {
            portFile = value;
        } else if (a == "--bind") {
            server.bind = value;
        } else if (a == "--port") {
            if (!readCount(value, 0, 65535, n)) return usage("--port takes 0 to 65535");
            server.port = static_cast<int>(n);
        } else if (a == "--workers") {
            if (!readCount(value, 0, 256, n)) return usage("--workers takes 0 to 256");
            worker.threads = static_cast<int>(n);
        } else if (a == "--max-replay-bytes") {
            if (!readCount(value, 1024, 16l << 20, n)) return usage("--max-replay-bytes takes 1024 to 16777216");
            server.maxReplayBytes = static_cast<size_t>(n);
        } else if (a == "--read-timeout-ms") {
            if (!readCount(value, 10, 600000, n)) return usage("--read-timeout-ms takes 10 to 600000");
            server.readTimeoutMs = static_cast<int>(n);
        } else if (a == "--lease-ms") {
            if (!readCount(value, 100, 86400000, n)) return usage("--lease-ms takes 100 to 86400000");
            worker.lease = std::chrono::milliseconds(n);
        } else if (a == "--verify-timeout-ms") {
            if (!readCount(value, 100, 86400000, n)) return usage("--verify-timeout-ms takes 100 to 86400000");
            worker.timeout = std::chrono::milliseconds(n);
        } else if (a == "--player-runs") {
            if (!readLimit(value, server.runsPerPlayer)) return usage("--player-runs takes N/SECONDS");
        } else if (a == "--address-runs") {
            if (!readLimit(value, server.runsPerAddress)) return usage("--address-runs takes N/SECONDS");
        } else if (a == "--address-players") {
            if (!readLimit(value, server.playersPerAddress)) return usage("--address-players takes N/SECONDS");
        } else {
            return usage("unknown switch " + a);
        }
    }
    if (contentDir.empty()) contentDir = app::defaultContentDir();
    // The child modes end here, before a data directory is made or a database opened: a child
    // needs only its content directory and, for a course, the path to verify.
    if (verifierChild) return records::runVerifierChild(contentDir);
    if (!courseToVerify.empty()) return records::runCourseVerifierChild(courseToVerify, contentDir);
    // Checked after the loop because either value may be a default: --lease-ms 60000 alone is
    // refused, since the timeout is still 100000. With a timeout at or past the lease, a claim
    // could run out while its worker was still verifying.
    if (worker.timeout >= worker.lease) return usage("--verify-timeout-ms must be shorter than --lease-ms");
    if (!database.empty() && !dataDir.empty()) return usage("--data-dir and --database name two places; give one");
    if (database.empty()) {
        if (dataDir.empty()) dataDir = defaultDataDir();
        std::error_code ec;
        fs::create_directories(dataDir, ec);
        if (ec) return usage("cannot make " + dataDir.string() + ": " + ec.message());
        database = (dataDir / "records.sqlite3").string();
    }

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Blocked before the server and verifier threads are started, since a new thread inherits the
    // mask. Otherwise SIGINT or SIGTERM could end the process in one of them instead of reaching
    // sigwait below; one that comes during startup stays pending until then.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    std::unique_ptr<records::Database> db;
    try {
        db = records::Database::open(database);
        records::migrate(*db);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "stunts-records: %s\n", e.what());
        return 1;
    }
    worker.name = workerName();
    worker.program = thisProgram();
    worker.contentDir = contentDir;
    // The process id keeps two servers on one machine out of each other's scratch files, and lets
    // the whole directory be removed at the end.
    worker.scratchDir = fs::temp_directory_path() / ("stunts-records-" + std::to_string(::getpid()));
    // Declared after `db` and before `http`: destruction runs backwards, so the server, whose
    // callbacks refer to both verifiers, goes first and the database they use goes last.
    records::VerifierPool pool(*db, worker);
    records::CourseVerifier courseVerifier(*db, worker);
    std::unique_ptr<records::RecordsServer> http;
    if (!workerOnly) {
        server.contentDir = contentDir;
        server.program = worker.program;
        server.scratchDir = worker.scratchDir;
        server.verifyTimeout = worker.timeout;
        http = std::make_unique<records::RecordsServer>(*db, server);
        http->onQueued([&pool] { pool.wake(); });
        http->onCourseQueued([&courseVerifier] { courseVerifier.wake(); });
        // The port is taken before the verifiers start, so a port already in use ends the program
        // with no worker running.
        if (!http->start()) {
            std::fprintf(stderr, "stunts-records: cannot listen on %s:%d\n", server.bind.c_str(), server.port);
            return 1;
        }
    }
    pool.start();
    if (worker.threads > 0) courseVerifier.start();
    std::printf("stunts-records: records in %s, %d verifier%s\n", db->describe().c_str(), worker.threads,
                worker.threads == 1 ? "" : "s");
    if (http) {
        // Written after start(), because with port 0 the real number is known only once the socket
        // is bound.
        if (!portFile.empty()) writePortFile(portFile, http->port());
        std::printf("stunts-records: listening on %s\n", http->url().c_str());
    } else {
        std::printf("stunts-records: worker %s verifying\n", worker.name.c_str());
    }
    // Output to a pipe or file is buffered; without the flush a program waiting for the
    // "listening" line would not see it while this one sleeps in sigwait.
    std::fflush(stdout);
    int received = 0;
    sigwait(&signals, &received);
    std::printf("stunts-records: stopping\n");
    std::fflush(stdout);
    // The server stops first, so no request wakes a verifier that has already stopped. The scratch
    // directory goes last, after the threads that use it have been stopped.
    if (http) http->stop();
    pool.stop();
    courseVerifier.stop();
    std::error_code ec;
    fs::remove_all(worker.scratchDir, ec);
    return 0;
}
