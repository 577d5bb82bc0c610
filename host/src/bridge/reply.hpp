#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

#include "bridge/main_thread.hpp"
#include "bridge/request.hpp"
#include "util/serial_worker.hpp"

namespace zenlark {

// The answer for an outcome: null for a bare success, the value as JSON
// (an empty optional as null), or the error unchanged.
inline Result<nlohmann::json> to_answer(const Result<>& outcome) {
    if (!outcome)
        return Error{outcome.error()};
    return nlohmann::json(nullptr);
}

template <class T> Result<nlohmann::json> to_answer(Result<T> outcome) {
    if (!outcome)
        return Error{outcome.error()};
    return nlohmann::json(std::move(outcome).value());
}

template <class T> Result<nlohmann::json> to_answer(Result<std::optional<T>> outcome) {
    if (!outcome)
        return Error{outcome.error()};
    auto value = std::move(outcome).value();
    return value ? nlohmann::json(std::move(*value)) : nlohmann::json(nullptr);
}

// A handler that answers at once with what `body` returns.
Handler answer_now(std::function<Result<nlohmann::json>(const Request&)> body);

// Runs `job` on `worker`, then answers with its result on the main thread.
void answer_from_worker(SerialWorker& worker, MainThread& main_thread, Reply reply,
                        std::function<Result<nlohmann::json>()> job);

} // namespace zenlark
