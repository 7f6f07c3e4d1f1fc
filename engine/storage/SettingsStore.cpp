#include "engine/storage/SettingsStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <limits>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/base/Clock.h"
#include "engine/base/Files.h"
#include "engine/base/Log.h"

namespace engine {
namespace {

constexpr const char* kFileName = "settings.db";
// Held (flock) by the one store that may write the directory; the kernel frees it when the process dies.
constexpr const char* kLockName = "settings.lock";
// Compared word for word with what a database holds, so change it only together with a migration.
constexpr const char* kSchema =
    "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID";
// The type column; stored in files, so never renumber.
enum StoredType : int { kIntType = 0, kFloatType = 1, kStringType = 2 };
// Files SQLite keeps beside a database; they belong to it and move with it.
constexpr const char* kSidecars[] = {"-wal", "-shm", "-journal"};
// How long a store waits for another game's connection while opening (never once open).
constexpr int kStartWaitMs = 2000;
// What the write-ahead log keeps of its file when it starts over (the rest goes back to the disk).
constexpr int kWalKeptBytes = 512 * 1024;

// Renames a bad database and its sidecars out of the way; they are kept so the damage can be looked at.
std::optional<std::filesystem::path> moveAside(const std::filesystem::path& file, std::string& why) {
    const std::string base = file.string() + ".corrupt-" + utcFileStamp();
    std::error_code ec;
    std::filesystem::path aside = base;
    for (int n = 2; std::filesystem::exists(aside, ec) || std::filesystem::exists(aside.string() + "-wal", ec); ++n)
        aside = base + "-" + std::to_string(n);
    std::filesystem::rename(file, aside, ec);
    if (ec) {
        why = ec.message();
        return std::nullopt;
    }
    for (const char* suffix : kSidecars) {
        const std::filesystem::path sidecar = file.string() + suffix;
        if (std::filesystem::exists(sidecar, ec)) std::filesystem::rename(sidecar, aside.string() + suffix, ec);
    }
    return aside;
}

// Floats compare by bits so that -0 replaces 0 and a NaN write is not lost as "unchanged".
bool sameValue(const std::variant<std::int32_t, float, std::string>& a,
               const std::variant<std::int32_t, float, std::string>& b) {
    if (a.index() != b.index()) return false;
    if (const float* f = std::get_if<float>(&a))
        return std::bit_cast<std::uint32_t>(*f) == std::bit_cast<std::uint32_t>(std::get<float>(b));
    return a == b;
}

// What kind of failure a database or lock problem is; it decides what happens to the file.
enum class Fault {
    None,
    Corrupt,     // SQLite says it is not a database, or it fails its integrity check: moved aside
    Foreign,     // a database, but not holding our table: left alone
    Unwritable,  // read-only file, folder or mount: read, never written
    Busy,        // another connection holds it
    Transient,   // full disk and other I/O failures: read, and saving is tried again later
};

Fault errnoFault(int err) {
    switch (err) {
        case EROFS:
        case EACCES:
        case EPERM:
        case ENOENT:
        case ENOTDIR: return Fault::Unwritable;
        default: return Fault::Transient;
    }
}

// SQLite's code first where it is certain; the system's errno tells a full disk from a read-only one.
Fault classify(int rc, int systemErrno) {
    switch (rc & 0xff) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB: return Fault::Corrupt;
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return Fault::Busy;
        case SQLITE_FULL: return Fault::Transient;
        default: break;
    }
    if (systemErrno == ENOSPC || systemErrno == EDQUOT) return Fault::Transient;
    switch (rc & 0xff) {
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH:
        case SQLITE_CANTOPEN: return Fault::Unwritable;
        default: break;
    }
    if (systemErrno == EROFS || systemErrno == EACCES || systemErrno == EPERM) return Fault::Unwritable;
    return Fault::Transient;
}

// A file name as an SQLite URI, so that query parameters can be added whatever the path holds.
std::string fileUri(const std::filesystem::path& file, const char* query) {
    std::string uri = "file:";
    for (const unsigned char c : file.string()) {
        if (std::isalnum(c) || std::strchr("/-._~", c)) {
            uri += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            uri += escaped;
        }
    }
    return uri + "?" + query;
}

// A read-only run (a read-only file, or another user's game) can leave the log and its index without
// write permission; SQLite would then open the database read-only in all but name, and every commit
// would fail. Ours are given the database's permissions again; another user's that hold no committed
// frame (an empty log) are removed, since they keep nothing. Empty when the database may be written;
// otherwise why not.
std::string mendSidecars(const std::filesystem::path& file) {
    struct stat db {};
    if (::stat(file.c_str(), &db) != 0 || ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0) return {};
    const std::filesystem::path wal = file.string() + "-wal";
    const std::filesystem::path shm = file.string() + "-shm";
    bool foreign = false;
    for (const std::filesystem::path& sidecar : {wal, shm}) {
        struct stat st {};
        if (::stat(sidecar.c_str(), &st) != 0 || ::faccessat(AT_FDCWD, sidecar.c_str(), R_OK | W_OK, AT_EACCESS) == 0)
            continue;
        if (st.st_uid == ::geteuid() && ::chmod(sidecar.c_str(), (db.st_mode & 07777) | S_IRUSR | S_IWUSR) == 0)
            continue;
        foreign = true;
    }
    if (!foreign) return {};
    struct stat log {};
    // A log of no more than its header holds no frame.
    constexpr off_t kWalHeaderBytes = 32;
    if (::stat(wal.c_str(), &log) == 0 && log.st_size > kWalHeaderBytes)
        return wal.string() + " holds changes but cannot be written (left by another user?)";
    for (const std::filesystem::path& sidecar : {wal, shm}) {
        if (::unlink(sidecar.c_str()) != 0 && errno != ENOENT)
            return "cannot remove the stale " + sidecar.string() + " (" + std::strerror(errno) + ")";
    }
    return {};
}

struct LockAttempt {
    int fd = -1;
    Fault fault = Fault::None;
    std::string problem;
};

// Takes the data directory's lock without waiting. The lock file holds the holder's process id, for
// the message the next game prints.
LockAttempt lockDirectory(const std::filesystem::path& dir) {
    const std::filesystem::path file = dir / kLockName;
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int err = errno;
        fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // a lock left in a folder that is now read-only
        if (fd < 0) return {-1, errnoFault(err), "cannot create " + file.string() + ": " + std::strerror(err)};
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        char holder[32] = {};
        const ssize_t n = ::pread(fd, holder, sizeof holder - 1, 0);
        ::close(fd);
        std::string pid(holder, n > 0 ? static_cast<std::size_t>(n) : 0);
        pid.erase(std::remove_if(pid.begin(), pid.end(), [](char c) { return c < '0' || c > '9'; }), pid.end());
        if (err == EWOULDBLOCK)
            return {-1, Fault::Busy, pid.empty() ? "by another game" : "by another game (process " + pid + ")"};
        return {-1, errnoFault(err), "cannot lock " + file.string() + ": " + std::strerror(err)};
    }
    // The id is for people only: a full disk may keep it from being written, and the lock holds anyway.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, pid.data(), pid.size(), 0);
    return {fd, Fault::None, {}};
}

// Folds the write-ahead log back into the database on its own thread and its own connection. SQLite's
// automatic checkpoint would run inside the commit that fills the log, copying pages and syncing both
// files on the frame thread (10 ms and more); here the frame's commit only appends to the log.
//
// The frame's connection keeps synchronous=NORMAL, so a commit that starts the log over syncs the log's
// header first (3 to 8 ms on this kind of disk, once every kPages pages): skipping it would let a power cut
// replay stale frames over pages the checkpoint already wrote back, which corrupts the file. A killed
// process loses nothing committed; a power cut loses at most the frames since the last checkpoint. The
// last checkpoint runs when the store closes, at quit, with syncs.
class Checkpointer {
public:
    // Log length (pages) after a commit that asks for a checkpoint. Small, so the log stays small: on a
    // nearly full disk every page it holds is a page the game's other files cannot have.
    static constexpr int kPages = 128;

    explicit Checkpointer(std::filesystem::path file) : file_(std::move(file)), thread_([this] { run(); }) {}
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;
    ~Checkpointer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

    // Called by SQLite on the frame thread after each commit, with the log's length. Asks once each
    // time the log grows by kPages (it starts over after a checkpoint copied all of it).
    static int onCommit(void* self, sqlite3*, const char*, int pages) {
        auto* c = static_cast<Checkpointer*>(self);
        if (pages < c->askedAt_) c->askedAt_ = 0;
        if (pages >= c->askedAt_ + kPages) {
            c->askedAt_ = pages;
            c->request();
        }
        return SQLITE_OK;
    }

    [[nodiscard]] int completed() const noexcept { return completed_; }

private:
    void request() {
        {
            std::lock_guard lock(mutex_);
            wanted_ = true;
        }
        wake_.notify_one();
    }

    void run() {
        sqlite3* db = nullptr;
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return wanted_ || stopping_; });
            if (stopping_) break;
            wanted_ = false;
            lock.unlock();
            if (!db && sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
                sqlite3_close(db);
                db = nullptr;
            }
            if (db) sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
            // Passive: copies what no reader still needs and never blocks the writer; busy just means later.
            if (db &&
                sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) == SQLITE_OK) {
                ++completed_;
            }
            lock.lock();
        }
        lock.unlock();
        sqlite3_close(db);
    }

    const std::filesystem::path file_;
    int askedAt_ = 0;  // log length at the last request (frame thread only)
    std::mutex mutex_;
    std::condition_variable wake_;
    bool wanted_ = false;
    bool stopping_ = false;
    std::atomic<int> completed_ = 0;
    std::thread thread_;
};

}  // namespace

// One open connection with its statements, prepared once and reused every frame.
struct SettingsStore::Database {
    sqlite3* db = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* erase = nullptr;
    sqlite3_stmt* eraseAll = nullptr;
    std::string problem;  // what the last failing call said
    Fault fault = Fault::None;
    bool noSpace = false;  // the last failure was a full disk

    Database() = default;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database() {
        if (checkpointer) {
            // The last connection folds the log in as it closes: with syncs, like the checkpointer's.
            checkpointer.reset();
            sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        }
        for (sqlite3_stmt* s : {begin, commit, rollback, upsert, erase, eraseAll}) sqlite3_finalize(s);
        sqlite3_close(db);
    }

    std::unique_ptr<Checkpointer> checkpointer;

    int fail(int rc) {
        problem = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        const int systemErrno = db ? sqlite3_system_errno(db) : 0;
        fault = classify(rc, systemErrno);
        noSpace = (rc & 0xff) == SQLITE_FULL || systemErrno == ENOSPC || systemErrno == EDQUOT;
        return rc;
    }

    int fail(int rc, std::string why, Fault kind) {
        problem = std::move(why);
        fault = kind;
        return rc;
    }

    // Folds the log back into the database and has the next commit start it over, so that commit reuses
    // the log's space instead of growing the file.
    // The checkpointer's thread may be folding at that moment (it runs late on a loaded machine): wait for it
    // a little rather than let the retry fail busy. Only a full disk comes here, so the wait is rare.
    void foldLog() {
        sqlite3_busy_timeout(db, 250);
        sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_RESTART, nullptr, nullptr);
        sqlite3_busy_timeout(db, 0);
    }

    // Runs a kept statement that returns no rows.
    int run(sqlite3_stmt* s) {
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        return rc == SQLITE_DONE ? SQLITE_OK : fail(rc);
    }

    // Runs a one-off statement and collects the first column of each row.
    int query(const char* sql, std::vector<std::string>& rows) {
        sqlite3_stmt* s = nullptr;
        int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
        while (rc == SQLITE_OK && (rc = sqlite3_step(s)) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            rows.emplace_back(text ? text : "");
            rc = SQLITE_OK;
        }
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
        if (rc != SQLITE_OK) fail(rc);
        sqlite3_finalize(s);
        return rc;
    }

    int prepare(const char* sql, sqlite3_stmt** s) {
        const int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, s, nullptr);
        return rc == SQLITE_OK ? rc : fail(rc);
    }

    // Writable checks the file, sets it up for saving and loads it; the other two only read it.
    enum class Access { Writable, ReadOnly, Immutable };
    int open(const std::filesystem::path& file, Table& table, Access access, bool loadValues = true);
    int checkSchema(bool mayCreate);
    int load(Table& table);
    int save(const Table& values, const KeySet& keys, bool clearAll);
};

// Checks the file before anything is written to it, then loads it. SQLITE_OK, or the failing code
// with `problem` and `fault` saying what was wrong. Immutable reads a file whose folder or mount lets
// SQLite create none of its sidecars; it does not see changes still in a WAL.
int SettingsStore::Database::open(const std::filesystem::path& file, Table& table, Access access, bool loadValues) {
    const bool writable = access == Access::Writable;
    int rc = writable ? sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
                      : sqlite3_open_v2(
                            fileUri(file, access == Access::Immutable ? "mode=ro&immutable=1" : "mode=ro").c_str(), &db,
                            SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    // Games started together wait out each other's start-up: a reader the writer making the table and
    // switching to WAL, the writer the readers' first look. Once open the writer never waits, so that a
    // frame's commit does not stall.
    sqlite3_busy_timeout(db, kStartWaitMs);
    // A bad file is moved aside as it was found: closing must not fold its WAL into it.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    std::vector<std::string> rows;
    if ((rc = query("PRAGMA quick_check", rows)) != SQLITE_OK) return rc;
    if (rows.size() != 1 || rows.front() != "ok")
        return fail(SQLITE_CORRUPT, "quick_check: " + (rows.empty() ? std::string("no answer") : rows.front()),
                    Fault::Corrupt);
    // SQLite opens a file it may not write read-only without saying so.
    if (writable && sqlite3_db_readonly(db, "main") == 1)
        return fail(SQLITE_READONLY, "the file is read-only", Fault::Unwritable);
    rc = checkSchema(writable);
    if (!writable && rc == SQLITE_NOTFOUND) return SQLITE_OK;  // an empty database: nothing stored yet
    if (rc != SQLITE_OK) return rc;
    if (!writable) return loadValues ? load(table) : SQLITE_OK;

    rows.clear();
    if ((rc = query("PRAGMA journal_mode=WAL", rows)) != SQLITE_OK) return rc;
    if (rows.empty() || rows.front() != "wal")
        Log::warning("settings: " + file.string() + " cannot use WAL; a crash may cost more than one frame");
    // Committed frames survive a killed process; only a power cut may cost the last few.
    if ((rc = sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr)) != SQLITE_OK) return fail(rc);
    // A log that started over is cut back to this; what stays is reused by the next commits, which is
    // what lets them through when the disk is full.
    const std::string limit = "PRAGMA journal_size_limit=" + std::to_string(kWalKeptBytes);
    if ((rc = sqlite3_exec(db, limit.c_str(), nullptr, nullptr, nullptr)) != SQLITE_OK) return fail(rc);

    if ((rc = prepare("BEGIN IMMEDIATE", &begin)) != SQLITE_OK || (rc = prepare("COMMIT", &commit)) != SQLITE_OK ||
        (rc = prepare("ROLLBACK", &rollback)) != SQLITE_OK ||
        (rc = prepare("REPLACE INTO settings (key, type, value) VALUES (?1, ?2, ?3)", &upsert)) != SQLITE_OK ||
        (rc = prepare("DELETE FROM settings WHERE key = ?1", &erase)) != SQLITE_OK ||
        (rc = prepare("DELETE FROM settings", &eraseAll)) != SQLITE_OK)
        return rc;
    if (loadValues && (rc = load(table)) != SQLITE_OK) return rc;
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    if (!rows.empty() && rows.front() == "wal") {
        // Replaces SQLite's automatic checkpoint, which would run on this thread.
        checkpointer = std::make_unique<Checkpointer>(file);
        sqlite3_wal_hook(db, &Checkpointer::onCommit, checkpointer.get());
    }
    sqlite3_busy_timeout(db, 0);
    return SQLITE_OK;
}

// An empty file gets our table (when it may be written; read-only it just holds nothing); anything
// else must already hold exactly our table.
int SettingsStore::Database::checkSchema(bool mayCreate) {
    std::vector<std::string> rows;
    int rc = query("SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = 'settings'", rows);
    if (rc != SQLITE_OK) return rc;
    if (!rows.empty())
        return rows.front() == kSchema ? SQLITE_OK : fail(SQLITE_ERROR, "unexpected settings table", Fault::Foreign);
    if ((rc = query("SELECT count(*) FROM sqlite_schema", rows)) != SQLITE_OK) return rc;
    if (rows.empty() || rows.front() != "0") return fail(SQLITE_ERROR, "no settings table", Fault::Foreign);
    if (!mayCreate) return SQLITE_NOTFOUND;
    rc = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
    return rc == SQLITE_OK ? rc : fail(rc);
}

int SettingsStore::Database::load(Table& table) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM settings", -1, &s, nullptr);
    int skipped = 0;
    while (rc == SQLITE_OK && (rc = sqlite3_step(s)) == SQLITE_ROW) {
        rc = SQLITE_OK;
        const auto* keyText = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        std::string key(keyText ? keyText : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
        const int stored = sqlite3_column_type(s, 2);
        switch (sqlite3_column_int(s, 1)) {
            case kIntType: {
                const sqlite3_int64 v = sqlite3_column_int64(s, 2);
                if (stored == SQLITE_INTEGER && v >= std::numeric_limits<std::int32_t>::min() &&
                    v <= std::numeric_limits<std::int32_t>::max()) {
                    table.insert_or_assign(std::move(key), static_cast<std::int32_t>(v));
                    continue;
                }
                break;
            }
            case kFloatType:
                // SQLite keeps no NaN; it stores NULL for one.
                if (stored == SQLITE_NULL) {
                    table.insert_or_assign(std::move(key), std::numeric_limits<float>::quiet_NaN());
                    continue;
                }
                if (stored == SQLITE_FLOAT) {
                    table.insert_or_assign(std::move(key), static_cast<float>(sqlite3_column_double(s, 2)));
                    continue;
                }
                break;
            case kStringType:
                if (stored == SQLITE_TEXT) {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
                    table.insert_or_assign(std::move(key),
                                           std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(s, 2))));
                    continue;
                }
                break;
            default: break;
        }
        ++skipped;
    }
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
    if (rc != SQLITE_OK) fail(rc);
    sqlite3_finalize(s);
    if (skipped > 0) Log::warning("settings: skipped " + std::to_string(skipped) + " stored values of an unknown type");
    return rc;
}

// All of it or none of it: one transaction, rolled back on any failure.
int SettingsStore::Database::save(const Table& values, const KeySet& keys, bool clearAll) {
    int rc = run(begin);
    if (rc == SQLITE_OK && clearAll) rc = run(eraseAll);
    for (auto key = keys.begin(); rc == SQLITE_OK && key != keys.end(); ++key) {
        const auto found = values.find(*key);
        sqlite3_stmt* s = found == values.end() ? erase : upsert;
        sqlite3_bind_text(s, 1, key->data(), static_cast<int>(key->size()), SQLITE_STATIC);
        if (found != values.end()) {
            const Value& value = found->second;
            if (const auto* i = std::get_if<std::int32_t>(&value)) {
                sqlite3_bind_int(s, 2, kIntType);
                sqlite3_bind_int(s, 3, *i);
            } else if (const auto* f = std::get_if<float>(&value)) {
                sqlite3_bind_int(s, 2, kFloatType);
                sqlite3_bind_double(s, 3, static_cast<double>(*f));
            } else {
                const std::string& text = std::get<std::string>(value);
                sqlite3_bind_int(s, 2, kStringType);
                sqlite3_bind_text(s, 3, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
            }
        }
        rc = run(s);
    }
    if (rc == SQLITE_OK) rc = run(commit);
    if (rc != SQLITE_OK && sqlite3_get_autocommit(db) == 0) {
        const std::string why = problem;
        run(rollback);
        problem = why;
    }
    return rc;
}

SettingsStore::SettingsStore() = default;

SettingsStore::~SettingsStore() { close(); }

bool SettingsStore::open(const std::filesystem::path& dataDir) {
    close();
    values_.clear();
    pending_.clear();
    clearAll_ = false;
    persistence_ = Persistence::InMemory;
    retryGap_ = 1;
    retryIn_ = 0;
    dir_ = dataDir;
    path_ = dataDir / kFileName;
    const std::string name = path_.string();

    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (ec) {
        Log::error("settings: cannot create " + dataDir.string() + " (" + ec.message() +
                   "); keeping settings in memory only");
        return false;
    }

    // SQLite would block on a FIFO, or read a device for ever: anything but a regular file is left alone.
    std::vector<std::filesystem::path> files = {path_, dataDir / kLockName};
    for (const char* suffix : kSidecars) files.emplace_back(name + suffix);
    for (const std::filesystem::path& file : files) {
        const FileRead look = checkRegularFile(file, "settings file");
        if (look.status == FileRead::Status::Refused) {
            Log::error("settings: " + look.error + "; leaving it untouched and keeping settings in memory only");
            return false;
        }
    }

    Table loaded;
    const LockAttempt lock = lockDirectory(dataDir);
    if (lock.fault != Fault::None) {
        playOn(static_cast<int>(lock.fault), lock.fault == Fault::Busy ? "in use " + lock.problem : lock.problem,
               loaded);
        return false;
    }
    lockFd_ = lock.fd;
    if (const std::string stale = mendSidecars(path_); !stale.empty()) {
        playOn(static_cast<int>(Fault::Unwritable), stale, loaded);
        return false;
    }

    auto db = std::make_unique<Database>();
    if (db->open(path_, loaded, Database::Access::Writable) == SQLITE_OK) {
        db_ = std::move(db);
        values_ = std::move(loaded);
        persistence_ = Persistence::Saving;
        return true;
    }
    const std::string problem = db->problem;
    const Fault fault = db->fault;
    db.reset();  // the file must be closed before it is renamed
    loaded.clear();
    if (fault == Fault::Busy) {
        // A file another process holds is busy, not broken; leave it alone.
        Log::error("settings: cannot open " + name + " (" + problem + "); keeping settings in memory only");
        return false;
    }
    if (fault != Fault::Corrupt) {
        playOn(static_cast<int>(fault), problem, loaded);
        return false;
    }

    std::string why;
    const auto aside = moveAside(path_, why);
    if (!aside) {
        Log::error("settings: " + name + " is unusable (" + problem + ") and could not be moved aside (" + why +
                   "); keeping settings in memory only");
        return false;
    }
    Log::error("settings: " + name + " is unusable (" + problem + "); moved it to " + aside->string() +
               " and starting from defaults");
    db = std::make_unique<Database>();
    if (db->open(path_, loaded, Database::Access::Writable) != SQLITE_OK) {
        Log::error("settings: cannot create " + name + " (" + db->problem + "); keeping settings in memory only");
        return false;
    }
    db_ = std::move(db);
    values_ = std::move(loaded);
    persistence_ = Persistence::Saving;
    return true;
}

// The database cannot be written now: play on with what it holds. Only values that were really read
// (or a file that does not exist) let saving resume later, so a store never overwrites what it could
// not read.
void SettingsStore::playOn(int why, const std::string& problem, Table& loaded) {
    const Fault fault = static_cast<Fault>(why);
    const std::string name = path_.string();
    if (fault == Fault::Foreign) {
        Log::error("settings: " + name + " does not hold this game's settings (" + problem +
                   "); leaving it untouched, and progress will not be saved");
        persistence_ = Persistence::ReadOnly;
        return;
    }
    std::error_code ec;
    if (std::filesystem::exists(path_, ec)) {
        auto db = std::make_unique<Database>();
        int rc = db->open(path_, loaded, Database::Access::ReadOnly);
        // A read-only folder or mount, or a full disk, may keep SQLite from making the WAL's index.
        if (rc != SQLITE_OK && db->fault != Fault::Corrupt && db->fault != Fault::Foreign && db->fault != Fault::Busy) {
            loaded.clear();
            db = std::make_unique<Database>();
            rc = db->open(path_, loaded, Database::Access::Immutable);
        }
        if (rc != SQLITE_OK && fault == Fault::Busy) {
            // Another game holds the folder (it may be making the file right now): this one saves
            // nothing either way, so it plays on from the defaults and says so.
            loaded.clear();
            persistence_ = Persistence::ReadOnly;
            Log::warning("settings: " + dir_.string() + " is in use " + problem + "; its settings could not be read (" +
                         db->problem + "); playing on from the defaults, but progress will not be saved");
            return;
        }
        if (rc != SQLITE_OK) {
            loaded.clear();
            Log::error("settings: cannot read " + name + " (" + problem + "; then " + db->problem +
                       "); leaving it untouched and keeping settings in memory only");
            return;
        }
    } else if (ec) {
        Log::error("settings: cannot look at " + name + " (" + ec.message() + "); keeping settings in memory only");
        return;
    }
    values_ = std::move(loaded);
    if (fault == Fault::Transient) {
        persistence_ = Persistence::Retrying;
        Log::warning("settings: cannot write " + name + " (" + problem +
                     "); playing on with the stored values and saving again when it can be written");
    } else {
        persistence_ = Persistence::ReadOnly;
        const std::string what =
            fault == Fault::Busy ? dir_.string() + " is " + problem : "cannot write " + name + " (" + problem + ")";
        Log::warning("settings: " + what + "; playing on with the stored values, but progress will not be saved");
    }
}

// Tried while Retrying: takes the directory and reopens the database for writing, keeping the table.
bool SettingsStore::retry() {
    if (lockFd_ < 0) {
        const LockAttempt lock = lockDirectory(dir_);
        if (lock.fault == Fault::Busy) {
            persistence_ = Persistence::ReadOnly;
            Log::warning("settings: " + dir_.string() + " is now in use " + lock.problem +
                         "; progress of this game will not be saved");
            return false;
        }
        if (lock.fault != Fault::None) return false;
        lockFd_ = lock.fd;
    }
    Table unused;
    auto db = std::make_unique<Database>();
    if (db->open(path_, unused, Database::Access::Writable, false) != SQLITE_OK) {
        if (db->fault == Fault::Transient) return false;
        persistence_ = Persistence::ReadOnly;
        Log::warning("settings: cannot write " + path_.string() + " (" + db->problem + "); progress will not be saved");
        return false;
    }
    db_ = std::move(db);
    persistence_ = Persistence::Saving;
    Log::info("settings: " + path_.string() + " can be written again");
    return true;
}

void SettingsStore::unlock() {
    if (lockFd_ >= 0) ::close(lockFd_);  // closing frees the flock
    lockFd_ = -1;
}

void SettingsStore::close() {
    if (persistence_ == Persistence::Retrying && hasPending()) retryIn_ = 0;  // one last try
    if ((db_ || persistence_ == Persistence::Retrying) && !commit())
        Log::error("settings: the last changes could not be saved to " + path_.string() + " and are lost");
    db_.reset();
    unlock();
    pending_.clear();
    clearAll_ = false;
    failedCommits_ = 0;
    persistence_ = Persistence::InMemory;
}

template <typename T>
const T* SettingsStore::find(std::string_view key) const {
    const auto it = values_.find(key);
    return it == values_.end() ? nullptr : std::get_if<T>(&it->second);
}

std::int32_t SettingsStore::getInt(std::string_view key, std::int32_t def) const {
    const auto* v = find<std::int32_t>(key);
    return v ? *v : def;
}

float SettingsStore::getFloat(std::string_view key, float def) const {
    const auto* v = find<float>(key);
    return v ? *v : def;
}

std::string SettingsStore::getString(std::string_view key, std::string_view def) const {
    const auto* v = find<std::string>(key);
    return v ? *v : std::string(def);
}

void SettingsStore::setInt(std::string_view key, std::int32_t value) { put(key, value); }
void SettingsStore::setFloat(std::string_view key, float value) { put(key, value); }
void SettingsStore::setString(std::string_view key, std::string_view value) { put(key, std::string(value)); }

// Game code often writes the same value every frame; an unchanged value costs no commit.
void SettingsStore::put(std::string_view key, Value value) {
    const auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), std::move(value));
    } else if (sameValue(it->second, value)) {
        return;
    } else {
        it->second = std::move(value);
    }
    pending_.emplace(key);
}

bool SettingsStore::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void SettingsStore::deleteKey(std::string_view key) {
    const auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    pending_.emplace(key);
}

std::vector<std::pair<std::string, SettingsStore::StoredValue>> SettingsStore::entries() const {
    std::vector<std::pair<std::string, StoredValue>> out(values_.begin(), values_.end());
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

void SettingsStore::deleteAll() {
    if (values_.empty() && !hasPending()) return;
    values_.clear();
    pending_.clear();
    clearAll_ = true;
}

bool SettingsStore::commit() {
    if (!hasPending()) return true;
    if (persistence_ == Persistence::Retrying) {
        if (retryIn_ > 0) {
            --retryIn_;
            return false;
        }
        if (!retry()) {
            retryGap_ = std::min(retryGap_ * 2, kRetryGapMax);
            retryIn_ = retryGap_;
            if (persistence_ == Persistence::Retrying) return false;
        }
    }
    if (persistence_ == Persistence::ReadOnly) {
        // Kept in memory for this run; the warning at open said so.
        pending_.clear();
        clearAll_ = false;
        return false;
    }
    if (db_) {
        int rc = db_->save(values_, pending_, clearAll_);
        if (rc != SQLITE_OK && db_->noSpace) {
            // The log may be what fills the disk: folded back, the next try reuses its space.
            db_->foldLog();
            rc = db_->save(values_, pending_, clearAll_);
        }
        if (rc != SQLITE_OK) {
            if (failedCommits_++ == 0)
                Log::error("settings: could not save to " + path_.string() + " (" + db_->problem +
                           "); keeping the changes to try again");
            return false;
        }
        if (failedCommits_ > 0)
            Log::info("settings: saved again after " + std::to_string(failedCommits_) + " failed attempts");
        failedCommits_ = 0;
    }
    pending_.clear();
    clearAll_ = false;
    return true;
}

}  // namespace engine
