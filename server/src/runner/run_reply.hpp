#pragma once

#include "http/pending_reply.hpp"
#include "runner/run_queue.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

namespace zenlark::runner {

// The reply the interface reads from a run request: `status`, `outputPreview`,
// `tokens`, `cost`, `error`, plus the run's id. A queued run answers status
// "queued" with no tokens yet.
nlohmann::json run_reply(const nlohmann::json& run);

// How an area answers a run record (the run table's detail form).
using RunReplyShape = std::function<nlohmann::json(const nlohmann::json& run)>;

// Queues the run; the returned reply completes with {"data": shape(run)}
// once the run has ended, or after `patience` with {"data": running(run)} of
// the queued run (it goes on and is recorded; by default the shape with
// status "running"). Nothing when the tenant has no such parent.
std::shared_ptr<http::PendingReply> queue_and_reply(RunQueue& queue, const RunRequest& request,
                                                    std::chrono::seconds patience,
                                                    const RunReplyShape& shape = run_reply,
                                                    const RunReplyShape& running = {});

} // namespace zenlark::runner
