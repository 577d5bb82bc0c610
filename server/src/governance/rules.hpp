#pragma once

#include <re2/re2.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zenlark::governance {

// One data-loss detector. Patterns are RE2 (linear time whatever the input)
// with bounded repetition only, so that `longest` bounds every match: a
// stream needs to hold back no more than that to catch a match split across
// pieces.
struct Rule {
    std::string id;
    std::string name;
    std::unique_ptr<RE2> pattern;
    size_t longest;
    // A further check on a match (the Luhn sum of card numbers); null: none.
    bool (*accepts)(std::string_view match);
};

// The six built-in rules, in the interface's order.
const std::vector<Rule>& rules();
const Rule* find_rule(std::string_view id);

} // namespace zenlark::governance
