#include "areas/inbox/table.hpp"

#include "mail/address.hpp"
#include "util/crypto.hpp"
#include "util/json_or_null.hpp"
#include "util/time.hpp"

namespace zenlark::areas::inbox {

using json = nlohmann::json;

namespace {

constexpr const char* summary_columns =
    "id, from_email, from_name, to_email, subject, preview, received_at, is_read, is_starred, "
    "is_archived, resend_id";

json read_summary(const store::Statement& stmt) {
    return {{"id", stmt.text(0)},
            {"from_email", stmt.text(1)},
            {"from_name", util::or_null(stmt.optional_text(2))},
            {"to_email", stmt.text(3)},
            {"subject", stmt.text(4)},
            {"preview", util::or_null(stmt.optional_text(5))},
            {"received_at", stmt.text(6)},
            {"is_read", stmt.integer(7)},
            {"is_starred", stmt.integer(8)},
            {"is_archived", stmt.integer(9)},
            {"resend_id", util::or_null(stmt.optional_text(10))}};
}

std::string like_pattern(const std::string& search) {
    std::string pattern = "%";
    for (char c : search) {
        if (c == '%' || c == '_' || c == '\\')
            pattern.push_back('\\');
        pattern.push_back(c);
    }
    return pattern + "%";
}

json attachments_of(store::Database& db, const std::string& message_id) {
    auto stmt = db.prepare("SELECT id, filename, content_type, size FROM inbox_attachments "
                           "WHERE message_id = ? ORDER BY rowid");
    stmt.bind(1, message_id);
    json list = json::array();
    while (stmt.step())
        list.push_back({{"id", stmt.text(0)},
                        {"filename", stmt.text(1)},
                        {"content_type", stmt.text(2)},
                        {"size", stmt.integer(3)}});
    return list;
}

void insert_attachments(store::Database& db, const std::string& tenant_id,
                        const std::string& message_id, const mail::ParsedMessage& message,
                        const std::string& now) {
    auto stmt = db.prepare("INSERT INTO inbox_attachments (id, tenant_id, message_id, filename, "
                           "content_type, size, content, created_at) VALUES (?,?,?,?,?,?,?,?)");
    for (const auto& file : message.attachments) {
        stmt.bind(1, util::uuid_v4())
            .bind(2, tenant_id)
            .bind(3, message_id)
            .bind(4, file.filename)
            .bind(5, file.content_type)
            .bind(6, static_cast<int64_t>(file.content.size()))
            .bind_blob(7, file.content)
            .bind(8, now);
        stmt.run();
    }
}

} // namespace

std::vector<Mailbox> find_mailboxes(store::Database& db, const std::string& recipient,
                                    const std::string& inbox_domain) {
    auto wanted = mail::lower_ascii(recipient);
    std::vector<Mailbox> found;
    // Addresses are derived, not stored, so that a changed e-mail or inbox
    // domain needs no migration; a scan of the users is cheap at this scale.
    auto stmt = db.prepare("SELECT tenant_id, id, email FROM users ORDER BY rowid");
    while (stmt.step()) {
        auto address = mail::receiving_address(stmt.text(2), inbox_domain);
        if (!address.empty() && address == wanted)
            found.push_back({stmt.text(0), stmt.text(1), address});
    }
    return found;
}

std::string insert_message(store::Database& db, const Mailbox& mailbox, const Arrival& arrival,
                           const mail::ParsedMessage& message) {
    auto id = util::uuid_v4();
    auto now = util::now_iso();
    auto stmt = db.prepare(
        "INSERT INTO inbox_messages (id, tenant_id, user_id, from_email, from_name, to_email, "
        "subject, preview, body_text, body_html, received_at, message_id_header, envelope_from, "
        "size, raw, created_at, updated_at) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    stmt.bind(1, id)
        .bind(2, mailbox.tenant_id)
        .bind(3, mailbox.user_id)
        .bind(4, message.from_email.empty() ? arrival.envelope_from : message.from_email)
        .bind(5, message.from_name)
        .bind(6, mailbox.address)
        .bind(7, message.subject)
        .bind(8, mail::preview_of(message))
        .bind(9, message.body_text)
        .bind(10, message.body_html)
        .bind(11, now)
        .bind(12, message.message_id)
        .bind(13, arrival.envelope_from)
        .bind(14, static_cast<int64_t>(arrival.raw.size()))
        .bind_blob(15, arrival.raw)
        .bind(16, now)
        .bind(17, now);
    stmt.run();
    insert_attachments(db, mailbox.tenant_id, id, message, now);
    return id;
}

json list_messages(store::Database& db, const std::string& tenant_id, const std::string& user_id,
                   const std::string& search, bool archived) {
    std::string sql = std::string("SELECT ") + summary_columns +
                      " FROM inbox_messages WHERE tenant_id = ? AND user_id = ? AND "
                      "is_archived = ?";
    if (!search.empty()) {
        // SQLite's LIKE ignores case; PostgreSQL's needs ILIKE for that.
        std::string like = db.dialect() == store::Dialect::Sqlite ? " LIKE ?4 ESCAPE '\\'"
                                                                  : " ILIKE ?4 ESCAPE '\\'";
        sql += " AND (from_email" + like + " OR from_name" + like + " OR subject" + like +
               " OR body_text" + like + " OR preview" + like + ")";
    }
    sql += " ORDER BY received_at DESC, rowid DESC";
    auto stmt = db.prepare(sql);
    stmt.bind(1, tenant_id).bind(2, user_id).bind(3, archived ? 1 : 0);
    if (!search.empty())
        stmt.bind(4, like_pattern(search));
    json list = json::array();
    while (stmt.step())
        list.push_back(read_summary(stmt));
    return list;
}

std::optional<json> open_message(store::Database& db, const std::string& tenant_id,
                                 const std::string& user_id, const std::string& id) {
    auto mark = db.prepare("UPDATE inbox_messages SET is_read = 1, updated_at = ? WHERE id = ? "
                           "AND tenant_id = ? AND user_id = ? AND is_read = 0");
    mark.bind(1, util::now_iso()).bind(2, id).bind(3, tenant_id).bind(4, user_id);
    mark.run();
    auto stmt = db.prepare(std::string("SELECT ") + summary_columns +
                           ", body_text, body_html FROM inbox_messages WHERE id = ? AND "
                           "tenant_id = ? AND user_id = ?");
    stmt.bind(1, id).bind(2, tenant_id).bind(3, user_id);
    if (!stmt.step())
        return std::nullopt;
    auto record = read_summary(stmt);
    record["body_text"] = util::or_null(stmt.optional_text(11));
    record["body_html"] = util::or_null(stmt.optional_text(12));
    record["attachments"] = attachments_of(db, id);
    return record;
}

bool set_archived(store::Database& db, const std::string& tenant_id, const std::string& user_id,
                  const std::string& id, bool archived) {
    auto stmt = db.prepare("UPDATE inbox_messages SET is_archived = ?, updated_at = ? WHERE id = ? "
                           "AND tenant_id = ? AND user_id = ?");
    stmt.bind(1, archived ? 1 : 0)
        .bind(2, util::now_iso())
        .bind(3, id)
        .bind(4, tenant_id)
        .bind(5, user_id);
    stmt.run();
    return db.changes() > 0;
}

} // namespace zenlark::areas::inbox
