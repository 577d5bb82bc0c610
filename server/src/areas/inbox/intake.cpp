/*
 * Connects the SMTP intake to inbox storage. handlers() gives the mail server two callbacks bound
 * to this object: one asks whether a recipient has any mailbox, the other stores a delivery.
 * deliver parses the message once and stores one copy per distinct user's mailbox inside a single
 * write. After that write returns, it calls every listener registered through on_delivered for
 * each stored copy. The listener vector is read on each delivery without a lock, so listeners must
 * be registered before the intake starts serving.
 */
#include "areas/inbox/intake.hpp"

#include "areas/inbox/table.hpp"

#include <algorithm>
#include <iostream>

namespace zenlark::areas::inbox {

Intake::Intake(store::Store& store, std::string inbox_domain)
    : m_store(store), m_inbox_domain(std::move(inbox_domain)) {}

void Intake::on_delivered(MailListener listener) {
    m_listeners.push_back(std::move(listener));
}

// Both callbacks capture this, so the Intake must outlive the mail server that holds them.
mail::MailHandlers Intake::handlers() {
    return {[this](const std::string& recipient) { return accepts(recipient); },
            [this](const mail::Envelope& envelope, std::string_view raw) {
                return deliver(envelope, raw);
            }};
}

bool Intake::accepts(const std::string& recipient) {
    return m_store.read([&](store::Database& db) {
        return !find_mailboxes(db, recipient, m_inbox_domain).empty();
    });
}

mail::Delivery Intake::deliver(const mail::Envelope& envelope, std::string_view raw) {
    auto message = mail::parse_message(raw);
    Arrival arrival{envelope.sender, std::string(raw)};
    // The text falls back to the preview when the message has no text body, and to empty text when
    // there is no preview either.
    auto text = message.body_text ? *message.body_text : mail::preview_of(message).value_or("");
    auto delivered = m_store.write([&](store::Database& db) {
        std::vector<DeliveredMail> stored;
        // The check uses user_id across all recipients, so a user named twice, even through
        // different addresses, gets one copy.
        std::vector<std::string> seen; // two recipients may name one mailbox
        for (const auto& recipient : envelope.recipients) {
            for (const auto& mailbox : find_mailboxes(db, recipient, m_inbox_domain)) {
                if (std::find(seen.begin(), seen.end(), mailbox.user_id) != seen.end())
                    continue;
                seen.push_back(mailbox.user_id);
                auto id = insert_message(db, mailbox, arrival, message);
                // The sender shown is the message's From address, or the envelope sender when that
                // is empty.
                stored.push_back({mailbox.tenant_id, mailbox.user_id, id,
                                  message.from_email.empty() ? envelope.sender : message.from_email,
                                  message.subject, text});
            }
        }
        return stored;
    });
    // Listeners run only after the write has returned, so every message they see is already
    // stored.
    for (const auto& mail : delivered) {
        for (const auto& listener : m_listeners) {
            // The message is stored and acknowledged either way: a failing
            // listener must not make the sender retry and duplicate it.
            try {
                listener(mail);
            } catch (const std::exception& error) {
                std::cerr << "mail intake: a listener failed: " << error.what() << std::endl;
            }
        }
    }
    // Stored is returned even when no recipient matched any mailbox and nothing was written.
    return mail::Delivery::Stored;
}

} // namespace zenlark::areas::inbox
