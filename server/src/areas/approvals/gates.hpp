#pragma once

#include "runner/run_queue.hpp"
#include "store/database.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace zenlark::areas::approvals {

// Opens a pending gate for each successful run whose record names delivery
// channels, instead of letting its output go out. For RunQueue::on_output.
runner::RunOutput gate_opener();

struct GateFilter {
    std::string status;       // empty: every status
    std::string requested_by; // empty: anyone's
};

// The tenant's gates, newest first.
nlohmann::json list_gates(store::Database& db, const std::string& tenant_id,
                          const GateFilter& filter);
std::optional<nlohmann::json> find_gate(store::Database& db, const std::string& tenant_id,
                                        const std::string& id);

struct Decision {
    std::string status; // "approved" or "rejected"
    std::optional<std::string> note;
    std::optional<std::string> edited_output; // approve only; the text delivered
    std::string decided_by;
};

// Records the decision of a pending gate. False when the gate was decided
// already (a concurrent or repeated decision): the first decision holds.
bool decide(store::Database& db, const std::string& tenant_id, const std::string& id,
            const Decision& decision);

// Keeps the outcome of the last delivery attempt ({succeeded, failed}).
void store_delivery(store::Database& db, const std::string& tenant_id, const std::string& id,
                    const nlohmann::json& delivery);

struct GateMetrics {
    int64_t pending = 0;
    std::optional<double> approval_rate_no_edit;
};
GateMetrics gate_metrics(store::Database& db, const std::string& tenant_id);

} // namespace zenlark::areas::approvals
