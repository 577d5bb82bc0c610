/*
 * Delivers an approved gate's output as a queued run. admit allows a delivery only for an approved
 * gate with no delivery run queued or running. perform reads the gate, works out which channels
 * are still to be reached, delivers to them and merges the result with earlier successes. settle
 * then writes that merged outcome onto the gate, and interrupt marks a cut-off first attempt as
 * failed on every channel. The outcome passes from perform to settle as JSON in the run's output
 * text, where delivery_of_run reads it back.
 */
#include "areas/approvals/delivery_run.hpp"

#include "areas/approvals/delivery.hpp"
#include "areas/approvals/gates.hpp"
#include "auth/accounts.hpp"
#include "util/json.hpp"

namespace zenlark::areas::approvals {

using json = nlohmann::json;

namespace {

// Columns such as deliver_to hold JSON as text. Anything that is not text, cannot be parsed, or is
// not an object becomes an empty object, so callers can iterate without checks.
json object_of_text(const json& text) {
    if (!text.is_string())
        return json::object();
    auto read = util::parse_json(text.get<std::string>());
    auto* value = std::get_if<json>(&read);
    return value && value->is_object() ? *value : json::object();
}

// What an approved gate sends: the reviewer's text when there is one.
std::string approved_output(const json& gate) {
    const auto& edited = gate["edited_output"];
    // edited_output is null when the gate was approved without an edit, and then the produced
    // preview is sent.
    return edited.is_string() ? edited.get<std::string>()
                              : gate["output_preview"].get<std::string>();
}

// The channels still to reach, and what earlier attempts already reached.
std::pair<json, json> targets_of(const json& gate) {
    auto all = object_of_text(gate["deliver_to"]);
    const auto& last = gate["delivery"];
    // With no earlier attempt, every channel is a target and nothing has been reached yet.
    if (!last.is_object())
        return {all, json::array()};
    json failed = json::object();
    // Only failures naming a channel still in deliver_to are retried. For example, deliver_to
    // {a,b,c} with a last attempt {succeeded:[a], failed:[{channel:b},{channel:x}]} gives targets
    // {b} and reached [a].
    for (const auto& failure : last.value("failed", json::array()))
        if (auto name = failure.value("channel", std::string{}); all.contains(name))
            failed[name] = all[name];
    return {failed, last.value("succeeded", json::array())};
}

Shipment shipment_of(store::Store& store, const runs::ClaimedRun& run, const json& gate) {
    auto user = store.read(
        [&](store::Database& db) { return auth::find_user(db, run.tenant_id, run.user_id); });
    // When the approver's user is not found, the approver e-mail is empty.
    return {run.tenant_id,         gate["id"],  gate["resource_type"],  gate["resource_id"],
            approved_output(gate), run.user_id, user ? user->email : ""};
}

} // namespace

std::optional<std::string> DeliveryRun::admit(store::Database& db, const std::string& tenant_id,
                                              const std::string& parent_id) const {
    auto gate = find_gate(db, tenant_id, parent_id);
    // Both refusals return nothing. An admitted delivery returns an empty string.
    if (!gate || (*gate)["status"] != "approved")
        return std::nullopt;
    // Looks for a run of this kind on the same gate that is still queued or running, so a second
    // delivery is not admitted while one is pending.
    auto under_way = db.prepare("SELECT 1 FROM runs WHERE tenant_id = ? AND parent_kind = ? AND "
                                "parent_id = ? AND status IN ('queued', 'running')");
    under_way.bind(1, tenant_id).bind(2, delivery_kind).bind(3, parent_id);
    if (under_way.step())
        return std::nullopt;
    return std::string{};
}

runner::RunResult DeliveryRun::perform(store::Store& store, const Settings& settings,
                                       const runs::ClaimedRun& run) const {
    auto gate = store.read(
        [&](store::Database& db) { return find_gate(db, run.tenant_id, run.parent_id); });
    if (!gate)
        return runner::RunResult::failed("The gate was deleted");
    auto [targets, reached] = targets_of(*gate);
    auto attempt = deliver(settings, store, shipment_of(store, run, *gate), targets);
    // Successes accumulate across attempts, while failed holds only this attempt's failures.
    for (const auto& name : attempt["succeeded"])
        reached.push_back(name);
    json delivery = {{"succeeded", reached}, {"failed", attempt["failed"]}};
    runner::RunResult result;
    result.outcome.output = delivery.dump();
    // Any remaining failure marks the run as error. For example, two failed channels give "2
    // channel(s) could not be reached". The outcome is still kept as output, so a later attempt
    // retries just those channels.
    result.outcome.status = attempt["failed"].empty() ? "success" : "error";
    if (!attempt["failed"].empty())
        result.outcome.error_message =
            std::to_string(attempt["failed"].size()) + " channel(s) could not be reached";
    return result;
}

// The outcome lands on the gate in the transaction that records the run, so
// a retry admitted after this run sees it.
void DeliveryRun::settle(store::Database& db, const runs::ClaimedRun& run,
                         const runner::RunResult& result) const {
    // Wrapping the text as a JSON string lets object_of_text parse it. An output that does not
    // parse to an object with succeeded leaves the gate's last delivery as it was.
    auto delivery = object_of_text(json(result.outcome.output));
    if (delivery.contains("succeeded"))
        store_delivery(db, run.tenant_id, run.parent_id, delivery);
}

void DeliveryRun::interrupt(store::Database& db, const runs::ClaimedRun& run) const {
    auto gate = find_gate(db, run.tenant_id, run.parent_id);
    // A gate that already holds a delivery is left unchanged, so an interrupted retry keeps the
    // failures it was retrying.
    if (!gate || (*gate)["delivery"].is_object())
        return;
    auto channels = object_of_text((*gate)["deliver_to"]);
    json failed = json::array();
    for (const auto& channel : channels.items())
        failed.push_back({{"channel", channel.key()},
                          {"error", "The Gateway stopped during this delivery; it may or "
                                    "may not have arrived"}});
    store_delivery(db, run.tenant_id, run.parent_id,
                   {{"succeeded", json::array()}, {"failed", failed}});
}

// Any run whose output does not parse to an object with succeeded gives null.
json delivery_of_run(const json& run) {
    auto delivery = object_of_text(run["output"]);
    return delivery.contains("succeeded") ? delivery : json(nullptr);
}

} // namespace zenlark::areas::approvals
