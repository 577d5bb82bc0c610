/*
 * Sends an approved gate's output to each of its channels and collects the result for each one.
 * deliver walks the name-keyed channels and deliver_one picks a sender by the channel's type. Each
 * sender returns an error text, or nothing on success. A sender's exception is caught for that
 * channel, so the remaining channels are still tried. The inbox sender writes into the store,
 * while the webhook and e-mail senders send over the network.
 */
#include "areas/approvals/delivery.hpp"

#include "areas/approvals/webhook.hpp"
#include "areas/inbox/table.hpp"
#include "mail/address.hpp"
#include "mail/smtp_submit.hpp"

namespace zenlark::areas::approvals {

using json = nlohmann::json;

namespace {

std::string subject_of(const Shipment& shipment) {
    return "Approved output: " + shipment.resource_type + " " + shipment.resource_id;
}

std::optional<std::string> to_webhook(const Settings& settings, const Shipment& shipment,
                                      const json& channel) {
    json body = {{"gateId", shipment.gate_id},
                 {"resourceType", shipment.resource_type},
                 {"resourceId", shipment.resource_id},
                 {"output", shipment.output}};
    // error_handler_t::replace puts a replacement character in place of invalid UTF-8 in the
    // output instead of throwing, so a malformed output still posts.
    return post_webhook(settings, channel,
                        body.dump(-1, ' ', false, json::error_handler_t::replace));
}

std::optional<std::string> to_inbox(const Settings& settings, store::Store& store,
                                    const Shipment& shipment) {
    // The inbox channel reads none of the channel's own members. The recipient comes from the
    // approver's e-mail and the configured inbox domain.
    auto address = mail::receiving_address(shipment.approver_email, settings.inbox_domain);
    mail::ParsedMessage message;
    message.from_email = "approvals@" + settings.inbox_domain;
    message.from_name = "Zenlark Approvals";
    message.subject = subject_of(shipment);
    message.body_text = shipment.output;
    inbox::Arrival arrival{
        message.from_email,
        mail::compose_text_message(message.from_email, address, message.subject, shipment.output)};
    // Any throw from this write is reported by deliver as an internal error for this channel.
    // Reaching the return counts as success.
    store.write([&](store::Database& db) {
        return inbox::insert_message(db, {shipment.tenant_id, shipment.approver_id, address},
                                     arrival, message);
    });
    return std::nullopt;
}

std::optional<std::string> to_email(const Settings& settings, const Shipment& shipment,
                                    const json& channel) {
    // Without a relay, every e-mail channel fails with this text rather than being skipped.
    if (!settings.mail_relay)
        return "No mail relay is configured on this Gateway";
    auto it = channel.find("address");
    if (it == channel.end() || !it->is_string() || it->get<std::string>().empty())
        return "The channel has no address";
    const auto& relay = *settings.mail_relay;
    auto to = it->get<std::string>();
    return mail::submit(
        relay.host, relay.port, relay.from, to,
        mail::compose_text_message(relay.from, to, subject_of(shipment), shipment.output));
}

std::optional<std::string> deliver_one(const Settings& settings, store::Store& store,
                                       const Shipment& shipment, const json& channel) {
    // A missing type reads as empty and ends in Unknown channel type "". A type that is present
    // but not text throws, and deliver reports that as an internal error.
    auto type = channel.value("type", std::string{});
    if (type == "webhook")
        return to_webhook(settings, shipment, channel);
    if (type == "email")
        return to_email(settings, shipment, channel);
    if (type == "inbox")
        return to_inbox(settings, store, shipment);
    return "Unknown channel type \"" + type + "\"";
}

} // namespace

json deliver(const Settings& settings, store::Store& store, const Shipment& shipment,
             const json& channels) {
    json result = {{"succeeded", json::array()}, {"failed", json::array()}};
    for (const auto& [name, channel] : channels.items()) {
        std::optional<std::string> failure;
        try {
            // A non-object entry fails here without reaching deliver_one, because the senders look
            // up members by name.
            failure = channel.is_object() ? deliver_one(settings, store, shipment, channel)
                                          : "The channel is not an object";
        } catch (const std::exception& error) {
            failure = std::string("Internal error: ") + error.what();
        }
        // For example, channels {a, b} where b's webhook fails give {succeeded:["a"],
        // failed:[{channel:"b", error:...}]}.
        if (failure)
            result["failed"].push_back({{"channel", name}, {"error", *failure}});
        else
            result["succeeded"].push_back(name);
    }
    return result;
}

} // namespace zenlark::areas::approvals
