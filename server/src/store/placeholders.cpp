#include "store/placeholders.hpp"

#include <algorithm>
#include <cctype>

namespace zenlark::store {

namespace {

// The index just past the quoted part that starts at `start` with `quote`; a
// doubled quote inside stands for itself.
size_t skip_quoted(std::string_view sql, size_t start, char quote) {
    size_t i = start + 1;
    while (i < sql.size()) {
        if (sql[i] == quote) {
            if (i + 1 < sql.size() && sql[i + 1] == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return sql.size();
}

size_t skip_comment(std::string_view sql, size_t start) {
    if (sql[start] == '-') {
        auto end = sql.find('\n', start);
        return end == std::string_view::npos ? sql.size() : end + 1;
    }
    auto end = sql.find("*/", start + 2);
    return end == std::string_view::npos ? sql.size() : end + 2;
}

} // namespace

NumberedSql number_parameters(std::string_view sql) {
    NumberedSql out;
    out.sql.reserve(sql.size() + 8);
    size_t i = 0;
    while (i < sql.size()) {
        char c = sql[i];
        size_t next = i + 1;
        if (c == '\'' || c == '"') {
            next = skip_quoted(sql, i, c);
        } else if ((c == '-' || c == '/') && next < sql.size() &&
                   sql[next] == (c == '-' ? '-' : '*')) {
            next = skip_comment(sql, i);
        } else if (c == '?') {
            int number = 0;
            while (next < sql.size() && std::isdigit(static_cast<unsigned char>(sql[next]))) {
                number = number * 10 + (sql[next] - '0');
                ++next;
            }
            if (next == i + 1)
                number = out.parameters + 1;
            out.parameters = std::max(out.parameters, number);
            out.sql += '$';
            out.sql += std::to_string(number);
            i = next;
            continue;
        }
        out.sql.append(sql.substr(i, next - i));
        i = next;
    }
    return out;
}

} // namespace zenlark::store
