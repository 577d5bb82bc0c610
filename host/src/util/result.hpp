#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace zenlark {

// Expected failures travel as values; the text is what the caller shows.
struct Error {
    std::string message;
};

template <class T = std::monostate> class [[nodiscard]] Result {
  public:
    Result(T value) : m_state(std::move(value)) {}
    Result(Error error) : m_state(std::move(error)) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return std::get<0>(m_state); }
    T& value() & { return std::get<0>(m_state); }
    T&& value() && { return std::get<0>(std::move(m_state)); }
    const std::string& error() const { return std::get<1>(m_state).message; }

  private:
    std::variant<T, Error> m_state;
};

inline Result<> success() {
    return Result<>(std::monostate{});
}

// The first failure among `results`, for code that reads several values and
// reports one error.
template <class... Ts> std::optional<Error> first_error(const Result<Ts>&... results) {
    std::optional<Error> found;
    ((found || results.ok() || (found = Error{results.error()}, true)), ...);
    return found;
}

} // namespace zenlark
