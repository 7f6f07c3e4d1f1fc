/*
 * Tests a store that keeps ints, floats and strings by key in memory and saves them to a SQLite
 * file, settings.db, when commit or close is called. The first tests use the store without a file,
 * the next ones close and reopen it to see what was saved. After that the file or its disk is made
 * unusable in different ways, and each test checks what open returns, which persistence state and
 * log line result, and what is on disk afterwards. A second SQLite connection plays the other
 * program that holds a lock or looks at the rows. The last tests start child processes, to race
 * several games for one folder and to kill a writer in the middle of its commits.
 */
#include "engine/storage/SettingsStore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "engine/base/Log.h"
#include "support/FullDiskVfs.h"

// POSIX leaves this declaration to the program. It is passed to posix_spawn so that the child
// tools get the same environment as the tests.
extern char** environ;

namespace engine {
namespace {

namespace fs = std::filesystem;

// None of the three defaults occurs among the samples, so a default that comes back cannot be
// mistaken for a stored value.
constexpr std::int32_t kIntDefault = -424242;
constexpr float kFloatDefault = 12.5f;
const std::string kStringDefault = "<default>";

// A fresh directory per test, removed afterwards.
class TempDir {
public:
    TempDir() {
        // mkdtemp replaces the six X characters in place, so it needs a writable string and not a
        // literal.
        std::string pattern = (fs::temp_directory_path() / "settings-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        // The overload with an error code does not throw on a failed removal, which a destructor
        // must not do.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    // A copy would remove the same directory a second time, possibly while it is still in use.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    [[nodiscard]] const fs::path& path() const { return path_; }
    [[nodiscard]] fs::path db() const { return path_ / "settings.db"; }

private:
    fs::path path_;
};

// A second, plain connection: to build bad files, hold locks and check what is on disk.
class RawDb {
public:
    explicit RawDb(const fs::path& file) {
        // SQLite normally hands back a connection even when opening fails. That is where the
        // message comes from, and why the destructor closes it in either case.
        if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) ADD_FAILURE() << sqlite3_errmsg(db_);
    }
    ~RawDb() { sqlite3_close(db_); }
    // Leaves the WAL as it is at close instead of folding it into the database.
    void keepWalOnClose() { sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    // The first column of every row, joined by newlines.
    std::string query(const char* sql) {
        // Takes several statements at once and joins the rows of all of them. Statements without
        // rows add nothing, so an empty result from BEGIN IMMEDIATE means that the lock was
        // obtained.
        std::string out;
        auto collect = [](void* text, int, char** values, char**) {
            auto& s = *static_cast<std::string*>(text);
            if (!s.empty()) s += '\n';
            s += values[0] ? values[0] : "NULL";
            return 0;
        };
        char* error = nullptr;
        if (sqlite3_exec(db_, sql, collect, &out, &error) != SQLITE_OK) {
            // A failure replaces whatever was collected and starts with "error: ", so it cannot
            // equal an expected result. The message belongs to SQLite and has to be released with
            // sqlite3_free.
            out = std::string("error: ") + (error ? error : "?");
            sqlite3_free(error);
        }
        return out;
    }

private:
    sqlite3* db_ = nullptr;
};

std::string readFile(const fs::path& file) {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole file. The stream is a temporary, so it is flushed and closed by the time the
// function returns.
void writeFile(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

std::vector<fs::path> movedAside(const fs::path& dir) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        // The -wal and -shm files that move along with a database are left out, so the count is
        // one for each database set aside.
        if (name.starts_with("settings.db.corrupt-") && !name.ends_with("-wal") && !name.ends_with("-shm"))
            found.push_back(entry.path());
    }
    return found;
}

class SettingsStoreTest : public ::testing::Test {
protected:
    // Capturing starts with an empty list, because several tests count the lines or expect none at
    // all.
    void SetUp() override {
        Log::setCapture(true);
        Log::clearCaptured();
    }
    void TearDown() override {
        Log::setCapture(false);
        Log::clearCaptured();
    }
    // Destroyed after the test body and TearDown, so the stores a test declares are closed before
    // their directory is removed.
    TempDir dir_;
};

// ---- Values of every type, with awkward keys -------------------------------------------------------

struct StoredSample {
    const char* name;
    std::string key;
    // The type held here selects the setter in write and the one getter in expectHolds that must
    // return the value. Strings are spelled std::string in the table so that the right type is
    // picked.
    std::variant<std::int32_t, float, std::string> value;
};

// Built once and shared. The two strings with a nul inside give their length explicitly, since a
// plain literal would end at the nul: "k\0ey" has 4 characters.
const std::vector<StoredSample>& samples() {
    static const std::vector<StoredSample> all = {
        {"int zero", "zero", 0},
        {"int negative", "minus one", -1},
        {"int min", "min", std::numeric_limits<std::int32_t>::min()},
        {"int max", "max", std::numeric_limits<std::int32_t>::max()},
        {"float fraction", "tenth", 0.1f},
        {"float negative zero", "negative zero", -0.0f},
        {"float infinity", "infinity", -std::numeric_limits<float>::infinity()},
        {"float denormal", "tiny", std::numeric_limits<float>::denorm_min()},
        {"float largest", "largest", std::numeric_limits<float>::max()},
        {"float nan", "nan", std::numeric_limits<float>::quiet_NaN()},
        {"string empty", "empty", std::string()},
        {"string unicode", "clé 🔑", std::string("Ünïcödé 🚗 日本語")},
        {"string quotes", "say \"hi\" it's", std::string("it's \"quoted\" `x`")},
        {"string sql", "x'); DROP TABLE settings; --", std::string("'); DELETE FROM settings; --")},
        {"string nul", std::string("k\0ey", 4), std::string("a\0b", 3)},
        {"string long", "long", std::string(100000, 'x')},
        {"empty key", "", std::string("under the empty key")},
    };
    return all;
}

// A variant holds one alternative at a time, so exactly one of the three setters runs.
void write(SettingsStore& store, const StoredSample& s) {
    if (const auto* i = std::get_if<std::int32_t>(&s.value)) store.setInt(s.key, *i);
    if (const auto* f = std::get_if<float>(&s.value)) store.setFloat(s.key, *f);
    if (const auto* t = std::get_if<std::string>(&s.value)) store.setString(s.key, *t);
}

// Its own getter gives the value back; the other types' getters give their defaults.
void expectHolds(const SettingsStore& store, const StoredSample& s) {
    SCOPED_TRACE(s.name);
    EXPECT_TRUE(store.hasKey(s.key));
    if (const auto* i = std::get_if<std::int32_t>(&s.value)) {
        EXPECT_EQ(store.getInt(s.key, kIntDefault), *i);
    } else {
        EXPECT_EQ(store.getInt(s.key, kIntDefault), kIntDefault);
    }
    if (const auto* f = std::get_if<float>(&s.value)) {
        const float got = store.getFloat(s.key, kFloatDefault);
        // NaN is unequal to itself, so it is only checked to be some NaN.
        if (std::isnan(*f)) {
            EXPECT_TRUE(std::isnan(got)) << got;
        } else {
            // Compared bit by bit, because == takes 0.0 and -0.0 as equal and would not notice a
            // lost sign.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(*f)) << got << " vs " << *f;
        }
    } else {
        EXPECT_EQ(store.getFloat(s.key, kFloatDefault), kFloatDefault);
    }
    if (const auto* t = std::get_if<std::string>(&s.value)) {
        EXPECT_EQ(store.getString(s.key, kStringDefault), *t);
    } else {
        EXPECT_EQ(store.getString(s.key, kStringDefault), kStringDefault);
    }
}

// hasKey is asked as well, since a getter also returns its default for a key that holds another
// type.
void expectAbsent(const SettingsStore& store, std::string_view key) {
    SCOPED_TRACE(std::string(key));
    EXPECT_FALSE(store.hasKey(key));
    EXPECT_EQ(store.getInt(key, kIntDefault), kIntDefault);
    EXPECT_EQ(store.getFloat(key, kFloatDefault), kFloatDefault);
    EXPECT_EQ(store.getString(key, kStringDefault), kStringDefault);
}

TEST(SettingsStoreValues, UnknownKeysGiveTheDefaultOfEveryRead) {
    SettingsStore store;
    for (const StoredSample& s : samples()) expectAbsent(store, s.key);
    EXPECT_EQ(store.getInt("x", 1), 1);
    // The second default comes back, so the first read did not store the one it was given.
    EXPECT_EQ(store.getInt("x", 2), 2);
}

TEST(SettingsStoreValues, EachTypeRoundTripsAndOtherTypesReadAsDefault) {
    SettingsStore store;
    for (const StoredSample& s : samples()) write(store, s);
    for (const StoredSample& s : samples()) expectHolds(store, s);
}

TEST(SettingsStoreValues, TheLastWriteDecidesTheType) {
    SettingsStore store;
    store.setInt("a", 5);
    store.setString("a", "five");
    // Also checks that getInt is back to its default, so nothing of the earlier int is left.
    expectHolds(store, {"int then string", "a", std::string("five")});
    store.setFloat("a", 5.0f);
    expectHolds(store, {"string then float", "a", 5.0f});
}

TEST(SettingsStoreValues, DeletesForgetKeys) {
    SettingsStore store;
    for (const StoredSample& s : samples()) write(store, s);
    store.deleteKey("tenth");
    expectAbsent(store, "tenth");
    expectHolds(store, samples().front());
    // Deleting a key that was never set is allowed and does nothing.
    store.deleteKey("never written");
    store.deleteAll();
    for (const StoredSample& s : samples()) expectAbsent(store, s.key);
}

TEST(SettingsStoreValues, WithoutADatabaseCommitJustClearsPending) {
    SettingsStore store;
    EXPECT_FALSE(store.isOpen());
    store.setInt("a", 1);
    EXPECT_TRUE(store.hasPending());
    // Commit reports success here although nothing reaches a disk. The value stays readable.
    EXPECT_TRUE(store.commit());
    EXPECT_FALSE(store.hasPending());
    EXPECT_EQ(store.getInt("a", 0), 1);
}

TEST(SettingsStoreValues, OnlyRealChangesArePending) {
    SettingsStore store;
    store.setInt("a", 1);
    store.setFloat("zero", 0.0f);
    // Clears the pending state, so the check below speaks only for the three calls after it: two
    // equal writes and the delete of an unknown key.
    store.commit();
    store.setInt("a", 1);
    store.setFloat("zero", 0.0f);
    store.deleteKey("missing");
    EXPECT_FALSE(store.hasPending());
    store.setFloat("zero", -0.0f);  // equal to 0, but a different value to keep
    EXPECT_TRUE(store.hasPending());
}

// ---- Persistence -----------------------------------------------------------------------------------

using SettingsStorePersistence = SettingsStoreTest;

TEST_F(SettingsStorePersistence, OpenMakesTheDirectoryAndAWalDatabase) {
    // Neither level exists yet, so open has to create both.
    const fs::path nested = dir_.path() / "a" / "b";
    SettingsStore store;
    ASSERT_TRUE(store.open(nested));
    EXPECT_TRUE(store.isOpen());
    EXPECT_TRUE(fs::exists(nested / "settings.db"));
    store.close();
    // WAL mode is recorded in the database file itself, so a new connection reports it after the
    // store has closed.
    EXPECT_EQ(RawDb(nested / "settings.db").query("PRAGMA journal_mode"), "wal");
    EXPECT_TRUE(Log::captured().empty());
}

TEST_F(SettingsStorePersistence, EveryValueSurvivesCloseAndOpen) {
    {
        SettingsStore store;
        ASSERT_TRUE(store.open(dir_.path()));
        for (const StoredSample& s : samples()) write(store, s);
        EXPECT_TRUE(store.commit());
    }
    SettingsStore store;
    ASSERT_TRUE(store.open(dir_.path()));
    for (const StoredSample& s : samples()) expectHolds(store, s);
    // The row count shows that every awkward key, the empty one and the one with a nul included,
    // got a row of its own.
    EXPECT_EQ(RawDb(dir_.db()).query("SELECT count(*) FROM settings"), std::to_string(samples().size()));
}

TEST_F(SettingsStorePersistence, OpenReplacesWhatTheTableHeld) {
    SettingsStore store;
    // Set while no database is open, so it lives only in memory. Opening loads the empty table in
    // its place.
    store.setInt("before open", 1);
    ASSERT_TRUE(store.open(dir_.path()));
    expectAbsent(store, "before open");
}

TEST_F(SettingsStorePersistence, DeletesPersist) {
    SettingsStore store;
    ASSERT_TRUE(store.open(dir_.path()));
    store.setInt("a", 1);
    store.setInt("b", 2);
    store.setString("c", "three");
    store.commit();
    store.deleteKey("a");
    store.close();  // commits the delete

    ASSERT_TRUE(store.open(dir_.path()));
    expectAbsent(store, "a");
    EXPECT_EQ(store.getInt("b", 0), 2);
    // The order matters when this is saved: the wipe has to reach the disk before the new value,
    // or "d" would be lost with the rest.
    store.deleteAll();
    store.setInt("d", 4);  // written after the wipe, so it stays
    store.close();

    ASSERT_TRUE(store.open(dir_.path()));
    expectAbsent(store, "b");
    expectAbsent(store, "c");
    EXPECT_EQ(store.getInt("d", 0), 4);
    // This time nothing is written after the wipe, so the wipe alone has to count as a change
    // worth saving.
    store.deleteAll();
    store.close();

    ASSERT_TRUE(store.open(dir_.path()));
    expectAbsent(store, "d");
}

TEST_F(SettingsStorePersistence, CommitWithNothingPendingTouchesNoFile) {
    SettingsStore store;
    ASSERT_TRUE(store.open(dir_.path()));
    store.setInt("a", 1);
    ASSERT_TRUE(store.commit());
    // Another connection holds the write lock: any attempt to write would fail.
    RawDb other(dir_.db());
    ASSERT_EQ(other.query("BEGIN IMMEDIATE"), "");
    // The value is the one already saved, so neither commit has a reason to ask for the lock that
    // the other connection holds.
    store.setInt("a", 1);
    EXPECT_TRUE(store.commit());
    EXPECT_TRUE(store.commit());
    EXPECT_FALSE(Log::contains("settings", LogLevel::Error));
    other.query("ROLLBACK");
}

TEST_F(SettingsStorePersistence, AFailedCommitIsLoggedAndRetried) {
    SettingsStore store;
    ASSERT_TRUE(store.open(dir_.path()));
    store.setInt("a", 1);
    ASSERT_TRUE(store.commit());

    RawDb other(dir_.db());
    // BEGIN IMMEDIATE takes the write lock without changing anything. In WAL mode only one
    // connection can hold it, so the store's commits fail until the ROLLBACK.
    ASSERT_EQ(other.query("BEGIN IMMEDIATE"), "");
    store.setInt("b", 2);
    store.deleteKey("a");
    EXPECT_FALSE(store.commit());
    EXPECT_FALSE(store.commit());
    EXPECT_TRUE(Log::contains("settings.db", LogLevel::Error));
    EXPECT_EQ(Log::count("could not save"), 1u) << "a failing disk should not flood the log";
    // A failed commit loses nothing: the changes stay pending and the new value can still be read.
    EXPECT_TRUE(store.hasPending());
    EXPECT_EQ(store.getInt("b", 0), 2);

    other.query("ROLLBACK");
    EXPECT_TRUE(store.commit());
    EXPECT_FALSE(store.hasPending());
    // Both pending changes arrived, as the deleted "a" is gone and the new "b" is the only row.
    EXPECT_EQ(other.query("SELECT key FROM settings"), "b");
}

TEST_F(SettingsStorePersistence, ACommitFailingAtCloseSaysChangesAreLost) {
    SettingsStore store;
    ASSERT_TRUE(store.open(dir_.path()));
    RawDb other(dir_.db());
    ASSERT_EQ(other.query("BEGIN IMMEDIATE"), "");
    store.setInt("a", 1);
    // close makes a last attempt to save. The lock is still held, so this attempt fails and the
    // change has nowhere left to go.
    store.close();
    EXPECT_TRUE(Log::contains("lost", LogLevel::Error));
    other.query("ROLLBACK");
}

// ---- Unusable databases ----------------------------------------------------------------------------

struct BadFile {
    const char* name;
    // Leaves a settings.db in dir that the store cannot use.
    void (*make)(const fs::path& dir);
};
// googletest finds this through the argument's namespace and prints the name instead of the raw
// bytes of the struct.
void PrintTo(const BadFile& file, std::ostream* out) { *out << file.name; }

void garbage(const fs::path& dir) {
    // The fixed seed gives the same bytes on every run. The stray -wal file is there to check that
    // it moves along with the database.
    std::mt19937 rng(7);
    std::string bytes(8192, '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    writeFile(dir / "settings.db", bytes);
    writeFile(dir / "settings.db-wal", "not a wal either");
}

void truncated(const fs::path& dir) {
    {
        SettingsStore store;
        store.open(dir);
        // 400 values of 300 characters make about 120,000 bytes, so cutting the file in half takes
        // away real content. The inner block closes the store first, so that the data is in the
        // main file and not in the WAL. key0 is the key the test later expects to be absent.
        for (int i = 0; i < 400; ++i) store.setString("key" + std::to_string(i), std::string(300, 'v'));
    }
    fs::resize_file(dir / "settings.db", fs::file_size(dir / "settings.db") / 2);
}

// The database's own tables, for the wrong-schema cases below.
void wrongTable(const fs::path& dir) {
    // The connection is a temporary and closes at the end of the statement, so it holds no lock
    // when the store opens the file.
    RawDb(dir / "settings.db")
        .query("CREATE TABLE scores (name TEXT, points INTEGER); INSERT INTO scores VALUES ('a', 1)");
}

void wrongColumns(const fs::path& dir) {
    // The table has the name the store uses, but its first column is "name" where the store has
    // "key". Checking the table name alone would accept it.
    RawDb(dir / "settings.db")
        .query("CREATE TABLE settings (name TEXT, value TEXT); INSERT INTO settings VALUES ('key0', 'x')");
}

// The wrong table lives only in the WAL: looking at the file must not fold the WAL into it.
void wrongTableInWal(const fs::path& dir) {
    RawDb db(dir / "settings.db");
    // Must be set before the connection closes. Otherwise SQLite would fold the log into the
    // database, and the table would no longer be in the WAL only.
    db.keepWalOnClose();
    db.query("PRAGMA journal_mode=WAL; CREATE TABLE scores (name TEXT)");
}

class SettingsStoreUnusable : public SettingsStoreTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(SettingsStoreUnusable, IsMovedAsideAndTheStoreStartsFresh) {
    GetParam().make(dir_.path());
    // Taken before the store sees the files, so the renamed copies can be compared byte for byte
    // with what was there.
    const std::string original = readFile(dir_.db());
    const bool hadWal = fs::exists(dir_.path() / "settings.db-wal");
    const std::string originalWal = hadWal ? readFile(dir_.path() / "settings.db-wal") : "";
    Log::clearCaptured();

    SettingsStore store;
    // An unusable file does not make open fail: it is renamed, and a new database takes its place.
    ASSERT_TRUE(store.open(dir_.path()));
    EXPECT_TRUE(Log::contains(dir_.db().string() + " is unusable", LogLevel::Error));

    const auto aside = movedAside(dir_.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readFile(aside.front()), original) << "the bad file must be kept as it was";
    if (hadWal) {
        EXPECT_EQ(readFile(aside.front().string() + "-wal"), originalWal);
    }

    expectAbsent(store, "key0");
    store.setInt("works", 1);
    store.close();
    Log::clearCaptured();
    ASSERT_TRUE(store.open(dir_.path()));
    EXPECT_EQ(store.getInt("works", 0), 1);
    // The second open finds the fresh database in order and says nothing. One bad file is reported
    // once, not at each start.
    EXPECT_TRUE(Log::captured().empty());
}

// The lambda names the tests by case, such as Garbage, instead of by number. googletest accepts
// only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(, SettingsStoreUnusable,
                         ::testing::Values(BadFile{"Garbage", garbage}, BadFile{"Truncated", truncated}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsStorePersistence, TwoBadOpensKeepBothFiles) {
    garbage(dir_.path());
    SettingsStore store;
    ASSERT_TRUE(store.open(dir_.path()));
    store.close();
    garbage(dir_.path());
    ASSERT_TRUE(store.open(dir_.path()));
    // Two files can only be counted if the second move chose a different name and did not
    // overwrite the first.
    EXPECT_EQ(movedAside(dir_.path()).size(), 2u);
}

// ---- Files that cannot be written are read and kept -----------------------------------------------

constexpr int kStoredCoins = 80850;
// Any id other than 0 would do: what matters is that the permission bits apply, which root can
// pass over.
constexpr uid_t kNobody = 65534;

// Runs as an unprivileged user while it lives, when the tests run as root (who may write any file).
class AsUnprivileged {
public:
    // `asRoot` runs once the files are the user's, before root is left.
    explicit AsUnprivileged(const fs::path& dir, const std::function<void()>& asRoot = {}) {
        // Without root there is nothing to give up, and file permissions already apply to the user
        // running the tests.
        if (geteuid() != 0) return;
        // Everything is handed to the user first, so that only the fault under test stops it from
        // writing, not root's ownership. The ! before the call keeps the compiler quiet about an
        // ignored result, which a cast to void alone may not do.
        for (const auto& entry : fs::recursive_directory_iterator(dir))
            (void)!chown(entry.path().c_str(), kNobody, kNobody);
        (void)!chown(dir.c_str(), kNobody, kNobody);
        // Comes after the loop above, so the ownership set in the callback is not overwritten by
        // it.
        if (asRoot) asRoot();
        // Changes only the effective user. The real one is still root, which is what lets the
        // destructor switch back.
        dropped_ = seteuid(kNobody) == 0;
    }
    ~AsUnprivileged() {
        if (dropped_) (void)!seteuid(0);
    }
    AsUnprivileged(const AsUnprivileged&) = delete;
    AsUnprivileged& operator=(const AsUnprivileged&) = delete;

private:
    bool dropped_ = false;
};

struct DiskFault {
    const char* name;
    void (*apply)(const fs::path& dir, test::FullDiskVfs& disk);
    void (*undo)(const fs::path& dir, test::FullDiskVfs& disk);
    SettingsStore::Persistence persistence;  // after open
    bool valuesRead;                         // the stored coins are there to play with
    bool movedAside;                         // the file is renamed aside (kept) and a fresh one started
    const char* logged;                      // the one line that says what happened
    LogLevel level;
};
void PrintTo(const DiskFault& fault, std::ostream* out) { *out << fault.name; }

void noUndo(const fs::path&, test::FullDiskVfs&) {}

class SettingsStoreDiskFault : public SettingsStoreTest, public ::testing::WithParamInterface<DiskFault> {
protected:
    // Runs even when the test stopped at a failed ASSERT before its undo step. The directory has
    // to be writable again before TempDir can empty it.
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir_.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        SettingsStoreTest::TearDown();
    }
};

// Every case shares one shape: a database holding the player's coins meets the fault; the game reads
// what it can and plays on; the file is never replaced, and once the fault is gone the coins are back.
TEST_P(SettingsStoreDiskFault, TheStoredValuesSurvive) {
    const DiskFault& fault = GetParam();
    // Declared outside the inner blocks, so it outlives the stores that are opened and closed in
    // them.
    test::FullDiskVfs disk;
    {
        SettingsStore store;
        ASSERT_TRUE(store.open(dir_.path()));
        store.setInt("Coins", kStoredCoins);
    }
    fault.apply(dir_.path(), disk);
    // Taken after the fault, because some faults change the file. The later comparisons are with
    // the faulty file, not with the one first saved.
    const std::string before = readFile(dir_.db());
    Log::clearCaptured();
    {
        // Declared before the store and so destroyed after it: the store also closes without
        // root's rights.
        AsUnprivileged user(dir_.path());
        SettingsStore store;
        // open returns true only if the store can save. In the other states the values may be
        // readable, but the result is false.
        EXPECT_EQ(store.open(dir_.path()), fault.persistence == SettingsStore::Persistence::Saving);
        EXPECT_EQ(store.persistence(), fault.persistence);
        // 1000 is the caller's default, chosen to differ from the 80850 that was stored.
        EXPECT_EQ(store.getInt("Coins", 1000), fault.valuesRead ? kStoredCoins : 1000);
        EXPECT_TRUE(Log::contains(fault.logged, fault.level)) << Log::captured().size() << " lines";
        EXPECT_EQ(Log::captured().size(), 1u) << "one line says what happened";
        // Playing on: the writes are kept in memory whatever the file does.
        store.setInt("Coins", 99);
        store.commit();
        EXPECT_EQ(store.getInt("Coins", 0), 99);
        store.close();
    }
    // The store is closed by now, so lifting the fault gives it no chance to write the 99 after
    // all.
    fault.undo(dir_.path(), disk);

    const auto aside = movedAside(dir_.path());
    if (fault.movedAside) {
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(readFile(aside.front()), before) << "the bad file is kept as it was";
        return;
    }
    EXPECT_TRUE(aside.empty());
    EXPECT_EQ(readFile(dir_.db()), before) << "a file the game could not write is left as it was";
    // The wrong-schema files never held any coins, so there is nothing to find again.
    if (!fault.valuesRead) return;
    Log::clearCaptured();
    SettingsStore store;
    ASSERT_TRUE(store.open(dir_.path()));
    // The old value and not 99: what was played during the fault stayed in memory.
    EXPECT_EQ(store.getInt("Coins", 0), kStoredCoins);
    EXPECT_TRUE(Log::captured().empty());
}

void readOnlyFile(const fs::path& dir, test::FullDiskVfs&) {
    // Sets the whole mode to 0444, so the owner cannot write either.
    fs::permissions(dir / "settings.db", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}
void writableFile(const fs::path& dir, test::FullDiskVfs&) {
    fs::permissions(dir / "settings.db", fs::perms::owner_write, fs::perm_options::add);
}
void readOnlyFolder(const fs::path& dir, test::FullDiskVfs&) {
    // Mode 0555: files can be listed and opened but none can be created, which keeps SQLite from
    // adding its -wal and -shm files next to the database.
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
}
void writableFolder(const fs::path& dir, test::FullDiskVfs&) {
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
}
void fullDisk(const fs::path&, test::FullDiskVfs& disk) { disk.setFull(true); }
void roomAgain(const fs::path&, test::FullDiskVfs& disk) { disk.setFull(false); }
void corruptFile(const fs::path& dir, test::FullDiskVfs&) {
    std::string bytes = readFile(dir / "settings.db");
    // Only the first 16 bytes change and the rest stays intact, so the header alone makes SQLite
    // refuse the file.
    for (std::size_t i = 0; i < 16 && i < bytes.size(); ++i) bytes[i] = 'X';  // the header says "SQLite format 3"
    writeFile(dir / "settings.db", bytes);
}
// The good database has to go first. In an existing one, CREATE TABLE settings would fail and the
// scores table would only be added beside the real one.
void replaceWith(const fs::path& dir, void (*make)(const fs::path&)) {
    fs::remove(dir / "settings.db");
    make(dir);
}
void otherTable(const fs::path& dir, test::FullDiskVfs&) { replaceWith(dir, wrongTable); }
void otherColumns(const fs::path& dir, test::FullDiskVfs&) { replaceWith(dir, wrongColumns); }
void otherTableInWal(const fs::path& dir, test::FullDiskVfs&) { replaceWith(dir, wrongTableInWal); }

using P = SettingsStore::Persistence;
// The corrupt file is the only one renamed. The three wrong-schema files are proper SQLite
// databases that may belong to something else, so they stay in place and the store only refuses to
// write.
INSTANTIATE_TEST_SUITE_P(, SettingsStoreDiskFault,
                         ::testing::Values(DiskFault{"ReadOnlyFile", readOnlyFile, writableFile, P::ReadOnly, true,
                                                     false, "progress will not be saved", LogLevel::Warning},
                                           DiskFault{"ReadOnlyFolder", readOnlyFolder, writableFolder, P::ReadOnly,
                                                     true, false, "progress will not be saved", LogLevel::Warning},
                                           DiskFault{"FullDisk", fullDisk, roomAgain, P::Retrying, true, false,
                                                     "saving again when it can be written", LogLevel::Warning},
                                           DiskFault{"CorruptFile", corruptFile, noUndo, P::Saving, false, true,
                                                     "is unusable", LogLevel::Error},
                                           DiskFault{"WrongTable", otherTable, noUndo, P::ReadOnly, false, false,
                                                     "does not hold this game's settings", LogLevel::Error},
                                           DiskFault{"WrongColumns", otherColumns, noUndo, P::ReadOnly, false, false,
                                                     "does not hold this game's settings", LogLevel::Error},
                                           DiskFault{"WrongTableInWal", otherTableInWal, noUndo, P::ReadOnly, false,
                                                     false, "does not hold this game's settings", LogLevel::Error}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsStoreTest, AFullDiskIsRetriedAndSavesEverythingOnceThereIsRoom) {
    test::FullDiskVfs disk;
    {
        SettingsStore store;
        ASSERT_TRUE(store.open(dir_.path()));
        store.setInt("Coins", kStoredCoins);
        store.setInt("kept", 7);
    }
    disk.setFull(true);
    Log::clearCaptured();
    SettingsStore store;
    EXPECT_FALSE(store.open(dir_.path()));
    ASSERT_EQ(store.persistence(), SettingsStore::Persistence::Retrying);
    // The stored coins could be read despite the full disk, so the sum starts from 80850 and not
    // from the default.
    store.setInt("Coins", store.getInt("Coins", 0) + 50);
    store.deleteKey("kept");
    // A store that is retrying does not try the disk at each commit but lets a number of them
    // pass, at most kRetryGapMax. Three times that many commits cover several failed tries, and
    // each must report false.
    for (int frame = 0; frame < 3 * SettingsStore::kRetryGapMax; ++frame) EXPECT_FALSE(store.commit());
    EXPECT_TRUE(store.hasPending());
    EXPECT_EQ(Log::captured().size(), 1u) << "a full disk is reported once, not every frame";

    disk.setFull(false);
    bool saved = false;
    // The disk may clear right after a failed try, so up to a full gap passes before the next one.
    // The extra turn from <= is the commit that makes that try.
    for (int frame = 0; frame <= SettingsStore::kRetryGapMax && !saved; ++frame) saved = store.commit();
    EXPECT_TRUE(saved) << "saving resumes within " << SettingsStore::kRetryGapMax << " commits";
    EXPECT_EQ(store.persistence(), SettingsStore::Persistence::Saving);
    EXPECT_TRUE(Log::contains("can be written again", LogLevel::Info));
    // One row with 80850 + 50: the new sum was saved, and so was the delete of "kept" that had
    // been pending since the disk was full.
    EXPECT_EQ(RawDb(dir_.db()).query("SELECT key || '=' || value FROM settings"), "Coins=80900");
}

TEST_F(SettingsStoreTest, ASecondStoreOnTheDirectoryReadsButNeverWrites) {
    SettingsStore first;
    ASSERT_TRUE(first.open(dir_.path()));
    first.setInt("Coins", kStoredCoins);
    first.commit();

    SettingsStore second;
    EXPECT_FALSE(second.open(dir_.path()));
    EXPECT_EQ(second.persistence(), SettingsStore::Persistence::ReadOnly);
    EXPECT_EQ(second.getInt("Coins", 0), kStoredCoins);
    // Both stores live in this process, so the process named as the other game is the test itself.
    EXPECT_TRUE(
        Log::contains("is in use by another game (process " + std::to_string(getpid()) + ")", LogLevel::Warning));
    second.setInt("Coins", 1);
    EXPECT_FALSE(second.commit()) << "a write that is not saved is not reported as saved";
    // A read-only store closes without writing, so its value of 1 must not turn up in the file.
    second.close();

    // The first store goes on saving undisturbed by the second: the row ends as 80860.
    first.setInt("Coins", kStoredCoins + 10);
    EXPECT_TRUE(first.commit());
    first.close();
    EXPECT_EQ(RawDb(dir_.db()).query("SELECT value FROM settings WHERE key = 'Coins'"),
              std::to_string(kStoredCoins + 10));

    // The directory is free again once the first one closes.
    SettingsStore third;
    EXPECT_TRUE(third.open(dir_.path()));
    EXPECT_EQ(third.getInt("Coins", 0), kStoredCoins + 10);
}

TEST_F(SettingsStoreTest, AFileHeldExclusivelyIsLeftInPlaceAndSettingsStayInMemory) {
    {
        SettingsStore store;
        ASSERT_TRUE(store.open(dir_.path()));
        store.setInt("Coins", kStoredCoins);
    }
    RawDb other(dir_.db());
    ASSERT_EQ(other.query("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; SELECT count(*) FROM settings"),
              "exclusive\n1");
    const std::string before = readFile(dir_.db());
    Log::clearCaptured();

    SettingsStore store;
    EXPECT_FALSE(store.open(dir_.path()));
    EXPECT_EQ(store.persistence(), SettingsStore::Persistence::InMemory);
    EXPECT_TRUE(Log::contains("keeping settings in memory only", LogLevel::Error));
    EXPECT_TRUE(movedAside(dir_.path()).empty());
    EXPECT_TRUE(fs::exists(dir_.db()));
    store.setInt("Coins", 5);
    // In memory-only mode commit reports success, whereas a read-only store reports failure.
    EXPECT_TRUE(store.commit());
    EXPECT_EQ(store.getInt("Coins", 0), 5);
    store.close();
    other.query("COMMIT");
    EXPECT_EQ(readFile(dir_.db()), before);
}

// ---- Recovering by itself -------------------------------------------------------------------------

// A read-only run leaves the log and its index behind as it found the database: read-only. Once the
// file may be written again the next game saves, whether the leftovers are its own or another user's.
TEST_F(SettingsStoreTest, AReadOnlyRunLeavesNothingThatStopsTheNextRunSaving) {
    // Only root can give files to another user and then act as one.
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to run the games as other users";
    struct Case {
        const char* what;
        uid_t leftoversOwner;  // who the read-only run's sidecars belong to
    };
    // The games run as kNobody. In the first case the leftover files are theirs, in the second
    // they belong to a different unprivileged id.
    for (const Case c : {Case{"our own leftovers", kNobody}, Case{"another user's leftovers", kNobody - 1}}) {
        SCOPED_TRACE(c.what);
        // A new directory for each case. It is declared before the users below, so root is back by
        // the time it is removed.
        TempDir dir;
        {
            SettingsStore store;
            ASSERT_TRUE(store.open(dir.path()));
            store.setInt("Coins", kStoredCoins);
        }
        fs::permissions(dir.db(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        {
            AsUnprivileged user(dir.path());
            SettingsStore store;
            EXPECT_FALSE(store.open(dir.path()));
            EXPECT_EQ(store.persistence(), SettingsStore::Persistence::ReadOnly);
            EXPECT_EQ(store.getInt("Coins", 0), kStoredCoins);
        }
        // Guards the setup: without a leftover index the rest of the case would pass without
        // testing anything.
        EXPECT_TRUE(fs::exists(dir.db().string() + "-shm")) << "the read-only run left no index behind";
        fs::permissions(dir.db(), fs::perms::owner_write, fs::perm_options::add);
        Log::clearCaptured();
        // The constructor gives all files to kNobody, then the callback hands the sidecars to the
        // owner of this case. This user lasts to the end of the loop body, so both stores below
        // run without root's rights.
        AsUnprivileged user(dir.path(), [&] {
            for (const char* suffix : {"-wal", "-shm"}) {
                const fs::path sidecar = dir.db().string() + suffix;
                if (fs::exists(sidecar)) (void)!chown(sidecar.c_str(), c.leftoversOwner, c.leftoversOwner);
            }
        });
        {
            SettingsStore store;
            EXPECT_TRUE(store.open(dir.path()));
            store.setInt("Coins", kStoredCoins + 1);
            EXPECT_TRUE(store.commit()) << (Log::captured().empty() ? "" : Log::captured().front().text);
        }
        // The first store is closed, so this value has to come from the disk.
        SettingsStore store;
        ASSERT_TRUE(store.open(dir.path()));
        EXPECT_EQ(store.getInt("Coins", 0), kStoredCoins + 1);
    }
}

// A small disk of its own, filled the way the game's log and replays fill it.
class SmallDisk {
public:
    explicit SmallDisk(const fs::path& dir, const char* size) : dir_(dir) {
        const std::string options = std::string("size=") + size;
        // Mounting usually needs root. A failure is remembered with its reason, so that the test
        // can be skipped instead of failing.
        if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) == 0) {
            mounted_ = true;
        } else {
            why_ = std::strerror(errno);
        }
    }
    ~SmallDisk() {
        // MNT_DETACH takes the mount out of the tree at once, even if a file on it is still open.
        if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    [[nodiscard]] bool mounted() const { return mounted_; }
    [[nodiscard]] const std::string& why() const { return why_; }

    // Writes other files until the disk has no room left.
    void fill() {
        const int fd = ::open((dir_ / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        // Whole blocks fill the disk quickly. Single bytes then use up what is left, so not even a
        // tiny write finds room.
        const std::string block(4096, 'x');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        while (::write(fd, block.data(), 1) > 0) {
        }
        ::close(fd);
    }

private:
    fs::path dir_;
    bool mounted_ = false;
    std::string why_;
};

void playFrame(SettingsStore& store, int frame) {
    // The frame number goes into each value, so all 41 keys really change. Repeated values would
    // leave nothing to commit.
    store.setInt("frame", frame);
    for (int i = 0; i < 40; ++i)
        store.setString("key" + std::to_string(i), std::to_string(frame) + std::string(60, 'v'));
}

TEST_F(SettingsStoreTest, AFilledDiskRecoversWithinTheRunAndKeepsEveryLaterCommit) {
    SmallDisk disk(dir_.path(), "8m");
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs to fill (" << disk.why() << ")";
    SettingsStore store;
    ASSERT_TRUE(store.open(dir_.path()));
    int frame = 0;
    // Each commit before the fill has to succeed, so a failure counted later can be put down to
    // the full disk.
    for (; frame < 400; ++frame) {
        playFrame(store, frame);
        ASSERT_TRUE(store.commit());
    }
    disk.fill();
    int failed = 0;
    int lastFailure = -1;
    // The end is fixed before frame starts to move: this loop runs frames 400 to 799, leaving
    // frame at 800. That is why the value expected after reopening is frame - 1.
    for (const int end = frame + 400; frame < end; ++frame) {
        playFrame(store, frame);
        if (!store.commit()) {
            ++failed;
            lastFailure = frame;
        }
    }
    // No commit may fail at all, although other files have taken the rest of the disk.
    EXPECT_EQ(failed, 0) << "the last commit that failed was in frame " << lastFailure;
    store.close();
    ASSERT_TRUE(store.open(dir_.path()));
    EXPECT_EQ(store.getInt("frame", -1), frame - 1);
    EXPECT_FALSE(Log::contains("lost", LogLevel::Error));
}

// The full disk of the retrying store clears, and the player quits before the next retry comes round:
// the last try at quit saves what the run earned.
TEST_F(SettingsStoreTest, QuittingAfterTheDiskClearsSavesWhatWasPending) {
    test::FullDiskVfs disk;
    {
        SettingsStore store;
        ASSERT_TRUE(store.open(dir_.path()));
        store.setInt("Coins", kStoredCoins);
    }
    disk.setFull(true);
    {
        SettingsStore store;
        EXPECT_FALSE(store.open(dir_.path()));
        ASSERT_EQ(store.persistence(), SettingsStore::Persistence::Retrying);
        store.setInt("Coins", kStoredCoins + 500);
        store.setInt("vehicleUnlocked3", 1);
        store.setInt("QualityLevel", 2);
        // The failed commits put the store into its waiting gap, so the disk clears while no retry
        // is due.
        for (int frame = 0; frame < 4; ++frame) EXPECT_FALSE(store.commit());
        disk.setFull(false);
        // The block ends next and the store's destructor takes the place of quitting. It has to
        // try once more without waiting for the gap to pass.
        Log::clearCaptured();
    }
    EXPECT_FALSE(Log::contains("lost", LogLevel::Error));
    SettingsStore store;
    ASSERT_TRUE(store.open(dir_.path()));
    EXPECT_EQ(store.getInt("Coins", 0), kStoredCoins + 500);
    EXPECT_EQ(store.getInt("vehicleUnlocked3", 0), 1);
    EXPECT_EQ(store.getInt("QualityLevel", 1), 2);
}

// Games started at the same instant on a fresh folder: exactly one saves, the others say they will not.
TEST_F(SettingsStoreTest, GamesStartedTogetherOnAFreshFolderLeaveExactlyOneSaving) {
    const std::string child = STUNTS_TOOLS_DIR "/settings_start_child";
    ASSERT_EQ(access(child.c_str(), X_OK), 0) << "build the settings_start_child tool first";
    constexpr int kTrials = 50;
    constexpr int kGames = 3;
    // Stops after the first trial that fails, so one fault does not fill the output fifty times.
    for (int trial = 0; trial < kTrials && !HasFailure(); ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const fs::path dir = dir_.path() / std::to_string(trial);
        const std::string dirArg = dir.string();
        // The games wait on the read end as their standard input, and closing the write end
        // releases them together. O_CLOEXEC matters here: a child that inherited the write end
        // would keep the pipe open, and the end of input would never come.
        int start[2];
        int release[2];  // the games play on together until it closes
        ASSERT_EQ(pipe2(start, O_CLOEXEC), 0);
        ASSERT_EQ(pipe2(release, O_CLOEXEC), 0);
        struct Game {
            pid_t pid = 0;
            int out = -1;
            std::string text;
        };
        std::vector<Game> games;
        for (int g = 0; g < kGames; ++g) {
            int out[2];
            ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            // The copies made by dup2 do not carry the close-on-exec flag, so the child keeps
            // exactly these three descriptors: 0, 1 and 3.
            posix_spawn_file_actions_adddup2(&actions, start[0], STDIN_FILENO);
            posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
            posix_spawn_file_actions_adddup2(&actions, release[0], 3);
            char* argv[] = {const_cast<char*>(child.c_str()), const_cast<char*>(dirArg.c_str()), nullptr};
            Game game;
            ASSERT_EQ(posix_spawn(&game.pid, child.c_str(), &actions, nullptr, argv, environ), 0);
            posix_spawn_file_actions_destroy(&actions);
            // The parent gives up its copy of the write end, so that reading from a game that has
            // died ends instead of blocking.
            close(out[1]);
            game.out = out[0];
            games.push_back(game);
        }
        close(start[0]);
        close(release[0]);
        close(start[1]);  // every game starts now
        // Reads byte by byte to stop exactly at the line's end. A newline is added at the end of
        // input too, so a game that died early gives text that matches neither expected answer.
        auto readLine = [](Game& game) {
            char c = 0;
            while (read(game.out, &c, 1) == 1 && c != '\n') game.text += c;
            game.text += '\n';
        };
        // Must finish before the release below. If one game could close while another was still
        // opening, the folder would be free again and two of them could save in turn.
        for (Game& game : games) readLine(game);  // all of them have opened the store
        close(release[1]);
        int saving = 0;
        pid_t saver = 0;
        for (Game& game : games) {
            // The second line says whether the game's commit succeeded, and it comes only after
            // the release.
            readLine(game);
            close(game.out);
            int status = 0;
            waitpid(game.pid, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << game.text;
            if (game.text == "saving quiet\ncommitted\n") {
                ++saving;
                saver = game.pid;
            } else {
                // A game that does not save must have said so in its log and must have had its
                // commit refused.
                EXPECT_EQ(game.text, "read-only warned\nnot-committed\n");
            }
        }
        EXPECT_EQ(saving, 1);
        // The coins on disk must be the process id of the game that reported saving, so the row
        // shows who wrote it.
        EXPECT_EQ(RawDb(dir / "settings.db").query("SELECT value FROM settings WHERE key = 'Coins'"),
                  std::to_string(saver));
    }
}

// ---- Crash safety ----------------------------------------------------------------------------------

constexpr int kChildKeysPerFrame = 40;  // as settings_crash_child writes

struct ChildRun {
    // Stays at -1 when no such line arrived. Frames count from 0, so -1 is below all of them.
    int lastCommitted = -1;  // the newest frame the child reported committed
    bool opened = false;
};

// Starts the child on dir, kills it with SIGKILL after `delay` (counted from its "open" line when
// waitForOpen), and returns what it reported before dying.
ChildRun runAndKill(const fs::path& dir, std::chrono::microseconds delay, bool waitForOpen) {
    const std::string child = STUNTS_TOOLS_DIR "/settings_crash_child";
    const std::string dirArg = dir.string();
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    char* argv[] = {const_cast<char*>(child.c_str()), const_cast<char*>(dirArg.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, child.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's copy closed, the child holds the only write end, and reading ends once the
    // child is dead.
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        throw std::runtime_error("cannot start " + child);
    }

    std::string text;
    char buffer[4096];
    // Blocks until output arrives. It returns false at the end of input or on an error, which ends
    // both loops that use it.
    auto readSome = [&] {
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
        return n > 0;
    };
    // Waits for the child's first line, or for its end if it dies before writing one.
    if (waitForOpen)
        while (text.find('\n') == std::string::npos && readSome()) {
        }
    std::this_thread::sleep_for(delay);
    // SIGKILL cannot be caught, so the child runs no destructor and makes no last commit: the
    // files stay as they were at that instant.
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    // Output written before the kill is still in the pipe and is collected here. Without it the
    // newest committed frames would be missed.
    while (readSome()) {
    }
    close(out[0]);

    ChildRun run;
    std::size_t start = 0;
    // Only lines that end in a newline count, so one cut short by the kill is ignored. "committed
    // " is 10 characters long: "committed 17" gives 17.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = text.substr(start, end - start);
        if (line == "open") run.opened = true;
        if (line.starts_with("committed ")) run.lastCommitted = std::stoi(line.substr(10));
    }
    return run;
}

// Every key of a frame holds that frame's values: a frame is saved whole or not at all.
void expectWholeFrame(const SettingsStore& store, int frame) {
    // No frame was ever saved, so no part of one may be there either.
    if (frame < 0) {
        EXPECT_FALSE(store.hasKey("k0"));
        EXPECT_FALSE(store.hasKey("text"));
        return;
    }
    for (int i = 0; i < kChildKeysPerFrame; ++i)
        EXPECT_EQ(store.getInt("k" + std::to_string(i), -1), frame) << "key k" << i;
    // The full stop after the number keeps frame 1 from matching the text of frame 12.
    EXPECT_TRUE(store.getString("text", "").starts_with("frame " + std::to_string(frame) + "."));
    // This key is present in odd frames only: frame 7 holds 7, and in frame 8 it must be gone. So
    // deletes are checked to belong to the same whole frame as the writes.
    EXPECT_EQ(store.getFloat("odd", -1.0f), frame % 2 != 0 ? static_cast<float>(frame) : -1.0f);
}

using SettingsStoreCrash = SettingsStoreTest;

TEST_F(SettingsStoreCrash, KilledWriterKeepsEveryCommittedFrameWhole) {
    ASSERT_EQ(access(STUNTS_TOOLS_DIR "/settings_crash_child", X_OK), 0) << "build the settings_crash_child tool first";
    // A new seed for each run tries other moments to kill. It is printed, recorded and added to
    // failures, so that a failing run's delays can be drawn again.
    const unsigned seed = std::random_device{}();
    std::printf("crash test seed %u\n", seed);
    RecordProperty("seed", std::to_string(seed));
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);

    // Carried through all runs, since they share one directory and each child works on the
    // database the last one left.
    int known = -1;  // the newest frame known to be committed
    int runsThatCommitted = 0;
    for (int run = 0; run < 40 && !HasFailure(); ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        // Most kills land among the commits, the longer ones in the child's automatic checkpoints;
        // every fourth may also hit start-up and WAL recovery.
        const bool waitForOpen = run % 4 != 0;
        // In microseconds: up to 100 ms counted from the "open" line, or up to 30 ms from the
        // start of the process.
        const int maxDelayUs = waitForOpen ? 100000 : 30000;
        const auto delay = std::chrono::microseconds(std::uniform_int_distribution<int>(0, maxDelayUs)(rng));
        const ChildRun child = runAndKill(dir_.path(), delay, waitForOpen);
        // Compared before known is raised, so only runs that reported a newer frame than any
        // before are counted.
        if (child.lastCommitted > known) ++runsThatCommitted;
        known = std::max(known, child.lastCommitted);

        SettingsStore store;
        ASSERT_TRUE(store.open(dir_.path()));
        const int frame = store.getInt("frame", -1);
        // The child may have committed one more frame before it could report it.
        EXPECT_GE(frame, known);
        // Two frames ahead would mean that a commit went unreported, as the child reports a frame
        // before it commits the next one.
        EXPECT_LE(frame, known + 1);
        expectWholeFrame(store, frame);
        EXPECT_EQ(RawDb(dir_.db()).query("PRAGMA integrity_check"), "ok");
        // Takes over a frame that was saved but not reported, so that the next run may not fall
        // behind it.
        known = frame;
    }
    // A kill may leave a log to recover, but never a file that counts as unusable.
    EXPECT_TRUE(movedAside(dir_.path()).empty());
    EXPECT_FALSE(Log::contains("settings", LogLevel::Error));
    EXPECT_GE(runsThatCommitted, 10) << "too few kills landed after a commit to tell anything";
}

}  // namespace
}  // namespace engine
