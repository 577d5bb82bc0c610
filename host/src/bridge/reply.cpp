/*
 * Adapters that call a request's reply, either at once or after a worker job.
 */
#include "bridge/reply.hpp"

namespace zenlark {

Handler answer_now(std::function<Result<nlohmann::json>(const Request&)> body) {
    return [body = std::move(body)](const Request& request, Reply reply) { reply(body(request)); };
}

void answer_from_worker(SerialWorker& worker, MainThread& main_thread, Reply reply,
                        std::function<Result<nlohmann::json>()> job) {
    worker.post([&main_thread, reply = std::move(reply), job = std::move(job)] {
        // job() runs on the worker and only its finished result crosses to the main thread, so
        // main_thread must outlive pending jobs.
        main_thread.post([reply, answer = job()]() mutable { reply(std::move(answer)); });
    });
}

} // namespace zenlark
