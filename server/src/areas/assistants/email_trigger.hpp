#pragma once

#include "areas/inbox/intake.hpp"
#include "runner/run_queue.hpp"

namespace zenlark::areas::assistants {

// What the mail intake calls for each stored message: queues a run of every
// active assistant with the trigger "email" that the message's owner created
// and whose `senderContains` / `subjectContains` filters (case-insensitive,
// each optional) the message passes.
inbox::MailListener email_trigger(store::Store& store, runner::RunQueue& runs);

// Whether the message passes an assistant's filters.
bool passes_filters(const nlohmann::json& trigger_config, const inbox::DeliveredMail& mail);

} // namespace zenlark::areas::assistants
