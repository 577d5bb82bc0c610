#pragma once

#include "config.hpp"
#include "store/store.hpp"

#include <nlohmann/json.hpp>
#include <string>

namespace zenlark::areas::approvals {

// What an approved gate sends, and to whom its inbox channel delivers.
struct Shipment {
    std::string tenant_id;
    std::string gate_id;
    std::string resource_type;
    std::string resource_id;
    std::string output;
    std::string approver_id;
    std::string approver_email;
};

// Sends the output to each channel of `channels` (a gate's deliver_to: an
// object keyed by channel name), one after the other, and reports
// {succeeded: [names], failed: [{channel, error}]}. Never throws for a
// channel's failure. Blocks for each webhook up to its time-out: call on a
// worker thread.
nlohmann::json deliver(const Settings& settings, store::Store& store, const Shipment& shipment,
                       const nlohmann::json& channels);

} // namespace zenlark::areas::approvals
