/*
 * Turns each delivered mail message into assistant runs. It selects the active email-triggered
 * assistants the recipient user created, keeps those whose sender and subject filters match
 * case-insensitively, and queues one run for each. The run input is a From/Subject header block
 * plus the text, cut to the input limit at a UTF-8 character boundary.
 */
#include "areas/assistants/email_trigger.hpp"

#include "mail/address.hpp"

namespace zenlark::areas::assistants {

using json = nlohmann::json;

namespace {

// The limit is in bytes, and the cut below never splits a UTF-8 character.
constexpr size_t input_limit = 50000; // bytes; the run input a webhook may carry

bool contains_ignoring_case(const std::string& text, const std::string& part) {
    return mail::lower_ascii(text).find(mail::lower_ascii(part)) != std::string::npos;
}

std::string filter(const json& config, const char* name) {
    if (!config.is_object() || !config.contains(name) || !config[name].is_string())
        return {};
    return config[name].get<std::string>();
}

std::string run_input(const inbox::DeliveredMail& mail) {
    std::string input =
        "From: " + mail.from_email + "\nSubject: " + mail.subject + "\n\n" + mail.text;
    if (input.size() <= input_limit)
        return input;
    size_t cut = input_limit;
    // Steps back over UTF-8 continuation bytes (10xxxxxx), so a multi-byte character straddling
    // the limit is dropped whole; for example, a two-byte character starting at byte 49999 is cut
    // before that byte.
    while (cut > 0 && (static_cast<unsigned char>(input[cut]) & 0xC0) == 0x80)
        --cut;
    return input.substr(0, cut);
}

std::vector<std::pair<std::string, json>> email_assistants(store::Database& db,
                                                           const inbox::DeliveredMail& mail) {
    auto stmt = db.prepare("SELECT id, trigger_config FROM assistants WHERE tenant_id = ? AND "
                           "created_by = ? AND trigger_type = 'email' AND status = 'active' "
                           "ORDER BY created_at, rowid");
    stmt.bind(1, mail.tenant_id).bind(2, mail.user_id);
    std::vector<std::pair<std::string, json>> found;
    while (stmt.step())
        found.emplace_back(stmt.text(0), json::parse(stmt.text(1), nullptr, false));
    return found;
}

} // namespace

bool passes_filters(const json& trigger_config, const inbox::DeliveredMail& mail) {
    auto sender = filter(trigger_config, "senderContains");
    auto subject = filter(trigger_config, "subjectContains");
    return (sender.empty() || contains_ignoring_case(mail.from_email, sender)) &&
           (subject.empty() || contains_ignoring_case(mail.subject, subject));
}

inbox::MailListener email_trigger(store::Store& store, runner::RunQueue& runs) {
    // store and runs are captured by reference, so both must outlive the listener.
    return [&store, &runs](const inbox::DeliveredMail& mail) {
        auto assistants =
            store.read([&](store::Database& db) { return email_assistants(db, mail); });
        for (const auto& [id, config] : assistants) {
            if (!passes_filters(config, mail))
                continue;
            // The run has no starting user and the trigger "email"; its description names the
            // message id and sender.
            runs.enqueue({"assistant", mail.tenant_id, "", id, "email",
                          "message " + mail.message_id + " from " + mail.from_email,
                          run_input(mail)});
        }
    };
}

} // namespace zenlark::areas::assistants
