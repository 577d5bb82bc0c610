/*
 * Keeps device codes in the device_codes table, from issue to approval to consumption.
 * create_device_code returns a random secret handle and a short user code, but stores only the
 * handle's SHA-256 hash in a pending row. Rows are found either by hashing a handle
 * (find_device_code) or by normalising a typed user code (find_user_code); both read the same
 * column list through read_code. approve_device_code moves only pending rows to approved, and
 * mark_consumed then marks a row consumed. record_poll stamps poll times, and the count and delete
 * helpers compare expires_at with times made by util::iso_time.
 */
#include "areas/device/table.hpp"

#include "util/crypto.hpp"
#include "util/time.hpp"

#include <cctype>

namespace zenlark::areas::device {

using store::Statement;

namespace {
// No vowels or look-alikes: codes are read aloud and compared by eye.
constexpr std::string_view user_code_alphabet = "BCDFGHJKLMNPQRSTVWXZ";

// read_code reads these columns by index, 0 for id through 7 for last_poll_at, so a change to this
// list needs the same change there. The trailing space lets callers append a WHERE clause
// directly.
constexpr std::string_view columns =
    "SELECT id, user_code, client_name, status, tenant_id, user_id, expires_at, last_poll_at "
    "FROM device_codes ";

// tenant_id and user_id come through optional_text because the insert leaves them unset until
// approve_device_code fills them; last_poll_at stays unset until record_poll runs.
DeviceCode read_code(Statement& stmt) {
    return DeviceCode{stmt.text(0), stmt.text(1),          stmt.text(2),
                      stmt.text(3), stmt.optional_text(4), stmt.optional_text(5),
                      stmt.text(6), stmt.optional_text(7)};
}
} // namespace

// Keeps only characters that std::isalnum accepts, upper-cased. Exactly eight of them get a hyphen
// after the fourth, so "bcdf ghjk" becomes "BCDF-GHJK". Any other count comes back without a
// hyphen, so "abc" becomes "ABC", which never equals a stored code because create_device_code
// always stores the hyphenated form.
std::string normalise_user_code(const std::string& text) {
    std::string letters;
    for (char c : text) {
        // The cast to unsigned char keeps bytes above 127 from reaching isalnum and toupper as
        // negative values, which those functions do not accept.
        if (std::isalnum(static_cast<unsigned char>(c)))
            letters.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    if (letters.size() != 8)
        return letters;
    return letters.substr(0, 4) + "-" + letters.substr(4);
}

NewDeviceCode create_device_code(Database& db, const std::string& client_name,
                                 std::chrono::seconds lifetime) {
    auto now = util::Clock::now();
    NewDeviceCode code;
    // This plain handle goes back to the caller only in the returned struct. The table gets its
    // hash below, so a lost handle cannot be read back from the database.
    code.device_code = util::random_hex(32);
    code.expires_at = util::iso_time(now + lifetime);
    // Draws new user codes until one is not in the table. The loop has no retry limit.
    for (;;) {
        // The code is normalised before the clash check and the insert, so the stored value has
        // the same hyphenated form that find_user_code searches for.
        code.user_code = normalise_user_code(util::random_from(user_code_alphabet, 8));
        auto clash = db.prepare("SELECT 1 FROM device_codes WHERE user_code = ?");
        clash.bind(1, code.user_code);
        if (!clash.step())
            break;
    }
    // New rows start as 'pending' with no tenant, user or poll time.
    db.prepare("INSERT INTO device_codes (id, device_code_hash, user_code, client_name, status, "
               "created_at, expires_at) VALUES (?, ?, ?, ?, 'pending', ?, ?)")
        .bind(1, util::uuid_v4())
        .bind(2, util::sha256_hex(code.device_code))
        .bind(3, code.user_code)
        .bind(4, client_name)
        .bind(5, util::iso_time(now))
        .bind(6, code.expires_at)
        .run();
    return code;
}

size_t count_pending_codes(Database& db) {
    auto stmt =
        db.prepare("SELECT COUNT(*) FROM device_codes WHERE status = 'pending' AND expires_at > ?");
    // Only unexpired pending codes are counted. Pending rows whose expiry has passed but that are
    // not yet deleted are left out.
    stmt.bind(1, util::now_iso());
    stmt.step();
    return static_cast<size_t>(stmt.integer(0));
}

size_t delete_expired_codes(Database& db, std::chrono::system_clock::time_point before) {
    db.prepare("DELETE FROM device_codes WHERE expires_at < ?")
        .bind(1, util::iso_time(before))
        .run();
    // changes() is read straight after the DELETE, so it reports the number of rows that statement
    // removed.
    return static_cast<size_t>(db.changes());
}

std::optional<DeviceCode> find_device_code(Database& db, const std::string& device_code) {
    // The handle is hashed exactly as create_device_code hashed it, so callers pass the plain
    // secret.
    auto stmt = db.prepare(std::string(columns) + "WHERE device_code_hash = ?");
    stmt.bind(1, util::sha256_hex(device_code));
    if (!stmt.step())
        return std::nullopt;
    return read_code(stmt);
}

std::optional<DeviceCode> find_user_code(Database& db, const std::string& user_code) {
    auto stmt = db.prepare(std::string(columns) + "WHERE user_code = ?");
    // Normalising here lets "abcd efgh" find the row stored as "ABCD-EFGH".
    stmt.bind(1, normalise_user_code(user_code));
    if (!stmt.step())
        return std::nullopt;
    return read_code(stmt);
}

void record_poll(Database& db, const std::string& id, const std::string& at) {
    db.prepare("UPDATE device_codes SET last_poll_at = ? WHERE id = ?")
        .bind(1, at)
        .bind(2, id)
        .run();
}

void approve_device_code(Database& db, const std::string& id, const std::string& tenant_id,
                         const std::string& user_id) {
    // The status = 'pending' condition turns approval of an approved or consumed row into a no-op,
    // and the caller is not told because the function returns nothing. expires_at is not checked
    // here.
    db.prepare("UPDATE device_codes SET status = 'approved', tenant_id = ?, user_id = ? "
               "WHERE id = ? AND status = 'pending'")
        .bind(1, tenant_id)
        .bind(2, user_id)
        .bind(3, id)
        .run();
}

void mark_consumed(Database& db, const std::string& id) {
    // Unlike approval, this update has no status condition.
    db.prepare("UPDATE device_codes SET status = 'consumed' WHERE id = ?").bind(1, id).run();
}

} // namespace zenlark::areas::device
