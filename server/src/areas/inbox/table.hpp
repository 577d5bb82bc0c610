#pragma once

#include "mail/mime.hpp"
#include "store/database.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace zenlark::areas::inbox {

// A user whose receiving address a recipient names.
struct Mailbox {
    std::string tenant_id;
    std::string user_id;
    std::string address;
};

// Every user (in any tenant) whose receiving address is `recipient`, compared
// without case. The same e-mail in two tenants is two mailboxes.
std::vector<Mailbox> find_mailboxes(store::Database& db, const std::string& recipient,
                                    const std::string& inbox_domain);

struct Arrival {
    std::string envelope_from;
    std::string raw; // the message as received, trace header included
};

// Stores one copy of the message for the mailbox; returns its id.
std::string insert_message(store::Database& db, const Mailbox& mailbox, const Arrival& arrival,
                           const mail::ParsedMessage& message);

// The owner's messages, newest first, without bodies. `search` matches the
// sender, subject and text (case-insensitive for ASCII); empty matches all.
nlohmann::json list_messages(store::Database& db, const std::string& tenant_id,
                             const std::string& user_id, const std::string& search, bool archived);

// One message with its bodies and attachment list, marked read; nothing when
// the owner has no such message.
std::optional<nlohmann::json> open_message(store::Database& db, const std::string& tenant_id,
                                           const std::string& user_id, const std::string& id);

// False when the owner has no such message.
bool set_archived(store::Database& db, const std::string& tenant_id, const std::string& user_id,
                  const std::string& id, bool archived);

} // namespace zenlark::areas::inbox
