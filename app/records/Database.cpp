/*
 * Reads typed values out of result rows and pools connections for either database. open picks the
 * factory from the address; connection hands out an idle connection or makes a new one, and the
 * Lease returns it when it ends. mutex_ guards only the idle list.
 */
#include "app/records/Database.h"

namespace records {

// A double loses its fraction and text is parsed as a number. NULL throws, so callers test isNull
// first where a column may be empty.
std::int64_t Row::integer(size_t i) const {
    const Value& v = values.at(i);
    if (const auto* n = std::get_if<std::int64_t>(&v)) return *n;
    if (const auto* d = std::get_if<double>(&v)) return static_cast<std::int64_t>(*d);
    if (const auto* s = std::get_if<std::string>(&v)) return std::stoll(*s);
    throw DatabaseError("column " + std::to_string(i) + " is not a number");
}

std::string Row::text(size_t i) const {
    const Value& v = values.at(i);
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    if (const auto* n = std::get_if<std::int64_t>(&v)) return std::to_string(*n);
    // NULL reads as an empty string here, unlike in integer and blob.
    if (std::holds_alternative<std::nullptr_t>(v)) return {};
    throw DatabaseError("column " + std::to_string(i) + " is not text");
}

const std::vector<std::uint8_t>& Row::blob(size_t i) const {
    const Value& v = values.at(i);
    if (const auto* b = std::get_if<Blob>(&v)) return b->bytes;
    throw DatabaseError("column " + std::to_string(i) + " is not a blob");
}

std::unique_ptr<Database> Database::open(const std::string& where, size_t maxConnections) {
    std::unique_ptr<Database> db;
    if (where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0) {
        // The address may carry a password: only the host part is ever shown.
        const auto at = where.rfind('@');
        const std::string shown = "PostgreSQL " + (at == std::string::npos ? where : where.substr(at + 1));
        db.reset(new Database(
            Dialect::Postgres, shown, [where] { return openPostgres(where); }, maxConnections));
    } else {
        // "sqlite:runs.db" and "runs.db" open the same file.
        const std::string path = where.rfind("sqlite:", 0) == 0 ? where.substr(7) : where;
        db.reset(new Database(
            Dialect::Sqlite, "SQLite " + path, [path] { return openSqlite(path); }, maxConnections));
    }
    db->giveBack(db->factory_());  // fails here, at start, rather than on the first request
    return db;
}

Database::Database(Dialect dialect, std::string describe, Factory factory, size_t maxConnections)
    : dialect_(dialect),
      describe_(std::move(describe)),
      factory_(std::move(factory)),
      maxConnections_(maxConnections) {}

Database::~Database() = default;

Database::Lease::~Lease() {
    // The pointer is null after a move or discard, so a connection goes back at most once; an
    // unhealthy one is closed instead.
    if (c_ && c_->healthy()) db_->giveBack(std::move(c_));
}

Database::Lease Database::connection() {
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            auto c = std::move(idle_.back());
            idle_.pop_back();
            return Lease(*this, std::move(c));
        }
    }
    // Connecting happens outside the lock, so a slow connect does not hold up other callers.
    return Lease(*this, factory_());
}

void Database::giveBack(std::unique_ptr<Connection> c) {
    std::lock_guard lock(mutex_);
    // The limit applies to idle connections; one returned beyond it is closed.
    if (idle_.size() < maxConnections_) idle_.push_back(std::move(c));
}

}  // namespace records
