// The PostgreSQL connection through libpq: `?` placeholders become $1, $2, ...; parameters are sent as text
// (blobs in binary); results come back as text, bytea columns unescaped.
#include <libpq-fe.h>

#include <cstring>

#include "app/records/Database.h"

namespace records {
namespace {

// Built-in types have fixed OIDs in PostgreSQL, so cell() can compare against constants without
// asking the catalog.
constexpr Oid kByteaOid = 17;
constexpr Oid kInt8Oid = 20, kInt2Oid = 21, kInt4Oid = 23;
constexpr Oid kFloat4Oid = 700, kFloat8Oid = 701;
// The SQLSTATE for a broken unique constraint. failure() marks such errors, and the store turns
// them into Duplicate or Conflict answers.
constexpr const char* kUniqueViolation = "23505";

// Numbers the placeholders from left to right and leaves a ? inside a quoted literal alone: "a = ?
// AND b = '?' AND c = ?" becomes "a = $1 AND b = '?' AND c = $2". A doubled quote within a literal
// flips the flag twice and so changes nothing.
std::string numbered(const std::string& sql) {
    std::string out;
    // Room for the added digits: the 11 placeholders of the run INSERT add 9 characters for $1 to
    // $9 and 4 for $10 and $11, 13 in all.
    out.reserve(sql.size() + 16);
    int n = 0;
    bool quoted = false;
    for (char ch : sql) {
        if (ch == '\'') quoted = !quoted;
        if (ch == '?' && !quoted)
            out += "$" + std::to_string(++n);
        else
            out += ch;
    }
    return out;
}

class PostgresConnection final : public Connection {
public:
    explicit PostgresConnection(const std::string& url) : conn_(PQconnectdb(url.c_str())) {
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
            // The message belongs to the connection, so it is copied before PQfinish frees it.
            const std::string why = conn_ ? PQerrorMessage(conn_) : "out of memory";
            PQfinish(conn_);
            throw DatabaseError("cannot connect to PostgreSQL: " + why);
        }
        // Keeps notices quiet, such as the one CREATE TABLE IF NOT EXISTS gives when the table is
        // there.
        script("SET client_min_messages = warning");
    }
    ~PostgresConnection() override { PQfinish(conn_); }

    Dialect dialect() const noexcept override { return Dialect::Postgres; }

    std::vector<Row> query(const std::string& sql, const std::vector<Value>& params) override {
        // Owns the text that values points into. It gets its full size up front and lives until
        // the call returns, so the c_str() pointers stay good.
        std::vector<std::string> texts(params.size());
        std::vector<const char*> values(params.size(), nullptr);
        std::vector<int> lengths(params.size(), 0), formats(params.size(), 0);
        for (size_t i = 0; i < params.size(); ++i) {
            const Value& v = params[i];
            // The entry in values stays nullptr, which libpq sends as SQL NULL.
            if (std::holds_alternative<std::nullptr_t>(v)) continue;
            if (const auto* n = std::get_if<std::int64_t>(&v)) {
                texts[i] = std::to_string(*n);
            } else if (const auto* d = std::get_if<double>(&v)) {
                texts[i] = std::to_string(*d);
            } else if (const auto* s = std::get_if<std::string>(&v)) {
                texts[i] = *s;
            } else {
                const auto& b = std::get<Blob>(v).bytes;
                // Points straight into the caller's bytes; format 1 marks them as binary, so they
                // need no escaping and may hold zero bytes.
                values[i] = reinterpret_cast<const char*>(b.data());
                lengths[i] = static_cast<int>(b.size());
                formats[i] = 1;
                continue;
            }
            values[i] = texts[i].c_str();
            lengths[i] = static_cast<int>(texts[i].size());
        }
        // With no parameter types given, the server infers them from the statement. The final 0
        // asks for results as text, which cell() relies on.
        PGresult* res = PQexecParams(conn_, numbered(sql).c_str(), static_cast<int>(params.size()), nullptr,
                                     values.data(), lengths.data(), formats.data(), 0);
        const auto status = PQresultStatus(res);
        // failure() also frees the result, so it must not be cleared again here.
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) throw failure(res);
        std::vector<Row> rows;
        const int nrows = PQntuples(res), ncols = PQnfields(res);
        rows.reserve(static_cast<size_t>(nrows));
        for (int r = 0; r < nrows; ++r) {
            Row row;
            for (int c = 0; c < ncols; ++c) row.values.push_back(cell(res, r, c));
            rows.push_back(std::move(row));
        }
        PQclear(res);
        return rows;
    }

    // PQexec takes several statements in one string, which the migration steps need, but no
    // parameters.
    void script(const std::string& sql) override {
        PGresult* res = PQexec(conn_, sql.c_str());
        const auto status = PQresultStatus(res);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) throw failure(res);
        PQclear(res);
    }

    void begin() override { script("BEGIN"); }
    void commit() override { script("COMMIT"); }
    // The outcome is dropped because a rollback must not throw; PQclear accepts a null result.
    void rollback() noexcept override { PQclear(PQexec(conn_, "ROLLBACK")); }
    // clock_timestamp() moves on during a transaction, where now() would stay at its start; a
    // transaction that waited for a lock still gets the present time.
    const char* nowMs() const noexcept override {
        return "CAST(EXTRACT(EPOCH FROM clock_timestamp()) * 1000 AS BIGINT)";
    }

    // Reads the state libpq last saw, without a round trip to the server.
    bool healthy() const noexcept override { return PQstatus(conn_) == CONNECTION_OK; }

private:
    // Takes over the result and frees it once the SQLSTATE has been compared and the message
    // copied, as both live inside it. A null result leaves the connection's own message as the
    // reason.
    DatabaseError failure(PGresult* res) {
        const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
        const bool unique = state && std::strcmp(state, kUniqueViolation) == 0;
        std::string why = res ? PQresultErrorMessage(res) : PQerrorMessage(conn_);
        while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
        PQclear(res);
        return DatabaseError("PostgreSQL: " + why, unique);
    }

    // Chooses the Value's type from the column's: integers widen to 64 bits, floats become double,
    // bytea becomes a Blob, and other types stay text.
    static Value cell(PGresult* res, int r, int c) {
        if (PQgetisnull(res, r, c)) return nullptr;
        const char* text = PQgetvalue(res, r, c);
        const Oid type = PQftype(res, c);
        if (type == kByteaOid) {
            size_t n = 0;
            // libpq allocates this buffer, so it goes back through PQfreemem after the copy.
            unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &n);
            Blob b{std::vector<std::uint8_t>(bytes, bytes + n)};
            PQfreemem(bytes);
            return b;
        }
        if (type == kInt8Oid || type == kInt4Oid || type == kInt2Oid)
            return static_cast<std::int64_t>(std::stoll(text));
        if (type == kFloat4Oid || type == kFloat8Oid) return std::stod(text);
        return std::string(text, static_cast<size_t>(PQgetlength(res, r, c)));
    }

    PGconn* conn_;
};

}  // namespace

std::unique_ptr<Connection> openPostgres(const std::string& url) { return std::make_unique<PostgresConnection>(url); }

}  // namespace records
