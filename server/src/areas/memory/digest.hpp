#pragma once

#include "areas/memory/table.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace zenlark::areas::memory {

// What one group of events folds into: the curated entry's texts.
struct Folded {
    std::string title;
    std::string summary;
    std::vector<std::string> tags; // the events' kinds, sorted
};

// Without a model: the events' first lines grouped under their kinds, with
// counts. The same events always give the same entry.
Folded digest(const EventGroup& group);

// With a model: the fixed summarising prompt and the events, oldest first.
nlohmann::json summary_messages(const EventGroup& group);
// The model's reply read as a title line and a Markdown summary; nothing
// when the reply holds no text.
std::optional<Folded> read_summary(const std::string& reply, const EventGroup& group);

} // namespace zenlark::areas::memory
