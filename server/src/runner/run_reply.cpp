/*
 * Shapes a run record into the interface's reply, and ties an HTTP reply to a queued run.
 * queue_and_reply enqueues the run with a callback that fulfils a shared PendingReply when the run
 * ends. It then arms the same reply with a running-shaped answer after the patience period, so a
 * slow run still gets an answer while it goes on.
 */
#include "runner/run_reply.hpp"

namespace zenlark::runner {

using json = nlohmann::json;

json run_reply(const json& run) {
    // Sums prompt and completion tokens, counting a non-number as zero: 120 prompt and 30
    // completion give 150, and a null completion count leaves 120.
    int64_t tokens =
        run.value("tokens_prompt", json(0)).is_number() ? run["tokens_prompt"].get<int64_t>() : 0;
    if (run["tokens_completion"].is_number())
        tokens += run["tokens_completion"].get<int64_t>();
    return {{"id", run["id"]},
            {"status", run["status"]},
            {"outputPreview", run["output_preview"].is_string() ? run["output_preview"] : json("")},
            {"output", run["output"].is_string() ? run["output"] : json("")},
            {"tokens", tokens},
            {"cost", run["estimated_cost"]},
            {"error", run["error_message"]},
            {"durationMs", run["duration_ms"]},
            {"model", run["model_used"]}};
}

std::shared_ptr<http::PendingReply> queue_and_reply(RunQueue& queue, const RunRequest& request,
                                                    std::chrono::seconds patience,
                                                    const RunReplyShape& shape,
                                                    const RunReplyShape& running) {
    auto pending = std::make_shared<http::PendingReply>();
    // The callback holds its own share of pending, so the reply lives until the run ends even
    // after this call returns; each RunEnd maps to exactly one answer.
    auto queued = queue.enqueue(request, [pending, shape](RunEnd end, const json& run) {
        switch (end) {
        case RunEnd::Recorded:
            pending->fulfil(http::json_data(shape(run)));
            break;
        case RunEnd::Deleted:
            pending->fulfil(http::text_error(404, "Run not found: its record was deleted"));
            break;
        case RunEnd::Unrecorded:
            pending->fulfil(http::text_error(500, "Internal server error"));
            break;
        }
    });
    if (!queued)
        return nullptr;
    // A given running shape is used as it is; otherwise the final shape is applied to the queued
    // record, with its status forced to running.
    auto still_running = running ? running(*queued) : shape(*queued);
    if (!running)
        still_running["status"] = "running";
    pending->answer_after(patience, http::json_data(still_running));
    return pending;
}

} // namespace zenlark::runner
