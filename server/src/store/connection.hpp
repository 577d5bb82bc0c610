#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zenlark::store {

// Thrown for faults in the database itself (disk full, corrupt file, a lost
// server, a bug in our SQL). Expected outcomes such as "no row" are values,
// not exceptions.
struct DatabaseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class Dialect { Sqlite, Postgresql };

// One statement's parameters and result rows, as a backend keeps them.
class Cursor {
  public:
    virtual ~Cursor() = default;
    virtual void bind_text(int index, std::string_view value) = 0;
    virtual void bind_blob(int index, std::string_view bytes) = 0;
    virtual void bind_integer(int index, int64_t value) = 0;
    virtual void bind_real(int index, double value) = 0;
    virtual void bind_null(int index) = 0;
    virtual bool step() = 0;
    virtual bool is_null(int column) const = 0;
    virtual std::string text(int column) const = 0;
    virtual int64_t integer(int column) const = 0;
    virtual double real(int column) const = 0;
};

// One open connection of a backend.
class Connection {
  public:
    virtual ~Connection() = default;
    virtual Dialect dialect() const = 0;
    // Runs one or more statements without parameters.
    virtual void exec(std::string_view sql) = 0;
    virtual std::unique_ptr<Cursor> prepare(std::string_view sql) = 0;
    virtual int64_t changes() const = 0;
    // Opens a transaction holding the database-wide write lock.
    virtual void begin_write() = 0;
};

} // namespace zenlark::store
