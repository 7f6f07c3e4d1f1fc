#pragma once
// The game's stored settings: typed keys kept in memory and saved to SQLite once a frame.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

// Reads and writes only touch the in-memory table, so game code may use it every frame. The writes
// made since the last commit() are pending; commit() saves them in one transaction, so a crash loses
// at most those and never what was committed before. Main thread only.
//
// Nothing the player earned is lost to a bad disk: only a file SQLite reports as not a database, or one
// that fails its integrity check, is moved aside. A file that cannot be written (read-only file, folder
// or mount, a table of another shape, a data directory another game holds) is read and left alone; a
// full disk keeps the file, folds the log back to make room and saving is tried again later. What a
// read-only run left behind is mended at the next open. See docs/engine.md.
class SettingsStore {
public:
    using StoredValue = std::variant<std::int32_t, float, std::string>;

    // Where writes go after open().
    enum class Persistence {
        InMemory,  // no database: nothing stored was read and nothing is saved
        Saving,    // every commit saves to the database
        ReadOnly,  // this run saves nothing: the stored values were read, or the file is not ours and left alone
        Retrying,  // the stored values were read; saving failed (full disk) and is tried again now and then
    };

    SettingsStore();
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // Opens or creates dataDir/settings.db and loads it, replacing whatever the table held. One store
    // at a time holds a data directory (the lock file settings.lock); another one reads the values and
    // saves nothing. A corrupt database is renamed aside (kept, never deleted) and a fresh one is
    // started. Returns true when commits will be saved (Persistence::Saving).
    bool open(const std::filesystem::path& dataDir);
    // Commits, then closes the database and frees the directory; the table stays readable in memory.
    void close();
    [[nodiscard]] bool isOpen() const noexcept { return db_ != nullptr; }
    [[nodiscard]] Persistence persistence() const noexcept { return persistence_; }

    // Every read names its default. A key holds one type: another type's getter gives the default.
    [[nodiscard]] std::int32_t getInt(std::string_view key, std::int32_t def) const;
    [[nodiscard]] float getFloat(std::string_view key, float def) const;
    [[nodiscard]] std::string getString(std::string_view key, std::string_view def) const;
    void setInt(std::string_view key, std::int32_t value);
    void setFloat(std::string_view key, float value);
    void setString(std::string_view key, std::string_view value);
    [[nodiscard]] bool hasKey(std::string_view key) const;
    void deleteKey(std::string_view key);
    void deleteAll();
    // Every key and value in the table, sorted by key (a replay notes down what the run began with).
    [[nodiscard]] std::vector<std::pair<std::string, StoredValue>> entries() const;

    // Saves the pending writes in one transaction. On failure they stay pending for the next call,
    // so nothing is dropped silently. With nothing pending it touches no file. While Retrying it
    // reopens the database every so many calls (kRetryGapMax at most) and then saves everything pending.
    // ReadOnly: false, and the writes live on in the table only (open() said so once).
    bool commit();
    static constexpr int kRetryGapMax = 64;
    [[nodiscard]] bool hasPending() const noexcept { return clearAll_ || !pending_.empty(); }

private:
    struct Database;
    using Value = StoredValue;
    // Transparent hashing lets string_view keys look up without building a string.
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
    };
    using Table = std::unordered_map<std::string, Value, KeyHash, std::equal_to<>>;
    using KeySet = std::unordered_set<std::string, KeyHash, std::equal_to<>>;

    template <typename T>
    [[nodiscard]] const T* find(std::string_view key) const;
    void put(std::string_view key, Value value);
    void playOn(int why, const std::string& problem, Table& loaded);
    bool retry();
    void unlock();

    Table values_;
    KeySet pending_;         // keys changed since the last commit; absent from values_ means deleted
    bool clearAll_ = false;  // deleteAll() since the last commit: wipe the table before the pending keys
    int failedCommits_ = 0;  // the current run of failed commits, so a full disk logs once, not every frame
    Persistence persistence_ = Persistence::InMemory;
    int retryGap_ = 1;  // commits between two reopen attempts while Retrying; doubles up to kRetryGapMax
    int retryIn_ = 0;
    int lockFd_ = -1;  // the data directory's lock, held while open
    std::filesystem::path dir_;
    std::filesystem::path path_;
    std::unique_ptr<Database> db_;
};

}  // namespace engine
