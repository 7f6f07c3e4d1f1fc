#pragma once
// The records' storage: SQLite (one file, nothing to set up) or PostgreSQL (many servers and workers on one
// database). Statements are written once with `?` placeholders; a connection speaks its own dialect where
// the two differ (Dialect). Outside values only ever travel as bound parameters, never inside SQL text.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace records {

struct Blob {
    std::vector<std::uint8_t> bytes;
};

using Value = std::variant<std::nullptr_t, std::int64_t, double, std::string, Blob>;

struct Row {
    std::vector<Value> values;
    [[nodiscard]] std::int64_t integer(size_t i) const;
    [[nodiscard]] std::string text(size_t i) const;
    [[nodiscard]] const std::vector<std::uint8_t>& blob(size_t i) const;
    [[nodiscard]] bool isNull(size_t i) const { return std::holds_alternative<std::nullptr_t>(values.at(i)); }
};

// A database error: the statement failed (a broken connection, a constraint, a lost serialization race).
class DatabaseError : public std::runtime_error {
public:
    DatabaseError(const std::string& what, bool uniqueViolation = false)
        : std::runtime_error(what), uniqueViolation_(uniqueViolation) {}
    [[nodiscard]] bool uniqueViolation() const noexcept { return uniqueViolation_; }

private:
    bool uniqueViolation_;
};

enum class Dialect { Sqlite, Postgres };

class Connection {
public:
    virtual ~Connection() = default;
    [[nodiscard]] virtual Dialect dialect() const noexcept = 0;
    // Runs one statement; the rows it returns (none for most writes).
    virtual std::vector<Row> query(const std::string& sql, const std::vector<Value>& params = {}) = 0;
    // Several statements without parameters (migrations).
    virtual void script(const std::string& sql) = 0;
    // A write transaction: SQLite takes its write lock at the start (BEGIN IMMEDIATE), so two writers never
    // deadlock on an upgrade.
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() noexcept = 0;
    // The database's clock in milliseconds since 1970, as SQL (leases and rate windows use the database's
    // time, so servers and workers on other machines agree).
    [[nodiscard]] virtual const char* nowMs() const noexcept = 0;
    // False once the link to the server is gone: such a connection is not handed out again.
    [[nodiscard]] virtual bool healthy() const noexcept = 0;
};

// Connections made on demand and handed out one to a caller; a connection that failed is dropped rather than
// reused.
class Database {
public:
    // "postgresql://..." or "postgres://..." for PostgreSQL; anything else is an SQLite file path
    // ("sqlite:" in front is taken off). Throws DatabaseError when the first connection cannot be made.
    static std::unique_ptr<Database> open(const std::string& where, size_t maxConnections = 16);
    ~Database();

    [[nodiscard]] Dialect dialect() const noexcept { return dialect_; }
    [[nodiscard]] const std::string& describe() const noexcept { return describe_; }

    class Lease {
    public:
        Lease(Database& db, std::unique_ptr<Connection> c) : db_(&db), c_(std::move(c)) {}
        Lease(Lease&&) = default;
        ~Lease();
        Connection* operator->() { return c_.get(); }
        Connection& operator*() { return *c_; }
        void discard() noexcept { c_.reset(); }

    private:
        Database* db_;
        std::unique_ptr<Connection> c_;
    };
    [[nodiscard]] Lease connection();

    // Runs `work` in a write transaction, again on a fresh connection when the connection broke or a
    // serialization race was lost (up to three tries); a unique violation is thrown to the caller.
    template <typename F>
    auto transaction(F&& work) -> decltype(work(std::declval<Connection&>()));

private:
    using Factory = std::function<std::unique_ptr<Connection>()>;
    Database(Dialect dialect, std::string describe, Factory factory, size_t maxConnections);
    void giveBack(std::unique_ptr<Connection> c);

    Dialect dialect_;
    std::string describe_;
    Factory factory_;
    size_t maxConnections_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Connection>> idle_;
};

std::unique_ptr<Connection> openSqlite(const std::string& path);
std::unique_ptr<Connection> openPostgres(const std::string& url);

template <typename F>
auto Database::transaction(F&& work) -> decltype(work(std::declval<Connection&>())) {
    for (int attempt = 1;; ++attempt) {
        Lease c = connection();
        try {
            c->begin();
        } catch (const DatabaseError&) {
            c.discard();
            if (attempt >= 3) throw;
            continue;
        }
        try {
            if constexpr (std::is_void_v<decltype(work(*c))>) {
                work(*c);
                c->commit();
                return;
            } else {
                auto result = work(*c);
                c->commit();
                return result;
            }
        } catch (const DatabaseError& e) {
            c->rollback();
            if (e.uniqueViolation() || attempt >= 3) throw;
            c.discard();
        } catch (...) {
            c->rollback();
            throw;
        }
    }
}

}  // namespace records
