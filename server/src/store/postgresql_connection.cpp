#include "store/postgresql_connection.hpp"

#include "store/placeholders.hpp"

#include <charconv>
#include <libpq-fe.h>
#include <optional>
#include <unordered_map>
#include <vector>

namespace zenlark::store {

namespace {

// Type numbers from PostgreSQL's catalogue (pg_type.dat); they never change.
constexpr Oid bool_type = 16;
constexpr Oid bytea_type = 17;
constexpr Oid int8_type = 20;
constexpr Oid float8_type = 701;

// Every Gateway takes this transaction-scoped advisory lock before writing, so
// writers queue as they do on one SQLite file, across all instances.
constexpr long long write_lock_key = 0x7a656e6c61726bLL; // "zenlark"

// Prepared statements kept per connection; a workload has a few hundred.
constexpr size_t prepared_limit = 1024;

struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

std::string first_line(const char* message) {
    std::string text = message ? message : "unknown error";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

class PostgresqlConnection;

class PostgresqlCursor final : public Cursor {
    struct Value {
        std::string bytes;
        Oid type;
        int format;
    };

  public:
    PostgresqlCursor(PostgresqlConnection& connection, std::string_view sql)
        : m_connection(connection), m_sql(number_parameters(sql)) {
        m_values.resize(m_sql.parameters);
    }

    void bind_text(int index, std::string_view value) override {
        set(index, Value{std::string(value), 0, 0});
    }
    void bind_blob(int index, std::string_view bytes) override {
        set(index, Value{std::string(bytes), bytea_type, 1});
    }
    void bind_integer(int index, int64_t value) override {
        set(index, Value{std::to_string(value), int8_type, 0});
    }
    void bind_real(int index, double value) override {
        char text[32];
        auto end = std::to_chars(text, text + sizeof text, value).ptr;
        set(index, Value{std::string(text, end), float8_type, 0});
    }
    void bind_null(int index) override { set(index, std::nullopt); }

    bool step() override;

    bool is_null(int column) const override {
        return PQgetisnull(m_result.get(), m_row, column) != 0;
    }
    std::string text(int column) const override {
        const char* value = PQgetvalue(m_result.get(), m_row, column);
        if (PQftype(m_result.get(), column) != bytea_type)
            return std::string(value, PQgetlength(m_result.get(), m_row, column));
        size_t length = 0;
        unsigned char* bytes =
            PQunescapeBytea(reinterpret_cast<const unsigned char*>(value), &length);
        if (!bytes)
            throw DatabaseError("read: out of memory");
        std::string out(reinterpret_cast<const char*>(bytes), length);
        PQfreemem(bytes);
        return out;
    }
    int64_t integer(int column) const override {
        if (is_null(column))
            return 0;
        std::string_view value = PQgetvalue(m_result.get(), m_row, column);
        if (PQftype(m_result.get(), column) == bool_type)
            return value == "t" ? 1 : 0;
        int64_t number = 0;
        auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
        if (error == std::errc{} && end != value.data() + value.size() && *end == '.')
            return number; // a numeric with a fraction, truncated as SQLite does
        return error == std::errc{} ? number : static_cast<int64_t>(real(column));
    }
    double real(int column) const override {
        if (is_null(column))
            return 0;
        std::string_view value = PQgetvalue(m_result.get(), m_row, column);
        double number = 0;
        std::from_chars(value.data(), value.data() + value.size(), number);
        return number;
    }

  private:
    void set(int index, std::optional<Value> value) {
        if (index < 1 || index > m_sql.parameters)
            throw DatabaseError("bind: parameter " + std::to_string(index) + " is not in " +
                                m_sql.sql);
        m_values[index - 1] = std::move(value);
    }

    PostgresqlConnection& m_connection;
    NumberedSql m_sql;
    std::vector<std::optional<Value>> m_values;
    Result m_result;
    int m_row = -1;
};

class PostgresqlConnection final : public Connection {
  public:
    explicit PostgresqlConnection(const DatabaseUrl& url)
        : m_conn(PQconnectdb(url.target.c_str())) {
        if (!m_conn)
            throw DatabaseError("connect " + url.redacted() + ": out of memory");
        if (PQstatus(m_conn) != CONNECTION_OK) {
            std::string message = first_line(PQerrorMessage(m_conn));
            PQfinish(m_conn);
            throw DatabaseError("connect " + url.redacted() + ": " + message);
        }
        // Server notices ("already exists, skipping") are not ours to print.
        PQsetNoticeProcessor(
            m_conn, [](void*, const char*) {}, nullptr);
        if (PQsetClientEncoding(m_conn, "UTF8") != 0)
            throw DatabaseError("connect " + url.redacted() + ": the server cannot speak UTF-8");
    }
    ~PostgresqlConnection() override { PQfinish(m_conn); }
    PostgresqlConnection(const PostgresqlConnection&) = delete;
    PostgresqlConnection& operator=(const PostgresqlConnection&) = delete;

    Dialect dialect() const override { return Dialect::Postgresql; }

    void exec(std::string_view sql) override {
        reconnect_if_lost();
        check(Result(PQexec(m_conn, std::string(sql).c_str())), "exec");
    }
    std::unique_ptr<Cursor> prepare(std::string_view sql) override {
        return std::make_unique<PostgresqlCursor>(*this, sql);
    }
    int64_t changes() const override { return m_changes; }
    void begin_write() override {
        exec("BEGIN");
        exec("SELECT pg_advisory_xact_lock(" + std::to_string(write_lock_key) + ")");
    }

    // Runs a numbered statement, prepared once per connection and parameter
    // types, and answers its rows.
    Result run(const std::string& sql, const std::vector<const char*>& values,
               const std::vector<int>& lengths, const std::vector<int>& formats,
               const std::vector<Oid>& types) {
        reconnect_if_lost();
        std::string key = sql;
        key.push_back('\0');
        for (Oid type : types)
            key += std::to_string(type) + ",";
        auto found = m_prepared.find(key);
        if (found == m_prepared.end()) {
            if (m_prepared.size() >= prepared_limit)
                forget_prepared();
            std::string name = "s" + std::to_string(m_next_name++);
            check(Result(PQprepare(m_conn, name.c_str(), sql.c_str(),
                                   static_cast<int>(types.size()), types.data())),
                  "prepare");
            found = m_prepared.emplace(std::move(key), std::move(name)).first;
        }
        auto result = check(
            Result(PQexecPrepared(m_conn, found->second.c_str(), static_cast<int>(values.size()),
                                  values.data(), lengths.data(), formats.data(), 0)),
            "step");
        const char* changed = PQcmdTuples(result.get());
        m_changes = changed && *changed ? std::stoll(changed) : 0;
        return result;
    }

  private:
    Result check(Result result, std::string_view what) {
        auto status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
            return result;
        std::string message =
            first_line(result ? PQresultErrorMessage(result.get()) : PQerrorMessage(m_conn));
        throw DatabaseError(std::string(what) + ": " + message);
    }

    // A pooled connection can outlive its server session (a restart, an idle
    // time-out); it is reopened before the next statement rather than failing
    // every request that borrows it.
    void reconnect_if_lost() {
        if (PQstatus(m_conn) == CONNECTION_OK)
            return;
        PQreset(m_conn);
        m_prepared.clear();
        if (PQstatus(m_conn) != CONNECTION_OK)
            throw DatabaseError("connection lost: " + first_line(PQerrorMessage(m_conn)));
        PQsetClientEncoding(m_conn, "UTF8");
    }

    void forget_prepared() {
        exec("DEALLOCATE ALL");
        m_prepared.clear();
    }

    PGconn* m_conn;
    std::unordered_map<std::string, std::string> m_prepared;
    uint64_t m_next_name = 0;
    int64_t m_changes = 0;
};

bool PostgresqlCursor::step() {
    if (!m_result) {
        std::vector<const char*> values;
        std::vector<int> lengths, formats;
        std::vector<Oid> types;
        for (const auto& value : m_values) {
            values.push_back(value ? value->bytes.c_str() : nullptr);
            lengths.push_back(value ? static_cast<int>(value->bytes.size()) : 0);
            formats.push_back(value ? value->format : 0);
            types.push_back(value ? value->type : 0);
        }
        m_result = m_connection.run(m_sql.sql, values, lengths, formats, types);
    }
    return ++m_row < PQntuples(m_result.get());
}

} // namespace

std::unique_ptr<Connection> open_postgresql(const DatabaseUrl& url) {
    return std::make_unique<PostgresqlConnection>(url);
}

} // namespace zenlark::store
