#pragma once

#include "store/database.hpp"

#include <chrono>
#include <optional>
#include <string>

namespace zenlark::areas::device {

using store::Database;

struct DeviceCode {
    std::string id;
    std::string user_code;
    std::string client_name;
    std::string status; // "pending", "approved", "consumed"
    std::optional<std::string> tenant_id;
    std::optional<std::string> user_id;
    std::string expires_at;
    std::optional<std::string> last_poll_at;
};

struct NewDeviceCode {
    std::string device_code; // the secret handle, returned once; only its hash is stored
    std::string user_code;   // "ABCD-EFGH"
    std::string expires_at;
};

NewDeviceCode create_device_code(Database& db, const std::string& client_name,
                                 std::chrono::seconds lifetime);
// Codes still waiting for approval, across all clients.
size_t count_pending_codes(Database& db);
// Deletes the codes that expired before `before`; returns how many.
size_t delete_expired_codes(Database& db, std::chrono::system_clock::time_point before);
std::optional<DeviceCode> find_device_code(Database& db, const std::string& device_code);
std::optional<DeviceCode> find_user_code(Database& db, const std::string& user_code);
void record_poll(Database& db, const std::string& id, const std::string& at);
void approve_device_code(Database& db, const std::string& id, const std::string& tenant_id,
                         const std::string& user_id);
void mark_consumed(Database& db, const std::string& id);

// "abcd efgh", "ABCDEFGH" and "abcd-efgh" all become "ABCD-EFGH".
std::string normalise_user_code(const std::string& text);

} // namespace zenlark::areas::device
