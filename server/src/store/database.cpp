#include "store/database.hpp"

#include "store/postgresql_connection.hpp"
#include "store/sqlite_connection.hpp"

namespace zenlark::store {

Database::Database(const std::string& sqlite_path) : m_connection(open_sqlite(sqlite_path)) {}

std::unique_ptr<Database> Database::open(const DatabaseUrl& url) {
    return std::make_unique<Database>(url.dialect == Dialect::Sqlite ? open_sqlite(url.target)
                                                                     : open_postgresql(url));
}

WriteTransaction::WriteTransaction(Database& db) : m_db(db) {
    m_db.begin_write();
}

WriteTransaction::~WriteTransaction() {
    if (!m_done) {
        try {
            m_db.exec("ROLLBACK");
        } catch (const DatabaseError&) {
            // Nothing useful to do: the database rolled back on the failure, or
            // the connection is gone and the server ends the transaction.
        }
    }
}

void WriteTransaction::commit() {
    m_db.exec("COMMIT");
    m_done = true;
}

} // namespace zenlark::store
