// The SQLite connection: WAL (readers never wait for the writer), a busy timeout so that servers and workers
// in other processes on the same file wait for each other's transactions instead of failing.
#include <sqlite3.h>

#include <chrono>
#include <thread>

#include "app/records/Database.h"

namespace records {
namespace {

// One database handle with its prepared statements. The handle is opened without SQLite's own
// mutex, so two threads must not use one connection at the same time. Statements are prepared on
// first use, kept by their SQL text and finalized before the handle is closed, since sqlite3_close
// refuses a handle that still has statements.
class SqliteConnection final : public Connection {
public:
    explicit SqliteConnection(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw DatabaseError("cannot open " + path + ": " + why);
        }
        sqlite3_busy_timeout(db_, 10000);
        script("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;");
    }
    ~SqliteConnection() override {
        for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
        sqlite3_close(db_);
    }

    Dialect dialect() const noexcept override { return Dialect::Sqlite; }

    std::vector<Row> query(const std::string& sql, const std::vector<Value>& params) override {
        sqlite3_stmt* stmt = prepared(sql);
        // A cached statement still holds the values of its last use; clearing them makes a
        // parameter that is not passed NULL instead of a leftover.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        for (size_t i = 0; i < params.size(); ++i) bind(stmt, static_cast<int>(i + 1), params[i]);
        std::vector<Row> rows;
        for (;;) {
            const int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) {
                // The extended code tells a duplicate key from other constraint failures, such as
                // a foreign key, so that callers can treat a duplicate as an expected outcome.
                const bool unique = sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_UNIQUE ||
                                    sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_PRIMARYKEY;
                // Copied before the reset, as the message belongs to the handle and later calls
                // may overwrite it.
                const std::string why = sqlite3_errmsg(db_);
                sqlite3_reset(stmt);
                throw DatabaseError("SQLite: " + why, unique);
            }
            Row row;
            const int n = sqlite3_column_count(stmt);
            for (int c = 0; c < n; ++c) row.values.push_back(column(stmt, c));
            rows.push_back(std::move(row));
        }
        // Ends the statement's read: left unreset, it could keep an old snapshot open and hold up
        // WAL checkpoints.
        sqlite3_reset(stmt);
        return rows;
    }

    void script(const std::string& sql) override {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string why = error ? error : "unknown error";
            sqlite3_free(error);
            throw DatabaseError("SQLite: " + why);
        }
    }

    // Takes the write lock at the start. A plain BEGIN would take it at the first write, where a
    // transaction that has already read can fail at once, without the busy timeout, if another
    // wrote meanwhile.
    void begin() override { script("BEGIN IMMEDIATE"); }
    void commit() override { script("COMMIT"); }
    void rollback() noexcept override { sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr); }
    // An SQL expression to be placed in a statement, not a value. 2440587.5 is the Julian day of
    // the Unix epoch: noon on 1 January 1970 is 2440588.0, and the half day left over gives
    // 43200000 ms.
    const char* nowMs() const noexcept override {
        return "CAST((julianday('now') - 2440587.5) * 86400000.0 AS INTEGER)";
    }

    bool healthy() const noexcept override { return true; }

private:
    // Looks through the cache by exact text, so values belong in parameters: SQL with values
    // written into it would add a new statement for each value.
    sqlite3_stmt* prepared(const std::string& sql) {
        for (auto& [text, stmt] : cache_)
            if (text == sql) return stmt;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            throw DatabaseError("SQLite: " + std::string(sqlite3_errmsg(db_)) + " in: " + sql);
        cache_.emplace_back(sql, stmt);
        return stmt;
    }

    static void bind(sqlite3_stmt* stmt, int i, const Value& v) {
        if (std::holds_alternative<std::nullptr_t>(v)) {
            sqlite3_bind_null(stmt, i);
        } else if (const auto* n = std::get_if<std::int64_t>(&v)) {
            sqlite3_bind_int64(stmt, i, *n);
        } else if (const auto* d = std::get_if<double>(&v)) {
            sqlite3_bind_double(stmt, i, *d);
        } else if (const auto* s = std::get_if<std::string>(&v)) {
            // SQLITE_TRANSIENT makes SQLite take its own copy, so the statement does not depend on
            // the caller's string afterwards.
            sqlite3_bind_text(stmt, i, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
        } else {
            const auto& b = std::get<Blob>(v).bytes;
            sqlite3_bind_blob(stmt, i, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
        }
    }

    static Value column(sqlite3_stmt* stmt, int c) {
        switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER: return static_cast<std::int64_t>(sqlite3_column_int64(stmt, c));
            case SQLITE_FLOAT: return sqlite3_column_double(stmt, c);
            case SQLITE_TEXT:
                return std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                   static_cast<size_t>(sqlite3_column_bytes(stmt, c)));
            case SQLITE_BLOB: {
                const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt, c));
                return Blob{std::vector<std::uint8_t>(p, p + sqlite3_column_bytes(stmt, c))};
            }
            // SQL NULL becomes the nullptr alternative of Value, the same one bind() turns back
            // into NULL.
            default: return nullptr;
        }
    }

    sqlite3* db_ = nullptr;
    std::vector<std::pair<std::string, sqlite3_stmt*>> cache_;
};

}  // namespace

std::unique_ptr<Connection> openSqlite(const std::string& path) { return std::make_unique<SqliteConnection>(path); }

}  // namespace records
