#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace zenlark::runner {

// The QA loop's judge: one model call whose whole reply must be a score.
// The messages ask for a single digit from 1 to 5 and nothing else.
nlohmann::json judge_messages(const std::string& task, const std::string& input,
                              const std::string& output);
// The score in a judge's reply: one digit 1-5, optionally surrounded by white
// space. Anything else ("4/5", "Score: 4", "4.5", "6", prose) is no score,
// so a judge that ignores its instructions never passes a step by accident.
std::optional<int> parse_score(const std::string& reply);

} // namespace zenlark::runner
