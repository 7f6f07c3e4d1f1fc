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
class SettingsStore {
public:
    using StoredValue = std::variant<std::int32_t, float, std::string>;

    SettingsStore();
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // Opens or creates dataDir/settings.db and loads it, replacing whatever the table held. A database
    // that cannot be used is renamed aside (kept, never deleted) and a fresh one is started. Returns
    // false when no database could be opened; the store then keeps working in memory only.
    bool open(const std::filesystem::path& dataDir);
    // Commits, then closes the database; the table stays readable in memory.
    void close();
    [[nodiscard]] bool isOpen() const noexcept { return db_ != nullptr; }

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
    // so nothing is dropped silently. With nothing pending it touches no file.
    bool commit();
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

    Table values_;
    KeySet pending_;        // keys changed since the last commit; absent from values_ means deleted
    bool clearAll_ = false; // deleteAll() since the last commit: wipe the table before the pending keys
    int failedCommits_ = 0; // the current run of failed commits, so a full disk logs once, not every frame
    std::filesystem::path path_;
    std::unique_ptr<Database> db_;
};

}  // namespace engine
